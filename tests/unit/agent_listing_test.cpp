// The console's reading of an agent's listing: the names are checked again on this side, so a
// faulty or subverted agent cannot hand on a name that leaves its folder.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/agent_wire.h"
#include "platform/file_system.h"
#include "platform/fs_backend.h"
#include "platform/win_types.h"

namespace {
namespace fs = plat::fs;
namespace wire = plat::smb::wire;

// A List reply's fields after its code.
std::string Reply(const std::vector<std::string>& names, const std::vector<std::string>& refusedNames) {
  wire::Writer w;
  w.U32(static_cast<std::uint32_t>(names.size()));
  for (const std::string& n : names) {
    fs::FindData d;
    d.name = n;
    d.size = 1;
    w.Find(d);
  }
  w.U32(static_cast<std::uint32_t>(refusedNames.size()));
  for (const std::string& n : refusedNames) {
    fs::FindData d;
    d.name = n;
    w.Find(d).U32(ERROR_INVALID_NAME);
  }
  w.U8(0);  // no "." entry
  return w.Frame().substr(4);
}

TEST(AgentListing, NamesAreCheckedOnTheConsoleSide) {
  struct Case {
    const char* what;
    std::string name;
    bool listed;       // handed on as it is
    DWORD refusedAs;   // else refused for this reason (ERROR_SUCCESS: dropped)
    std::string shown;
  } cases[] = {
      {"plain", "a.txt", true, 0, ""},
      {"double-byte with a 0x5C trail byte", "\x83\x5c.txt", true, 0, ""},
      {"parent", "..", false, ERROR_SUCCESS, ""},
      {"self", ".", false, ERROR_SUCCESS, ""},
      {"backslash", "..\\evil.txt", false, ERROR_INVALID_NAME, "..?evil.txt"},
      {"absolute", "/etc/passwd", false, ERROR_INVALID_NAME, "?etc?passwd"},
      {"control character", "a\nb", false, ERROR_INVALID_NAME, "a?b"},
      {"empty", "", false, ERROR_INVALID_NAME, ""},
      {"not code page 932", "\x81", false, ERROR_NO_UNICODE_TRANSLATION, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string payload = Reply({"first.txt", c.name}, {});
    wire::Reader r(payload);
    std::vector<fs::FindData> out;
    std::vector<fs::RefusedName> refused;
    ASSERT_TRUE(fs::detail::ReadAgentListing(r, out, &refused));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[0].name, "first.txt");
    if (c.listed) {
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(out[1].name, c.name);
      EXPECT_TRUE(refused.empty());
      continue;
    }
    EXPECT_EQ(out.size(), 1u);
    if (c.refusedAs == ERROR_SUCCESS) {
      EXPECT_TRUE(refused.empty());
      continue;
    }
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason, c.refusedAs);
    EXPECT_EQ(refused[0].data.size, 1u);
    if (!c.shown.empty()) EXPECT_EQ(refused[0].data.name, c.shown);
    EXPECT_EQ(refused[0].data.name.find_first_of("/\\\n"), std::string::npos);
  }
}

// The names of refused entries are only shown: they reach the log fit for showing.
TEST(AgentListing, RefusedNamesAreMadeFitForShowing) {
  const std::string payload = Reply({}, {"ok?.txt", "a/b\r\n", ".."});
  wire::Reader r(payload);
  std::vector<fs::FindData> out;
  std::vector<fs::RefusedName> refused;
  ASSERT_TRUE(fs::detail::ReadAgentListing(r, out, &refused));
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0].data.name, "ok?.txt");
  EXPECT_EQ(refused[1].data.name, "a?b??");
  EXPECT_EQ(refused[2].data.name, "?");
  for (const auto& one : refused) EXPECT_EQ(one.reason, ERROR_INVALID_NAME);
}

// The folder's own data travels after the entries when the share listed its "." entry.
TEST(AgentListing, TheFoldersOwnDataComesWithTheListing) {
  std::string payload = Reply({"a.txt"}, {});
  payload.pop_back();  // the reply without its "no . entry" mark
  wire::Writer w;
  fs::FindData folder;
  folder.name = "whatever the agent sent";
  folder.attributes = fs::FILE_ATTRIBUTE_DIRECTORY;
  folder.fileId = 77;
  w.U8(1).Find(folder);
  payload += w.Frame().substr(4);
  wire::Reader r(payload);
  std::vector<fs::FindData> out;
  fs::FindData self;
  ASSERT_TRUE(fs::detail::ReadAgentListing(r, out, nullptr, &self));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(self.name, ".");
  EXPECT_EQ(self.fileId, 77u);
  EXPECT_TRUE(self.attributes & fs::FILE_ATTRIBUTE_DIRECTORY);

  const std::string plain = Reply({"a.txt"}, {});
  wire::Reader without(plain);
  ASSERT_TRUE(fs::detail::ReadAgentListing(without, out, nullptr, &self));
  EXPECT_TRUE(self.name.empty());
}

