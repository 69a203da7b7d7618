// Many threads at once, each with agents of its own that log on afresh, while
// connections are checked and added and cancelled beside them.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "platform/smb_agent_client.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace fs = plat::fs;

namespace {

// Collects failures from every thread under one mutex: it keeps at most the first 20 descriptions
// for the report and counts them all.
class Failures {
 public:
  void Add(const std::string& what) {
    std::lock_guard<std::mutex> l(m_);
    // Reads the last error itself, so each Add must follow the failing call directly, before
    // another call changes it.
    if (list_.size() < 20) list_.push_back(what + " (error " + std::to_string(plat::GetLastError()) + ")");
    ++count_;
  }
  // Read only after every thread has been joined.
  int Count() const { return count_; }
  std::string Text() const {
    std::string s;
    for (const auto& f : list_) s += f + "\n";
    return s;
  }

 private:
  std::mutex m_;
  std::vector<std::string> list_;
  std::atomic<int> count_{0};
};

// One worker's round of everyday calls in a folder of its own, on a connection of its own.
void WorkOn(const std::string& share, const std::string& name, const std::string& local, Failures& failures) {
  // A failed connect is recorded and the work goes on, so the steps after it usually fail as well
  // and add entries of their own.
  if (plat::shares::AddConnection(share, std::string(sambatest::kPassword), std::string(sambatest::kUser)) !=
      ERROR_SUCCESS)
    failures.Add("connect " + share);
  const std::string dir = share + "\\" + name;
  // A folder left by an earlier run is accepted.
  if (!fs::CreateDirectory(dir) && plat::GetLastError() != ERROR_ALREADY_EXISTS) failures.Add("mkdir " + dir);
  for (int i = 0; i < 6; ++i) {
    const std::string file = dir + "\\f" + std::to_string(i) + ".bin";
    const std::string moved = dir + "\\g" + std::to_string(i) + ".bin";
    if (!fs::CopyFile(local, file, false)) failures.Add("copy " + file);
    fs::FindData data;
    // The size must be the 64 KiB that the test wrote to the local file.
    if (!fs::GetFileInfo(file, data) || data.size != 64 * 1024) failures.Add("stat " + file);
    if (!fs::FindFirst(dir + "\\*.*", data)) failures.Add("list " + dir);
    if (!fs::MoveFile(file, moved, true)) failures.Add("move " + file);
    if (!fs::SetFileAttributes(moved, fs::FILE_ATTRIBUTE_HIDDEN)) failures.Add("attributes " + moved);
    if (!fs::SetFileAttributes(moved, fs::FILE_ATTRIBUTE_NORMAL)) failures.Add("attributes " + moved);
    if (!fs::DeleteFile(moved)) failures.Add("delete " + moved);
  }
  if (!fs::RemoveDirectory(dir)) failures.Add("rmdir " + dir);
  // The worker ends the connection it added, and that must succeed even while other threads use
  // the same share.
  if (plat::shares::CancelConnection(share) != ERROR_SUCCESS) failures.Add("cancel " + share);
}

// A logon with a wrong password is refused, not taken for another account.
void CheckWrongPassword(const std::string& server, Failures& failures) {
  plat::smb::SharePath share;
  share.server = server;
  share.share = sambatest::kShare;
  // A wrong password must give ERROR_LOGON_FAILURE; any other code, success included, is recorded
  // with its value.
  const DWORD rc = plat::smb::CheckWithAgent(share, plat::smb::Credentials{"", sambatest::kUser, "wrong-password"});
  if (rc != ERROR_LOGON_FAILURE) failures.Add("wrong password: " + std::to_string(rc));
}

}  // namespace

TEST(SmbStress, FreshAgentsLogOnWhileConnectionsAreChecked) {
  const std::vector<std::string> servers = {sambatest::kServer1, sambatest::kServer2};
  const std::string src = testenv::MakeTempDir("stress");
  const std::string local = src + "/f.bin";
  testenv::WriteFileBytes(local, std::string(64 * 1024, 's'));
  Failures failures;
  // The counter is static, so repeated runs in one process get fresh tags alongside the pid.
  static std::atomic<int> run{0};
  const std::string tag = "stress" + std::to_string(::getpid()) + "-" + std::to_string(run++);

  for (int round = 0; round < 3; ++round) {
    std::vector<std::thread> threads;
    for (int w = 0; w < 8; ++w) {
      // round is captured by reference, which holds because every thread is joined before round
      // changes.
      threads.emplace_back([&, w] {
        // w % 2 picks the server and (w / 2) % 2 the share: w 0 to 3 give server 1 first share,
        // server 2 first share, server 1 second share, server 2 second share, and w 4 to 7 repeat
        // them, so each pair has two workers.
        const std::string& server = servers[static_cast<std::size_t>(w) % servers.size()];
        const char* share = (w / 2) % 2 ? sambatest::kSecondShare : sambatest::kShare;
        // The folder name holds the round and the worker, so no two workers ever share a folder.
        WorkOn(sambatest::Unc(server, share), tag + "-" + std::to_string(round) + "-" + std::to_string(w), local,
               failures);
      });
    }
    // Checks beside the workers: a server that does not answer, a refused password, and a
    // share added and cancelled again.
    threads.emplace_back([&] {
      for (int i = 0; i < 2; ++i) {
        DWORD rc = plat::shares::AddConnection(sambatest::Unc(sambatest::kUnreachable), std::string(sambatest::kPassword),
                                               std::string(sambatest::kUser));
        // An unreachable server must give ERROR_BAD_NETPATH, not a timeout of another code.
        if (rc != ERROR_BAD_NETPATH) failures.Add("unreachable: " + std::to_string(rc));
      }
    });
    threads.emplace_back([&] {
      // i % 2 alternates the servers, so each server gets two refused logons per round.
      for (int i = 0; i < 4; ++i) CheckWrongPassword(servers[static_cast<std::size_t>(i) % 2], failures);
    });
    threads.emplace_back([&] {
      for (int i = 0; i < 4; ++i) {
        // Adds, lists and cancels the second share of each server in turn, while workers use that
        // same share.
        const std::string share = sambatest::Unc(servers[static_cast<std::size_t>(i) % 2], sambatest::kSecondShare);
        DWORD rc = plat::shares::AddConnection(share, std::string(sambatest::kPassword), std::string(sambatest::kUser));
        if (rc != ERROR_SUCCESS) failures.Add("add: " + std::to_string(rc));
        fs::FindData data;
        if (!fs::FindFirst(share + "\\*.*", data)) failures.Add("list " + share);
        if (plat::shares::CancelConnection(share) != ERROR_SUCCESS) failures.Add("cancel " + share);
      }
    });
    // All eleven threads, eight workers and three checkers, end before the next round starts.
    for (auto& t : threads) t.join();
  }
  // On failure the report lists at most 20 descriptions, while the count covers them all.
  EXPECT_EQ(failures.Count(), 0) << failures.Text();
}
