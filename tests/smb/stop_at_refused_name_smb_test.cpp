// Stop on errors where the failure is a name the listing refuses (a link that leads nowhere, a
// name with no code page 932 form) or the folder's last copy: the walk stops at it in the
// listing's order. Exactly the files before it reach the other side, the server log's last file
// line is the failure, and no folder after it is made or listed. Without stop on errors every
// other file goes and each refused name is one failed copy, at its place in the log.
#include <pwd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_item.h"

namespace {
using namespace sambatest;
namespace stdfs = std::filesystem;

constexpr int kFiles = 12;
std::string FileName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "f%02d.bin", i);
  return name;
}

// How often folders were opened (listed) while a watch was set: the opens of each folder itself.
class FolderOpens {
 public:
  FolderOpens() : m_fd(inotify_init1(IN_NONBLOCK)) {}
  ~FolderOpens() {
    if (m_fd >= 0) close(m_fd);
  }
  bool Watch(const std::string& folder) {
    const int wd = inotify_add_watch(m_fd, folder.c_str(), IN_OPEN);
    if (wd < 0) return false;
    m_watches.push_back({wd, folder, 0});
    return true;
  }
  // Opens of the folder since the watch began.
  int Count(const std::string& folder) {
    Drain();
    for (const WatchedFolder& w : m_watches)
      if (w.folder == folder) return w.opens;
    return -1;
  }

 private:
  struct WatchedFolder {
    int wd;
    std::string folder;
    int opens;
  };
  void Drain() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = read(m_fd, buffer, sizeof buffer);
      if (n <= 0) return;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        // The folder itself, not a file in it.
        if ((e->mask & IN_OPEN) && (e->mask & IN_ISDIR) && e->len == 0) {
          for (WatchedFolder& w : m_watches)
            if (w.wd == e->wd) ++w.opens;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
  }
  int m_fd;
  std::vector<WatchedFolder> m_watches;
};

enum class Failure { kDanglingLink, kUnconvertibleName, kLastCopyRefused };
struct Case {
  const char* label;
  Failure failure;
  bool send;
  bool stopOnError;
};
// A case is shown by its label (not by its bytes, a pointer among them).
void PrintTo(const Case& c, std::ostream* os) { *os << c.label; }

class StopAtRefusedNameSmbTest : public ::testing::TestWithParam<Case> {};