TEST(AgentListing, ATruncatedReplyIsInvalidData) {
  std::string payload = Reply({"a.txt", "b.txt"}, {});
  payload.resize(payload.size() - 3);
  wire::Reader r(payload);
  std::vector<fs::FindData> out;
  EXPECT_FALSE(fs::detail::ReadAgentListing(r, out, nullptr));
}

// A request to an agent that has died fails; it does not end the console with SIGPIPE.
TEST(AgentWire, WritingToAGonePeerFails) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  ::close(sv[1]);
  EXPECT_FALSE(wire::WriteAll(sv[0], std::string(1024, 'x')));
  ::close(sv[0]);
}

TEST(CopyTemporaryName, OnlyTheNamesCopiesMake) {
  struct Case {
    const char* name;
    bool ours;
  } cases[] = {
      {"~vt0123abcd.tmp", true}, {"~VT0123ABCD.TMP", true}, {"~vto89abcdef.tmp", true},
      {"~vt0123abc.tmp", false}, {"~vt0123abcdg.tmp", false}, {"~vt0123abcg.tmp", false},
      {"vt0123abcd.tmp", false}, {"~vt0123abcd.tmp.txt", false}, {"~vtx0123abcd.tmp", false},
      {"a.tmp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(fs::IsCopyTemporaryName(c.name), c.ours) << c.name;
}

// A run's temporary names carry its mark: another row of the run leaves them alone, a later run
// takes them for leftovers.
TEST(CopyTemporaryName, ARunKnowsItsOwnCopiesTemporaryFiles) {
  fs::BeginCopyRun();
  const std::string mark = fs::detail::CopyRunMark();
  auto nameOf = [&](const std::string& path) {
    const std::string full = fs::detail::TemporaryNameFor(fs::detail::LocalBackend(), path, mark);
    return full.substr(full.rfind('/') + 1);
  };
  const std::string mine = nameOf("/tmp/d/File.txt");
  EXPECT_EQ(mine.substr(0, 7), "~vt" + mark);
  EXPECT_TRUE(fs::IsCopyTemporaryName(mine)) << mine;
  EXPECT_TRUE(fs::IsCopyTemporaryOfThisRun(mine)) << mine;
  // One name for one destination, whatever the case of its ASCII letters; another for another.
  EXPECT_EQ(nameOf("/tmp/d/FILE.TXT"), mine);
  EXPECT_NE(nameOf("/tmp/d/File2.txt"), mine);
  std::string upper = mine;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(fs::IsCopyTemporaryOfThisRun(upper)) << upper;
  for (const char* other : {"~vto89abcdef.tmp", "a.tmp", "~vt0123abcd.tmp.txt"}) {
    EXPECT_FALSE(fs::IsCopyTemporaryOfThisRun(other)) << other;
  }
  fs::BeginCopyRun();
  EXPECT_NE(fs::detail::CopyRunMark(), mark);
  EXPECT_FALSE(fs::IsCopyTemporaryOfThisRun(mine)) << mine;
}

// Another run's temporary file is a leftover to remove only once it has been untouched for a
// while: until then it may be another console's copy, closed and about to be renamed.
TEST(CopyTemporaryName, OnlyAnotherRunsTemporaryFileUntouchedForLongIsALeftover) {
  fs::BeginCopyRun();
  const std::string own = "~vt" + fs::detail::CopyRunMark() + "0000.tmp";
  const std::uint64_t now = fs::FileTimeNow();
  const std::uint64_t minute = 60ull * 10000000;
  const std::uint64_t limit = fs::kAbandonedTemporaryMinutes * minute;
  struct Case {
    std::string name;
    std::uint64_t changed;
    DWORD attributes;
    bool leftover;
  } cases[] = {
      {"~vt0123abcd.tmp", now - limit - minute, 0, true},
      {"~vto0123abcd.tmp", now - limit, 0, true},
      {"~vt0123abcd.tmp", now - limit + minute, 0, false},  // touched lately: may be in flight
      {"~vt0123abcd.tmp", now, 0, false},
      {"~vt0123abcd.tmp", now + limit, 0, false},  // the server's clock ahead
      {"~vt0123abcd.tmp", 0, 0, false},            // change time unknown
      {own, now - limit - minute, 0, false},       // this run's: another row's copy
      {"~vt0123abcd.tmp", now - limit - minute, fs::FILE_ATTRIBUTE_DIRECTORY, false},
      {"notes.tmp", now - limit - minute, 0, false},
  };
  for (const Case& c : cases) {
    fs::FindData d;
    d.name = c.name;
    d.changeTime = c.changed;
    d.attributes = c.attributes;
    EXPECT_EQ(fs::IsAbandonedCopyTemporary(d, now), c.leftover) << c.name << " " << (now - c.changed) / minute;
  }
}

}  // namespace
