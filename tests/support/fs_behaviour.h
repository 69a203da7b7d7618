/*
 * A parameterised test suite that checks one set of Windows file-system rules against each backend
 * that supplies a Backend. SetUp asks the backend for a fresh empty root, and every test builds
 * its paths under it with P. Write and Read wrap the whole-file calls, and List turns a listing
 * into a vector of names or an error code. Each test then compares results and the thread's last
 * error against the values Windows gives for the same calls.
 */
#pragma once
// One table of Windows file-system behaviour, run against each backend: the local one in
// tests/unit and the SMB one in tests/smb (instantiated there with a folder of its own).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/last_error.h"

namespace fsbehaviour {

namespace fs = plat::fs;

// A parameter value: name labels the suite's tests, and makeRoot must return a non-empty path,
// because SetUp asserts on an empty one.
struct Backend {
  const char* name;
  std::string (*makeRoot)();  // a fresh empty folder for one test
};
// gtest calls this to print a parameter in failure messages, so the backend's name shows instead
// of the struct's raw bytes.
inline void PrintTo(const Backend& b, std::ostream* os) { *os << b.name; }
// Name generator for test instantiation, so each test's name ends in the backend's name; that name
// must be usable in a gtest name.
inline std::string PrintBackend(const ::testing::TestParamInfo<Backend>& info) { return info.param.name; }

// 2020-01-02 03:04:05.123456 UTC (whole microseconds, the finest a share keeps).
constexpr std::uint64_t kTime = (1577934245ULL + 11644473600ULL) * 10000000ULL + 1234560ULL;
// A name whose first and last double-byte characters end in the byte 0x5C.
inline const std::string kCp932Name = "\x95\x5C\x8E\xA6\x83\x5C.txt";

class FsBehaviour : public ::testing::TestWithParam<Backend> {
 protected:
  // ASSERT in SetUp skips the test body when the backend cannot make a root.
  void SetUp() override {
    root_ = GetParam().makeRoot();
    ASSERT_FALSE(root_.empty());
  }
  // Joins with a backslash, so P("list\\a.txt") is root_ + "\\list\\a.txt"; root_ must not end in
  // a separator.
  std::string P(const std::string& rel) const { return root_ + "\\" + rel; }
  // ASSERT in a void helper only leaves the helper; the calling test goes on and fails later on
  // what was not written.
  void Write(const std::string& rel, const std::string& data) {
    ASSERT_TRUE(fs::WriteWholeFile(P(rel), data)) << rel << " error " << plat::GetLastError();
  }
  std::string Read(const std::string& rel) {
    std::string out;
    // Reads at most 1 << 20 bytes (1 MiB), far above any file these tests write.
    EXPECT_TRUE(fs::ReadWholeFile(P(rel), out, 1 << 20)) << rel << " error " << plat::GetLastError();
    return out;
  }
  // Names of a listing in order, or {"error N"}.
  static std::vector<std::string> List(const std::string& pattern) {
    fs::FindData d;
    // A null handle means nothing matched or the folder is missing; the error code then stands in
    // for the names.
    auto h = fs::FindFirst(pattern, d);
    if (!h) return {"error " + std::to_string(plat::GetLastError())};
    std::vector<std::string> names{d.name};
    while (h->Next(d)) names.push_back(d.name);
    // A listing must end with ERROR_NO_MORE_FILES, not with some other failure that would also
    // stop Next.
    EXPECT_EQ(plat::GetLastError(), ERROR_NO_MORE_FILES);
    return names;
  }
  std::string root_;
};

TEST_P(FsBehaviour, ListsWithWindowsPatterns) {
  ASSERT_TRUE(fs::CreateDirectory(P("list")));
  // Five files and, below, one folder: a mix of case, one name without a dot and one with two
  // dots.
  for (const char* name : {"a.txt", "B.TXT", "c.log", "noext", "ab.txt.bak"}) Write(std::string("list\\") + name, "x");
  ASSERT_TRUE(fs::CreateDirectory(P("list\\sub")));
  using V = std::vector<std::string>;
  struct Case {
    const char* pattern;
    V names;
  } cases[] = {
      {"*.*", {".", "..", "a.txt", "ab.txt.bak", "B.TXT", "c.log", "noext", "sub"}},
      {"*", {".", "..", "a.txt", "ab.txt.bak", "B.TXT", "c.log", "noext", "sub"}},
      {"*.txt", {"a.txt", "B.TXT"}},
      {"*.TXT", {"a.txt", "B.TXT"}},
      {"?.txt", {"a.txt", "B.TXT"}},
      {"??.txt", {"a.txt", "B.TXT"}},  // '?' may take nothing before a dot
      {"?", {"error 2"}},              // nor does it take the dot of "." and ".."
      {"*.", {"noext", "sub"}},        // names without a dot
      {"*.t?t*", {"a.txt", "ab.txt.bak", "B.TXT"}},
      {"noext.*", {"noext"}},
      {"S*", {"sub"}},
      {"*.none", {"error 2"}},
      {"c.log", {"c.log"}},
      {"NOEXT", {"noext"}},  // one name, ignoring case, as the folder spells it
  };
  // The pattern is streamed into each failure message so a mismatch names the case.
  for (const Case& c : cases) EXPECT_EQ(List(P("list\\") + c.pattern), c.names) << c.pattern;
  // A trailing '/' on the folder and the other separator mean the same.
  EXPECT_EQ(List(P("list/*.log")), V{"c.log"});
  // A missing folder gives ERROR_PATH_NOT_FOUND (3), whatever the pattern; only a missing name in
  // an existing folder gives ERROR_FILE_NOT_FOUND (2).
  EXPECT_EQ(List(P("missing\\*.*")), V{"error 3"});
  EXPECT_EQ(List(P("missing\\a.txt")), V{"error 3"});
  EXPECT_EQ(List(P("list\\missing.txt")), V{"error 2"});
}

TEST_P(FsBehaviour, FindDataCarriesAttributesSizeAndTime) {
  // 70000 bytes, more than 65536, so a size cut to 16 bits would show up.
  Write("f.bin", std::string(70000, 'z'));
  ASSERT_TRUE(fs::SetLastWriteTime(P("f.bin"), kTime));
  ASSERT_TRUE(fs::CreateDirectory(P("d")));
  fs::FindData d;
  auto h = fs::FindFirst(P("f.bin"), d);
  ASSERT_TRUE(h);
  EXPECT_EQ(d.name, "f.bin");
  EXPECT_EQ(d.size, 70000u);
  // Exact equality: the listing must keep the full time, sub-second part included.
  EXPECT_EQ(d.lastWriteTime, kTime);
  EXPECT_FALSE(d.attributes & fs::FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(fs::GetFileInfo(P("f.bin"), d));
  EXPECT_EQ(d.lastWriteTime, kTime);
  EXPECT_EQ(d.size, 70000u);
  // The listing tells the same as the single lookup.
  auto all = fs::FindFirst(P("*.bin"), d);
  ASSERT_TRUE(all);
  EXPECT_EQ(d.lastWriteTime, kTime);
  EXPECT_EQ(d.size, 70000u);
  EXPECT_TRUE(fs::GetFileAttributes(P("d")) & fs::FILE_ATTRIBUTE_DIRECTORY);
  // The error tells a missing file apart from a missing folder on the way to it.
  EXPECT_EQ(fs::GetFileAttributes(P("nothing")), fs::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(fs::GetFileAttributes(P("none\\nothing")), fs::INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(plat::GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_P(FsBehaviour, CopyOverwritesAndKeepsTheLastWriteTime) {
  Write("src.txt", "new contents");
  ASSERT_TRUE(fs::SetLastWriteTime(P("src.txt"), kTime));
  Write("dst.txt", "old");
  // The false argument allows an existing destination to be overwritten; at 517 true refuses it
  // with ERROR_FILE_EXISTS.
  ASSERT_TRUE(fs::CopyFile(P("src.txt"), P("dst.txt"), false)) << plat::GetLastError();
  EXPECT_EQ(Read("dst.txt"), "new contents");
  fs::FindData d;
  ASSERT_TRUE(fs::GetFileInfo(P("dst.txt"), d));
  EXPECT_EQ(d.lastWriteTime, kTime);
  EXPECT_EQ(d.size, 12u);
  // A new destination, and an empty file.
  Write("empty.txt", "");
  ASSERT_TRUE(fs::CopyFile(P("empty.txt"), P("copy.txt"), false));
  EXPECT_EQ(Read("copy.txt"), "");

  EXPECT_FALSE(fs::CopyFile(P("src.txt"), P("dst.txt"), true));
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_FALSE(fs::CopyFile(P("missing.txt"), P("x.txt"), false));
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(fs::CopyFile(P("src.txt"), P("nofolder\\x.txt"), false));
  EXPECT_EQ(plat::GetLastError(), ERROR_PATH_NOT_FOUND);
  // Nothing of the copies' temporary files is left behind.
  EXPECT_EQ(List(P("*.tmp")), std::vector<std::string>{"error 2"});
}

// A destination named in other case is the existing file, which keeps its spelling.
TEST_P(FsBehaviour, CopyOntoANameInOtherCaseReplacesTheExistingFile) {
  Write("src.txt", "new");
  Write("abc.txt", "old");
  // The copy must land in the existing "abc.txt" and not add a second entry, as the listing of
  // "a*.txt" checks.
  ASSERT_TRUE(fs::CopyFile(P("src.txt"), P("ABC.txt"), false)) << plat::GetLastError();
  EXPECT_EQ(Read("abc.txt"), "new");
  EXPECT_EQ(List(P("a*.txt")), std::vector<std::string>{"abc.txt"});
  EXPECT_FALSE(fs::CopyFile(P("src.txt"), P("Abc.TXT"), true));
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_EXISTS);
}

TEST_P(FsBehaviour, ReadOnlyDestinationIsRefusedUntilCleared) {
  Write("src.txt", "fresh");
  Write("dst.txt", "kept");
  ASSERT_TRUE(fs::SetFileAttributes(P("dst.txt"), fs::FILE_ATTRIBUTE_READONLY));
  EXPECT_TRUE(fs::GetFileAttributes(P("dst.txt")) & fs::FILE_ATTRIBUTE_READONLY);

  // Copy, write and delete are all refused with ERROR_ACCESS_DENIED, and the contents stay "kept".
  EXPECT_FALSE(fs::CopyFile(P("src.txt"), P("dst.txt"), false));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::WriteWholeFile(P("dst.txt"), "x"));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(fs::DeleteFile(P("dst.txt")));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Read("dst.txt"), "kept");
  EXPECT_EQ(List(P("*.tmp")), std::vector<std::string>{"error 2"});

  // FILE_ATTRIBUTE_NORMAL clears readonly, hidden and system at once, after which the copy
  // succeeds.
  ASSERT_TRUE(fs::SetFileAttributes(P("dst.txt"), fs::FILE_ATTRIBUTE_NORMAL));
  DWORD cleared = fs::GetFileAttributes(P("dst.txt"));
  EXPECT_EQ(cleared & (fs::FILE_ATTRIBUTE_READONLY | fs::FILE_ATTRIBUTE_HIDDEN | fs::FILE_ATTRIBUTE_SYSTEM), 0u);
  ASSERT_TRUE(fs::CopyFile(P("src.txt"), P("dst.txt"), false)) << plat::GetLastError();
  EXPECT_EQ(Read("dst.txt"), "fresh");
}

TEST_P(FsBehaviour, HiddenAndSystemAttributes) {
  Write("h.txt", "h");
  const DWORD hs = fs::FILE_ATTRIBUTE_HIDDEN | fs::FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(fs::SetFileAttributes(P("h.txt"), hs));
  EXPECT_EQ(fs::GetFileAttributes(P("h.txt")) & (hs | fs::FILE_ATTRIBUTE_READONLY), hs);
  fs::FindData d;
  ASSERT_TRUE(fs::FindFirst(P("h.*"), d));
  EXPECT_EQ(d.attributes & hs, hs);
  // Replacing a hidden or system file needs the clearing that the transfer option does first.
  Write("plain.txt", "p");
  // A hidden and system destination is refused even though it is not readonly.
  EXPECT_FALSE(fs::CopyFile(P("plain.txt"), P("h.txt"), false));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(fs::SetFileAttributes(P("h.txt"), fs::FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(fs::GetFileAttributes(P("h.txt")) & hs, 0u);
  EXPECT_TRUE(fs::CopyFile(P("plain.txt"), P("h.txt"), false));
  EXPECT_FALSE(fs::SetFileAttributes(P("gone.txt"), fs::FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_P(FsBehaviour, FoldersAndDeletion) {
  EXPECT_TRUE(fs::CreateDirectory(P("new")));
  // Creating an existing folder fails with ERROR_ALREADY_EXISTS; a missing parent gives
  // ERROR_PATH_NOT_FOUND.
  EXPECT_FALSE(fs::CreateDirectory(P("new")));
  EXPECT_EQ(plat::GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(fs::CreateDirectory(P("no\\such")));
  EXPECT_EQ(plat::GetLastError(), ERROR_PATH_NOT_FOUND);
  Write("new\\f.txt", "f");
  EXPECT_FALSE(fs::RemoveDirectory(P("new")));
  EXPECT_EQ(plat::GetLastError(), ERROR_DIR_NOT_EMPTY);
  // DeleteFile on a folder is refused with ERROR_ACCESS_DENIED, not treated as a missing file.
  EXPECT_FALSE(fs::DeleteFile(P("new")));
  EXPECT_EQ(plat::GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::DeleteFile(P("new\\f.txt")));
  EXPECT_FALSE(fs::DeleteFile(P("new\\f.txt")));
  EXPECT_EQ(plat::GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::RemoveDirectory(P("new")));
  EXPECT_EQ(fs::GetFileAttributes(P("new")), fs::INVALID_FILE_ATTRIBUTES);
}

TEST_P(FsBehaviour, MoveFileReplacesOnlyWhenAsked) {
  Write("a.txt", "a");
  Write("b.txt", "b");
  // Without the replace flag an existing destination makes the move fail with
  // ERROR_ALREADY_EXISTS.
  EXPECT_FALSE(fs::MoveFile(P("a.txt"), P("b.txt"), false));
  EXPECT_EQ(plat::GetLastError(), ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(fs::MoveFile(P("a.txt"), P("b.txt"), true)) << plat::GetLastError();
  EXPECT_EQ(Read("b.txt"), "a");
  EXPECT_EQ(fs::GetFileAttributes(P("a.txt")), fs::INVALID_FILE_ATTRIBUTES);
  // After the move the source is gone: the root holds only "." "..", and "b.txt".
  EXPECT_EQ(List(P("*.*")), (std::vector<std::string>{".", "..", "b.txt"}));
}

TEST_P(FsBehaviour, DiskSpaceAndVolume) {
  fs::DiskSpace space;
  // The root path takes a trailing backslash here, unlike the paths that P builds.
  ASSERT_TRUE(fs::GetDiskFreeSpace(root_ + "\\", space)) << plat::GetLastError();
  EXPECT_GT(space.total, 0u);
  EXPECT_LE(space.totalFree, space.total);
  EXPECT_LE(space.freeToCaller, space.totalFree);
  EXPECT_GT(space.bytesPerSector, 0u);
  EXPECT_GT(space.sectorsPerCluster, 0u);
  fs::VolumeInfo volume;
  ASSERT_TRUE(fs::GetVolumeInformation(root_ + "\\", volume)) << plat::GetLastError();
  EXPECT_TRUE(volume.flags & 0x2);  // case-preserved names
  // A path below a missing folder has no free space to report and must fail.
  EXPECT_FALSE(fs::GetDiskFreeSpace(P("missing\\x"), space));
}

TEST_P(FsBehaviour, TemporaryFileNames) {
  // Two calls with one prefix must give different names, each an empty file named with "ini" and
  // ending in ".tmp".
  std::string a = fs::GetTempFileName(root_, "ini");
  std::string b = fs::GetTempFileName(root_, "ini");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b);
  fs::FindData d;
  ASSERT_TRUE(fs::GetFileInfo(a, d));
  EXPECT_EQ(d.size, 0u);
  EXPECT_EQ(d.name.substr(0, 3), "ini");
  EXPECT_EQ(d.name.substr(d.name.size() - 4), ".tmp");
  // A missing folder makes the call return an empty name and set ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(fs::GetTempFileName(P("missing"), "ini"), "");
  EXPECT_EQ(plat::GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_P(FsBehaviour, Cp932NamesRoundTrip) {
  // The folder's name ends in the byte 0x5C, so in its paths that byte sits just before the real
  // backslash separator.
  ASSERT_TRUE(fs::CreateDirectory(P("\x95\x5C")));  // a folder named by one such character
  Write("\x95\x5C\\" + kCp932Name, "payload");
  EXPECT_EQ(List(P("\x95\x5C\\*.txt")), std::vector<std::string>{kCp932Name});
  EXPECT_EQ(Read("\x95\x5C\\" + kCp932Name), "payload");
  ASSERT_TRUE(fs::CopyFile(P("\x95\x5C\\" + kCp932Name), P("\x83\x5C.txt"), false));
  // Only the copy matches "?.txt": its name before the dot is one double-byte character, while the
  // folder holds the source file.
  EXPECT_EQ(List(P("?.txt")), std::vector<std::string>{"\x83\x5C.txt"});  // '?' takes a whole character
}

}  // namespace fsbehaviour
