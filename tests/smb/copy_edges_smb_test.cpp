// The edges of an unattended run's copies, through the real launcher ("ostrel2 -p task -a -e")
// against the test Samba servers: a source cut while it is copied (send and receive; a relay
// that pauses makes the moment certain), many rows writing the same names on one share at once,
// and a server that accepts the connection and never answers. What the exit code, the standard
// error and the server log say, and what is left on the share and in the local folder.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"
#include "platform/share_connections.h"
#include "platform/system_messages.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/demo_task.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {
using namespace sambatest;
using testenv::Bin;
using testenv::ProgramIo;
using testenv::RunProgram;

const std::string kSendRelay = LocalAddress(46);    // relays to kServer1
const std::string kReceiveRelay = LocalAddress(47);  // relays to kServer1
const std::string kSilent = LocalAddress(48); // accepts and never answers

std::string Utf8(const std::string& cp932) { return plat::cp932::ToUtf8Lossy(cp932); }

void EditProfile(const Demo& d, const std::function<void(plat::IniFile&)>& edit) {
  plat::IniFile ini;
  ASSERT_TRUE(ini.Load(d.transfer()));
  edit(ini);
  ASSERT_TRUE(ini.Save(d.transfer()));
}

// Runs the task unattended in the background of the test; the exit code and the standard error.
struct UnattendedRun {
  int code = -1;
  std::string said;
  std::thread thread;
  void Start(const Demo& d) {
    const std::string errors = d.folder + "/stderr.txt";
    std::vector<std::string> args = {"sh", "-c", "exec \"$@\" 2>" + errors, "sh"};
    const std::vector<std::string> launcher = testenv::LauncherArgs(d.task(), {"-a", "-e", "-h"});
    args.insert(args.end(), launcher.begin(), launcher.end());
    thread = std::thread([this, args, errors] {
      code = RunProgram(args);
      said = testenv::ReadFileBytes(errors);
    });
  }
  void Wait() { thread.join(); }
};

// A folder made in a share's backing folder by the test (root), with its files, as the share's
// account may change them.
void ShareWritable(const std::string& folder) {
  fs::permissions(folder, fs::perms::all);
  for (const auto& e : fs::directory_iterator(folder)) {
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  }
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().extension() == ".tmp") found.push_back(e.path().filename());
  }
  return found;
}

// Waits until a temporary file of a copy in folder holds at least bytes.
bool WaitForTemporaryFile(const std::string& folder, std::uintmax_t bytes) {
  for (int i = 0; i < 3000; ++i) {
    if (fs::exists(folder)) {
      for (const auto& e : fs::directory_iterator(folder)) {
        std::error_code ec;
        if (e.path().extension() == ".tmp" && fs::file_size(e.path(), ec) >= bytes) return true;
      }
    }
    usleep(10000);
  }
  return false;
}

// The lines of text that hold a, each ended by a line feed.
std::string LinesWith(const std::string& text, const std::string& a) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find(a) != std::string::npos) out += line + "\n";
    start = end + 1;
  }
  return out;
}

// True when a line of text holds both a and b.
bool LineWith(const std::string& text, const std::string& a, const std::string& b) {
  return !LinesWith(LinesWith(text, a), b).empty();
}

constexpr std::size_t kBig = 64u << 20;

const std::string& ChangedText() {
  static const std::string text = Utf8(plat::SystemMessageText(ERROR_FILE_INVALID));
  return text;
}

// What a run whose big.bin was cut mid-copy leaves: exit 3 naming S1, S1's log giving the
// reason and no COPIED line for it, the older copy kept under its name in folder, no
// temporary file there.
void ExpectCutCopyFailed(const UnattendedRun& run, const std::string& s1Log, const std::string& folder) {
  EXPECT_EQ(run.code, 3) << run.said;
  EXPECT_NE(run.said.find("S1"), std::string::npos) << run.said;
  const std::string log = Utf8(s1Log);
  EXPECT_TRUE(LineWith(log, "big.bin", ChangedText())) << log;
  EXPECT_FALSE(LineWith(log, "COPIED", "big.bin")) << log;
  EXPECT_EQ(testenv::ReadFileBytes(folder + "/big.bin"), "older copy");
  EXPECT_TRUE(TemporaryFiles(folder).empty()) << ::testing::PrintToString(TemporaryFiles(folder));
}

