/*
 * Checks the pure decision and path helpers used for copying. Table-driven rows give a flag word
 * and an optional destination entry to DecideFile, then compare its action, the ordered list of
 * comparison labels it recorded and its clearAttributes answer. The flag meanings come from the
 * case names: 0x001 always, 0x002 if exists, 0x004 if missing, 0x100 newer check, 0x200 same
 * check, and 0x400 opens up protected destinations. The remaining tests cover which flags need a
 * destination lookup, how share and local folders are joined for sending and receiving, and how
 * received names and paths are screened.
 */
#include "transfer/copy_rules.h"

#include <gtest/gtest.h>

namespace {
using namespace copy_rules;
using plat::fs::FindData;

constexpr std::uint64_t kMs = 10000;  // 100-ns units per millisecond
// Base write time in the same 100-ns units; every destination time is an offset from it, so only
// the differences matter.
constexpr std::uint64_t kT0 = 130000000000000000ull;

// Sets only size, write time and attributes; the archive-only default is the unprotected case,
// which the 0x400 option never clears.
FindData File(std::uint64_t size, std::uint64_t time, DWORD attributes = plat::fs::FILE_ATTRIBUTE_ARCHIVE) {
  FindData d;
  d.size = size;
  d.lastWriteTime = time;
  d.attributes = attributes;
  return d;
}

// One DecideFile row: when destinationExists is false a null pointer is passed and the destination
// field is ignored; comparisons lists the labels expected in the order the checks ran.
struct RuleCase {
  const char* what;
  int flags;
  bool destinationExists;
  FindData destination;
  FileDecision::Action action;
  std::vector<std::string> comparisons;
  bool clearAttributes;
};

TEST(CopyRulesTest, FlagRulesForOneFile) {
  // Every row is decided against this 100-byte source written at kT0.
  const FindData src = File(100, kT0);
  const DWORD ro = plat::fs::FILE_ATTRIBUTE_READONLY;
  // Worked times: +2000 ms is 20,000,000 units and still counts as the same; -2000 ms - 9999 units
  // is 2000.9 ms, which is truncated to 2000 and also skips; 2001 ms copies. 100 + 2^32 equals 100
  // in its low 32 bits, so that row copies only if all 64 bits of the size are compared. 0x301
  // runs newer (COPIED) and then same (SKIPPED), and the last result decides. In 0x601 the same
  // check skips, so clearAttributes stays false.
  const std::vector<RuleCase> cases = {
      {"always, no lookup", 0x001, true, File(1, kT0 + 99 * kMs), FileDecision::kCopy, {}, false},
      {"if exists, missing", 0x002, false, {}, FileDecision::kSkip, {}, false},
      {"if exists, present", 0x002, true, File(5, kT0), FileDecision::kCopy, {}, false},
      {"if missing, present", 0x004, true, File(100, kT0), FileDecision::kSkip, {}, false},
      {"if missing, missing", 0x004, false, {}, FileDecision::kCopy, {}, false},
      {"newer option, missing", 0x101, false, {}, FileDecision::kCopy, {}, false},
      {"destination newer", 0x101, true, File(100, kT0 + 1), FileDecision::kSkip, {"SKIPPED"}, false},
      {"equal times not newer", 0x101, true, File(100, kT0), FileDecision::kCopy, {"COPIED"}, false},
      {"destination older", 0x101, true, File(100, kT0 - 1), FileDecision::kCopy, {"COPIED"}, false},
      {"same within 2000 ms", 0x201, true, File(100, kT0 + 2000 * kMs), FileDecision::kSkip, {"SKIPPED"}, false},
      {"same 2000.9 ms truncated", 0x201, true, File(100, kT0 - 2000 * kMs - 9999), FileDecision::kSkip,
       {"SKIPPED"}, false},
      {"2001 ms apart", 0x201, true, File(100, kT0 + 2001 * kMs), FileDecision::kCopy, {"COPIED"}, false},
      {"sizes differ", 0x201, true, File(101, kT0), FileDecision::kCopy, {"COPIED"}, false},
      {"sizes differ by 4 GiB", 0x201, true, File(100 + (1ull << 32), kT0), FileDecision::kCopy, {"COPIED"}, false},
      {"newer then same", 0x301, true, File(100, kT0), FileDecision::kSkip, {"COPIED", "SKIPPED"}, false},
      {"read-only with 0x400", 0x401, true, File(100, kT0, ro), FileDecision::kCopy, {}, true},
      {"hidden system with 0x400", 0x401, true,
       File(1, kT0, plat::fs::FILE_ATTRIBUTE_HIDDEN | plat::fs::FILE_ATTRIBUTE_SYSTEM), FileDecision::kCopy, {}, true},
      {"plain with 0x400", 0x401, true, File(100, kT0), FileDecision::kCopy, {}, false},
      {"read-only without 0x400", 0x001, true, File(100, kT0, ro), FileDecision::kCopy, {}, false},
      {"same, then 0x400 never reached", 0x601, true, File(100, kT0, ro), FileDecision::kSkip, {"SKIPPED"}, false},
      {"if exists with read-only", 0x402, true, File(7, kT0, ro), FileDecision::kCopy, {}, true},
  };
  for (const RuleCase& c : cases) {
    // Labels any failing expectation with the row's name.
    SCOPED_TRACE(c.what);
    const FileDecision d = DecideFile(c.flags, src, c.destinationExists ? &c.destination : nullptr);
    EXPECT_EQ(d.action, c.action);
    // The labels are copied into a vector so they compare with the expected list element by
    // element and in order.
    EXPECT_EQ(std::vector<std::string>(d.comparisons.begin(), d.comparisons.end()), c.comparisons);
    EXPECT_EQ(d.clearAttributes, c.clearAttributes);
  }
  // Plain "always" needs no lookup, while each condition or the 0x400 option needs one even when
  // combined with it.
  EXPECT_FALSE(NeedsDestinationLookup(0x001));
  for (int f : {0x002, 0x004, 0x100, 0x200, 0x400}) EXPECT_TRUE(NeedsDestinationLookup(f | 1)) << f;
}

// A protected destination (read-only, hidden or system) is opened up only with the option, under
// every condition that looks the destination up and still copies.
TEST(CopyRulesTest, ProtectedDestinationsOnlyWithTheOption) {
  // The destination built below is 7 bytes and one tick older, so the newer check finds it older
  // and the same check finds different sizes; every condition therefore copies.
  const FindData src = File(100, kT0);
  const struct {
    const char* what;
    DWORD attributes;
  } protections[] = {{"read-only", plat::fs::FILE_ATTRIBUTE_READONLY},
                     {"hidden", plat::fs::FILE_ATTRIBUTE_HIDDEN},
                     {"system", plat::fs::FILE_ATTRIBUTE_SYSTEM},
                     {"archive only", plat::fs::FILE_ATTRIBUTE_ARCHIVE}};
  const struct {
    const char* what;
    int flags;
    std::vector<std::string> comparisons;
  } conditions[] = {{"always", 0x001, {}},
                    {"if exists", 0x002, {}},
                    {"newer check, destination older", 0x101, {"COPIED"}},
                    {"same check, sizes differ", 0x201, {"COPIED"}}};
  // 4 protections by 4 conditions by option off or on gives 32 decisions.
  for (const auto& p : protections) {
    for (const auto& c : conditions) {
      for (const bool option : {false, true}) {
        SCOPED_TRACE(std::string(p.what) + ", " + c.what + (option ? ", with 0x400" : ", without 0x400"));
        const FindData destination = File(7, kT0 - 1, p.attributes);
        const FileDecision d = DecideFile(c.flags | (option ? 0x400 : 0), src, &destination);
        EXPECT_EQ(d.action, FileDecision::kCopy);
        EXPECT_EQ(std::vector<std::string>(d.comparisons.begin(), d.comparisons.end()), c.comparisons);
        // Attributes are cleared only when the option is set and the destination is read-only,
        // hidden or system; archive-only is never cleared.
        EXPECT_EQ(d.clearAttributes, option && p.attributes != plat::fs::FILE_ATTRIBUTE_ARCHIVE);
      }
    }
  }
}

TEST(CopyRulesTest, EntryFolders) {
  const std::string share = "\\\\srv\\data";
  // When sending, the local folder is the source unchanged, the destination is the share followed
  // by the entry path, and "S1" shows up in neither.
  EntryFolders send = BuildEntryFolders(true, share, "S1", "/home/u/out", "\\Apps\\New");
  EXPECT_EQ(send.source, "/home/u/out");
  EXPECT_EQ(send.destination, "\\\\srv\\data\\Apps\\New");

  // When receiving, the share path is the source and the local destination becomes
  // folder/S1/entry, with backslashes turned into slashes.
  EntryFolders recv = BuildEntryFolders(false, share, "S1", "\\Data", "/in");
  EXPECT_EQ(recv.source, "\\\\srv\\data\\Data");
  EXPECT_EQ(recv.destination, "/in/S1/Data");
  // A trailing slash on the local folder is not doubled, and an empty entry path stops at the S1
  // folder.
  EXPECT_EQ(BuildEntryFolders(false, share, "S1", "\\Data\\Sub", "/in/").destination, "/in/S1/Data/Sub");
  EXPECT_EQ(BuildEntryFolders(false, share, "S1", "", "/in").destination, "/in/S1");
  // A trail byte 0x5C of a double-byte character is no separator: "\表" keeps its bytes.
  EXPECT_EQ(BuildEntryFolders(false, share, "S1", "\\\x95\x5c", "/in").destination, "/in/S1/\x95\x5c");
}

TEST(CopyRulesTest, ReceivedPathsStayInsideTheTarget) {
  // Accepted names include inner dots and high bytes; the names refused are empty, "." or "..", or
  // contain a separator or a control byte such as tab or 0x7f.
  for (const char* ok : {"S1", "srv.example", "\x93\xfa\x96\x7b", "a..b"}) EXPECT_TRUE(IsSafeFolderName(ok)) << ok;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "tab\there", "del\x7f", "\x7f"})
    EXPECT_FALSE(IsSafeFolderName(bad)) << bad;
  // Only a ".." component is refused, on either separator; "..x", "." and the empty path pass.
  for (const char* ok : {"", "\\Data", "\\Data\\..x", "/a/./b"}) EXPECT_TRUE(StaysInside(ok)) << ok;
  for (const char* bad : {"..", "\\..\\x", "\\Data\\..", "a/../../b"}) EXPECT_FALSE(StaysInside(bad)) << bad;
}

TEST(CopyRulesTest, TrailingSeparator) {
  // A separator is added only when the string does not already end in '/' or '\\', and a different
  // separator already at the end is kept.
  EXPECT_EQ(WithTrailingSeparator("\\\\s\\x", '\\'), "\\\\s\\x\\");
  EXPECT_EQ(WithTrailingSeparator("/a/", '\\'), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a", '/'), "/a/");
  EXPECT_EQ(WithTrailingSeparator("\\\\s\\", '/'), "\\\\s\\");
  EXPECT_EQ(WithTrailingSeparator("/\x95\x5c", '/'), "/\x95\x5c/");  // trail byte, not a separator
}

}  // namespace