// The source folder: f01..f12 with the failure in place of f06 (of f12, the folder's last name,
// for a refused copy) and the subfolder "a-sub" holding one file, which the walk goes into after
// the folder's files.
TEST_P(StopAtRefusedNameSmbTest, TheWalkStopsAtTheFailureInItsOrder) {
  const Case c = GetParam();
  const std::string name = "refstop" + std::to_string(getpid()) + "-" + c.label;
  const std::string backing = BackingDir(kServer1) + "/" + name;
  const std::string local = testenv::MakeTempDir("refstop");
  // The side the files come from, as this machine sees it.
  const std::string source = c.send ? local + "/src" : backing;
  const std::string destination = c.send ? backing : local + "/S1/" + name;  // a receive lands below the row's name
  stdfs::create_directories(source + "/a-sub");
  stdfs::create_directories(backing);
  const int failing = c.failure == Failure::kLastCopyRefused ? kFiles : 6;
  // The refused name as the listing shows it, and as the file system holds it.
  std::string refusedShown, refusedOnDisk;
  for (int i = 1; i <= kFiles; ++i) {
    if (i == failing && c.failure == Failure::kDanglingLink) {
      refusedShown = refusedOnDisk = "f06.lnk";
      stdfs::create_symlink(source + "/nowhere", source + "/" + refusedOnDisk);
      continue;
    }
    if (i == failing && c.failure == Failure::kUnconvertibleName) {
      refusedShown = "f06_?.bin";
      refusedOnDisk = "f06_\xC3\xA9.bin";  // "é": no code page 932 form
      testenv::WriteFileBytes(source + "/" + refusedOnDisk, "x");
      continue;
    }
    testenv::WriteFileBytes(source + "/" + FileName(i), std::string(4096, static_cast<char>('a' + i)));
  }
  testenv::WriteFileBytes(source + "/a-sub/inner.bin", "inner");
  if (c.failure == Failure::kLastCopyRefused) {
    // A folder where the last file should go: its copy is refused.
    ASSERT_TRUE(c.send);
    stdfs::create_directories(backing + "/" + FileName(kFiles));
  }
  if (const passwd* account = getpwnam(kUser)) {
    for (const auto& e : stdfs::recursive_directory_iterator(backing))
      ASSERT_EQ(lchown(e.path().c_str(), account->pw_uid, account->pw_gid), 0) << e.path();
    ASSERT_EQ(chown(backing.c_str(), account->pw_uid, account->pw_gid), 0);
  }
  FolderOpens opens;
  const bool watched = c.send && opens.Watch(source) && opens.Watch(source + "/a-sub");

  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, c.send ? 1 : 0);
  profile.SetContinueOnError(!c.stopOnError);
  if (c.send)
    jobtest::AddEntry(profile, source, "\\" + name, 1, "*.*", 1);
  else
    jobtest::AddEntry(profile, "\\" + name, local, 1, "*.*", 1);
  jobtest::Recorder view;
  CServerItem row;
  jobtest::SetUpRow(row, "S1", Unc(kServer1), kUser, kPassword, view, 0);
  row.Run(&profile);

  const CTransferOutcome outcome = row.GetOutcome();
  const std::string log = plat::cp932::ToUtf8Lossy(::testing::PrintToString(jobtest::LogEvents(row, true)));
  EXPECT_EQ(outcome.failed, 1) << log;
  const int before = failing - 1;
  EXPECT_EQ(outcome.copied, c.stopOnError ? before : kFiles) << log;  // the inner file counts when going on
  EXPECT_EQ(outcome.state, c.stopOnError ? CTransferOutcome::State::kError : CTransferOutcome::State::kDone) << log;
  for (int i = 1; i <= kFiles; ++i) {
    if (i == failing) continue;
    EXPECT_EQ(stdfs::is_regular_file(destination + "/" + FileName(i)), !c.stopOnError || i < failing)
        << FileName(i);
  }
  EXPECT_EQ(stdfs::exists(destination + "/a-sub"), !c.stopOnError);

  // The failure is a file line at its place: after the files before it, and the last one with
  // stop on errors.
  std::vector<std::string> fileLines;
  for (const std::string& line : jobtest::LogEvents(row))
    if (line.rfind("COPY ", 0) == 0 || line.rfind("COPIED ", 0) == 0)
      fileLines.push_back(line.substr(0, line.find(' ')) + " " + line.substr(line.find_last_of("/\\") + 1));
  std::vector<std::string> expected;
  for (int i = 1; i <= kFiles; ++i) {
    if (i == failing)
      expected.push_back("COPY " + (refusedShown.empty() ? FileName(i) : refusedShown));
    else if (!c.stopOnError || i < failing)
      expected.push_back("COPIED " + FileName(i));
  }
  if (!c.stopOnError) expected.push_back("COPIED inner.bin");
  EXPECT_EQ(fileLines, expected) << log;

  // Listed: a folder once for its files, then once for its subfolders; with stop on errors the
  // source folder only for its files, and "a-sub" not at all.
  if (watched) {
    EXPECT_EQ(opens.Count(source), c.stopOnError ? 1 : 2);
    EXPECT_EQ(opens.Count(source + "/a-sub"), c.stopOnError ? 0 : 2);
  }
  stdfs::remove_all(backing);
  stdfs::remove_all(local);
}

INSTANTIATE_TEST_SUITE_P(
    Walk, StopAtRefusedNameSmbTest,
    ::testing::Values(Case{"SendDanglingLink", Failure::kDanglingLink, true, true},
                      Case{"SendUnconvertibleName", Failure::kUnconvertibleName, true, true},
                      Case{"ReceiveUnconvertibleName", Failure::kUnconvertibleName, false, true},
                      Case{"SendLastCopyRefused", Failure::kLastCopyRefused, true, true},
                      Case{"SendDanglingLinkGoingOn", Failure::kDanglingLink, true, false},
                      Case{"ReceiveUnconvertibleNameGoingOn", Failure::kUnconvertibleName, false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.label); });

}  // namespace