// Send: the local source is cut to 1,000 bytes while its data is on the way. The copy fails
// with its reason, the older file on the share stays, no temporary file is left, the other
// files arrive and the run ends with 3.
TEST(CopyEdges, ASourceCutWhileItIsSentFailsItsCopyAndKeepsTheOlderFileOnTheShare) {
  testrelay::TcpRelay relay(kSendRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kSendRelay << ":445 (needs root)";
  const Demo d = MakeDemo("cut_send", {"S1=" + Unc(kSendRelay)});
  const std::string arrived = BackingDir(kServer1) + "/" + d.targetDir;
  fs::create_directories(arrived);
  testenv::WriteFileBytes(arrived + "/big.bin", "older copy");
  ShareWritable(arrived);
  testenv::WriteFileBytes(d.folder + "/source/big.bin", std::string(kBig, 'n'));

  constexpr std::uint64_t kFreezeAt = 8u << 20;
  relay.FreezeAfter(kFreezeAt);
  UnattendedRun run;
  run.Start(d);
  for (int i = 0; i < 3000 && relay.ClientBytes() < kFreezeAt; ++i) usleep(10000);
  EXPECT_GE(relay.ClientBytes(), kFreezeAt);
  fs::resize_file(d.folder + "/source/big.bin", 1000);
  relay.Thaw();
  run.Wait();

  ExpectCutCopyFailed(run, d.log("S1"), arrived);
  EXPECT_EQ(testenv::ReadFileBytes(arrived + "/readme.txt"), testenv::ReadFileBytes(d.folder + "/source/readme.txt"));
  fs::remove_all(arrived);
}

// Receive: the server's file changes while it comes in, cut or rewritten in place at the same
// size (its write time then changes, but a handle opened before keeps telling the old one). The
// local file of that name keeps its older content, nothing half received is left under any
// name, and the run ends with 3.
TEST(CopyEdges, AServerFileChangedWhileItIsReceivedFailsItsCopyAndKeepsTheOlderLocalFile) {
  struct Case {
    const char* name;
    std::function<void(const std::string& path)> change;
  };
  const Case cases[] = {
      {"cut", [](const std::string& path) { fs::resize_file(path, 1000); }},
      {"rewritten at the same size",
       [](const std::string& path) {
         testenv::WriteFileBytes(path, std::string(kBig, 'w'));
         fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testrelay::TcpRelay relay(kReceiveRelay, kServer1);
    if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kReceiveRelay << ":445 (needs root)";
    const Demo d = MakeDemo("changed_receive", {"S1=" + Unc(kReceiveRelay)});
    const std::string onShare = BackingDir(kServer1) + "/" + d.targetDir;
    fs::create_directories(onShare);
    testenv::WriteFileBytes(onShare + "/big.bin", std::string(kBig, 'r'));
    testenv::WriteFileBytes(onShare + "/small.txt", "small\r\n");
    const std::string in = d.folder + "/in";
    const std::string landed = in + "/S1/" + d.targetDir;
    fs::create_directories(landed);
    testenv::WriteFileBytes(landed + "/big.bin", "older copy");
    EditProfile(d, [&](plat::IniFile& ini) {
      transfer_profile::WriteDirection(ini, transfer_profile::kReceive);
      transfer_profile::WriteEntries(ini, {{"\\" + d.targetDir, plat::cp932::FromUtf8(in).value(), "*.*", 0, 1}});
    });

    UnattendedRun run;
    run.Start(d);
    EXPECT_TRUE(WaitForTemporaryFile(landed, 8u << 20));
    relay.FreezeAfter(0);
    c.change(onShare + "/big.bin");
    relay.Thaw();
    run.Wait();

    ExpectCutCopyFailed(run, d.log("S1"), landed);
    EXPECT_EQ(testenv::ReadFileBytes(landed + "/small.txt"), "small\r\n");
    fs::remove_all(onShare);
  }
}

// Many rows naming one share (several names of one server) send the same files at once: every
// row ends done, the files are whole and no temporary file is left. Each row lists a folder once
// and removes what copies left there; another row's temporary file is not among that.
TEST(CopyEdges, RowsWritingTheSameFilesOnOneShareAtOnceAllSucceed) {
  std::vector<std::string> servers;
  for (int i = 1; i <= 16; ++i) servers.push_back("S" + std::to_string(i) + "=" + Unc(kServer1));
  const Demo d = MakeDemo("one_share", servers);
  for (int i = 0; i < 40; ++i) {
    testenv::WriteFileBytes(d.folder + "/source/f" + std::to_string(i) + ".txt", std::string(100 + i, 'a' + i % 26));
  }
  EditProfile(d, [](plat::IniFile& ini) { transfer_profile::WriteGeneric(ini, {0, 16, 0}); });
  const std::string arrived = BackingDir(kServer1) + "/" + d.targetDir;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass replaces every file
    SCOPED_TRACE(pass);
    UnattendedRun run;
    run.Start(d);
    run.Wait();
    std::string errors;  // the failed rows' error lines
    for (int i = 1; i <= 16; ++i) {
      const std::string log = Utf8(d.log(("S" + std::to_string(i)).c_str()));
      if (run.said.find("S" + std::to_string(i) + " ") != std::string::npos) errors += log;
    }
    EXPECT_EQ(run.code, 2) << run.said << errors;
    EXPECT_EQ(run.said.find("ostrel2:"), std::string::npos) << run.said;
    for (int i = 0; i < 40; ++i) {
      EXPECT_EQ(testenv::ReadFileBytes(arrived + "/f" + std::to_string(i) + ".txt"), std::string(100 + i, 'a' + i % 26));
    }
    EXPECT_TRUE(TemporaryFiles(arrived).empty()) << ::testing::PrintToString(TemporaryFiles(arrived));
  }
  fs::remove_all(arrived);
}

// Two consoles on one share (two scheduled tasks that overlap), 16 rows each, send the same
// files into one folder, several times: every file arrives whole in both runs, both end 2, each
// row's log has a COPIED line for every file, and nothing is left behind on the share.
TEST(CopyEdges, TwoConsolesWritingTheSameFilesIntoOneFolderBothSucceed) {
  constexpr int kRows = 16, kFiles = 30;
  std::vector<std::string> servers;
  for (int i = 1; i <= kRows; ++i) servers.push_back("S" + std::to_string(i) + "=" + Unc(kServer1));
  const Demo a = MakeDemo("two_consoles", servers);
  const Demo b = MakeDemo("two_consoles", servers);
  for (const Demo* d : {&a, &b}) {
    for (int i = 0; i < kFiles; ++i)
      testenv::WriteFileBytes(d->folder + "/source/f" + std::to_string(i) + ".txt", std::string(100 + i, 'a' + i % 26));
    EditProfile(*d, [&](plat::IniFile& ini) {
      transfer_profile::WriteGeneric(ini, {0, kRows, 0});
      std::vector<transfer_profile::EntryFields> entries;
      transfer_profile::ReadEntries(ini, [&](const transfer_profile::EntryFields& e) { entries.push_back(e); });
      for (auto& e : entries) e.target = "\\" + a.targetDir;  // b writes into a's folder too
      transfer_profile::WriteEntries(ini, entries);
    });
  }
  const std::string arrived = BackingDir(kServer1) + "/" + a.targetDir;
  for (int pass = 0; pass < 3; ++pass) {  // later passes replace every file
    SCOPED_TRACE(pass);
    UnattendedRun runA, runB;
    runA.Start(a);
    runB.Start(b);
    runA.Wait();
    runB.Wait();
    for (const auto& [d, run] : {std::pair{&a, &runA}, std::pair{&b, &runB}}) {
      std::string failed;  // the rows' lines that are no COPIED line of a file
      for (int i = 1; i <= kRows; ++i) {
        const std::string log = Utf8(d->log(("S" + std::to_string(i)).c_str()));
        for (int f = 0; f < kFiles; ++f) {
          const std::string name = "f" + std::to_string(f) + ".txt";
          if (!LineWith(log, "COPIED", name)) failed += "S" + std::to_string(i) + ": " + LinesWith(log, name);
        }
      }
      EXPECT_EQ(run->code, 2) << run->said;
      EXPECT_EQ(failed.substr(0, 4000), "");
    }
    for (int i = 0; i < kFiles; ++i)
      EXPECT_EQ(testenv::ReadFileBytes(arrived + "/f" + std::to_string(i) + ".txt"), std::string(100 + i, 'a' + i % 26));
    EXPECT_TRUE(TemporaryFiles(arrived).empty()) << ::testing::PrintToString(TemporaryFiles(arrived));
  }
  fs::remove_all(arrived);
}

// The same at the file-system interface: eight threads, each with its own connection, replace one
// file again and again; every copy succeeds.
TEST(CopyEdges, WritersOfOneNameOnOneShareAllSucceed) {
  ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
  const std::string name = "writers_" + std::to_string(getpid());
  const std::string dir = Unc(kServer1) + "\\" + name;
  ASSERT_TRUE(plat::fs::CreateDirectory(dir));
  const std::string local = testenv::MakeTempDir("writers");
  testenv::WriteFileBytes(local + "/f.txt", "one file, many writers\r\n");
  std::mutex m;
  std::map<DWORD, int> results;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      // Each thread logs on with its own connection, as each row does.
      ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
      for (int i = 0; i < 40; ++i) {
        plat::fs::CopyQueue queue(1);
        std::vector<plat::fs::CopyQueue::Outcome> out;
        queue.Submit(1, local + "/f.txt", dir + "\\f.txt", plat::fs::DestinationState::kUnknown, 0, out);
        queue.Finish(out);
        std::lock_guard<std::mutex> l(m);
        ++results[out.at(0).ok ? ERROR_SUCCESS : out.at(0).error];
      }
      plat::shares::CancelConnection(Unc(kServer1));
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(results, (std::map<DWORD, int>{{ERROR_SUCCESS, 320}}));
  const std::string backing = BackingDir(kServer1) + "/" + name;
  EXPECT_EQ(testenv::ReadFileBytes(backing + "/f.txt"), "one file, many writers\r\n");
  EXPECT_TRUE(TemporaryFiles(backing).empty()) << ::testing::PrintToString(TemporaryFiles(backing));
  plat::shares::CancelConnection(Unc(kServer1));
  fs::remove_all(backing);
}

// A server that accepts the connection and never answers is a timeout, not a missing path.
TEST(CopyEdges, ASilentServerIsReportedAsATimeout) {
  testrelay::TcpRelay silent(kSilent, "");
  if (!silent.ok()) GTEST_SKIP() << "cannot listen on " << kSilent << ":445 (needs root)";
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "ConnectTimeout", "2", "vidiv.ini"));
  // The timeout goes with the test, whatever stops it: the process's later tests keep the default.
  struct TimeoutEnd {
    ~TimeoutEnd() { plat::WritePrivateProfileString("Network", "ConnectTimeout", nullptr, "vidiv.ini"); }
  } timeoutEnd;
  const Demo d = MakeDemo("silent", {"S1=" + Unc(kSilent), "S2=" + Unc(kServer1)});
  UnattendedRun run;
  run.Start(d);
  run.Wait();
  EXPECT_EQ(run.code, 3) << run.said;
  EXPECT_NE(run.said.find("S1"), std::string::npos) << run.said;
  const std::string log = Utf8(d.log("S1"));
  EXPECT_NE(log.find(Utf8(plat::SystemMessageText(ERROR_TIMEOUT))), std::string::npos) << log;
  EXPECT_EQ(log.find(Utf8(plat::SystemMessageText(ERROR_BAD_NETPATH))), std::string::npos) << log;
  EXPECT_EQ(Utf8(plat::SystemMessageText(ERROR_TIMEOUT)), "サーバーが時間内に応答しなかったため、この操作は終了しました。");
  fs::remove_all(BackingDir(kServer1) + "/" + d.targetDir);
}

}  // namespace
