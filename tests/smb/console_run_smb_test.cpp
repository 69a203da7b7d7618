// The unattended console run end to end: the launcher started with a console task file, "-a"
// and "-e" sends a folder to both test Samba servers, writes each server's log and the run log,
// and closes by itself with the dialog result 2; a console killed in the middle of a copy
// leaves neither a temporary file on the share nor an agent.
#include <signal.h>
// glibc 2.36 declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/private_profile.h"
#include "platform/share_connections.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/agent_processes.h"
#include "tests/support/demo_run_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {
using namespace sambatest;

using testenv::ProgramIo;
using testenv::RunProgram;

using testenv::Bin;

class ConsoleRunTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ConsoleRunTest, UnattendedRunSendsToBothServersWritesTheLogsAndEndsWith2) {
  static int runs = 0;
  const std::string targetDir = "console_run_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  const std::string target = "\\" + targetDir;
  const std::string demo = testenv::MakeTempDir("console-run");

  const std::string taskOut = demo + "/task-path.txt";
  ASSERT_EQ(RunProgram({Bin("varnel-demo-files"), "--target=" + target, demo, kUser, "S1=" + Unc(kServer1),
                        "S2=" + Unc(kServer2)},
                       ProgramIo::Input(std::string(kPassword) + "\n").ToFile(taskOut)),
            0);
  const std::string task = demo + "/demo.vrj";
  ASSERT_TRUE(fs::exists(task));

  EXPECT_EQ(RunProgram(testenv::LauncherArgs(task, GetParam())), 2);

  demorun::ExpectDemoDelivered(demo, targetDir);
}

INSTANTIATE_TEST_SUITE_P(Options, ConsoleRunTest,
                         ::testing::Values(std::vector<std::string>{"-a", "-e"},
                                           std::vector<std::string>{"-a", "-e", "-h"}),
                         [](const auto& info) { return info.index == 0 ? "Shown" : "StartedHidden"; });
// The transfer profile's log folder on a share: every server log and the run log are written
// there although the jobs have disconnected; a log folder that cannot be written is reported on
// the standard error and the run ends with 3, not as a success.
TEST(ConsoleRunLogsOnShare, LogsReachAShareFolderAndAFailedLogWriteIsReported) {
  static int runs = 0;
  const std::string targetDir = "console_logs_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  const std::string demo = testenv::MakeTempDir("console-logs");
  ASSERT_EQ(RunProgram({Bin("varnel-demo-files"), "--target=\\" + targetDir, demo, kUser, "S1=" + Unc(kServer1),
                        "S2=" + Unc(kServer2)},
                       ProgramIo::Input(std::string(kPassword) + "\n")),
            0);
  const std::string profile = demo + "/profiles/transfer.ini";
  auto setLogFolder = [&](const std::string& folder) {
    plat::IniFile ini;
    ASSERT_TRUE(ini.Load(profile));
    ASSERT_TRUE(transfer_profile::WriteLog(ini, {folder, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(ini.Save(profile));
  };
  const std::vector<std::string> base = testenv::LauncherArgs(demo + "/demo.vrj", {"-a", "-e"});

  // The log folder is made on the share as its account (the test's connection ends again).
  ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
  ASSERT_TRUE(plat::fs::CreateDirectory(Unc(kServer1) + "\\" + targetDir));
  ASSERT_TRUE(plat::fs::CreateDirectory(Unc(kServer1) + "\\" + targetDir + "\\logs"));
  ASSERT_EQ(plat::shares::CancelConnection(Unc(kServer1)), ERROR_SUCCESS);
  setLogFolder(Unc(kServer1) + "\\" + targetDir + "\\logs");
  EXPECT_EQ(RunProgram(base), 2);
  const std::string logs = BackingDir(kServer1) + "/" + targetDir + "/logs";
  EXPECT_NE(testenv::ReadFileBytes(logs + "/S1.log").find("TERMINATE"), std::string::npos);
  EXPECT_NE(testenv::ReadFileBytes(logs + "/S2.log").find("REPORT"), std::string::npos);
  EXPECT_EQ(demorun::CountRunLogs(logs), 1);

  setLogFolder(Unc(kServer1, "no-such-share") + "\\logs");
  const std::string errors = demo + "/stderr.txt";
  std::vector<std::string> withErrors = {"sh", "-c", "exec \"$@\" 2>" + errors, "sh"};
  withErrors.insert(withErrors.end(), base.begin(), base.end());
  EXPECT_EQ(RunProgram(withErrors), 3);
  const std::string said = testenv::ReadFileBytes(errors);
  // The folder is named once, not again for each log that could not go there.
  EXPECT_NE(said.find("ログ フォルダー " + plat::cp932::ToUtf8Lossy(Unc(kServer1, "no-such-share")) + "\\logs を使用できません"),
            std::string::npos)
      << said;
  EXPECT_EQ(said.find("ostrel2: "), said.rfind("ostrel2: ")) << said;
  for (const char* server : {kServer1, kServer2}) fs::remove_all(BackingDir(server) + "/" + targetDir);
}

// The console killed (SIGKILL) while its agent copies a large file to a live server: the agent
// stops the copy, removes its temporary file from the share and ends, and so does the launcher.
TEST(ConsoleKilled, ItsAgentsRemoveTheirTemporaryFilesAndEnd) {
  const std::string kRelay = LocalAddress(42);  // relays to kServer2 until frozen
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  const std::string targetDir = "console_killed_" + std::to_string(getpid());
  const std::string arrived = BackingDir(kServer2) + "/" + targetDir;
  const std::string demo = testenv::MakeTempDir("console-killed");
  ASSERT_EQ(RunProgram({Bin("varnel-demo-files"), "--target=\\" + targetDir, demo, kUser, "S1=" + Unc(kRelay)},
                       ProgramIo::Input(std::string(kPassword) + "\n")),
            0);
  testenv::WriteFileBytes(demo + "/source/big.bin", std::string(64u << 20, 'k'));
  const std::string task = demo + "/demo.vrj";
  const std::vector<std::string> args = testenv::LauncherArgs(task, {"-a", "-e"});

  // The relay freezes in the large file's data; the console and its agents are then killed
  // and the server answers again.
  constexpr std::uint64_t kFreezeAt = 8u << 20;
  relay.FreezeAfter(kFreezeAt);
  std::thread run([&] { RunProgram(args); });
  for (int i = 0; i < 1500 && relay.ClientBytes() < kFreezeAt; ++i) usleep(20000);
  const std::set<pid_t> consoles = agenttest::ProcessesOf(Bin("ostrel2"), task);
  std::vector<int> pidfds;  // the launcher and its agents
  for (pid_t console : consoles) {
    for (pid_t launcher : agenttest::ChildrenOf(console)) {
      pidfds.push_back(pidfd_open(launcher, 0));
      for (pid_t agent : agenttest::ChildrenOf(launcher)) pidfds.push_back(pidfd_open(agent, 0));
    }
    ::kill(console, SIGKILL);
  }
  relay.Thaw();
  run.join();

  EXPECT_GE(relay.ClientBytes(), kFreezeAt);
  EXPECT_EQ(consoles.size(), 1u);
  EXPECT_GE(pidfds.size(), 2u);  // the launcher and the copy's agent
  for (int pidfd : pidfds) {
    EXPECT_GE(pidfd, 0);
    EXPECT_TRUE(pidfd >= 0 && agenttest::Ends(pidfd, 10000));
    if (pidfd >= 0) ::close(pidfd);
  }
  std::vector<std::string> leftovers;
  if (fs::exists(arrived)) {
    for (const auto& e : fs::recursive_directory_iterator(arrived))
      if (e.path().extension() == ".tmp") leftovers.push_back(e.path().filename());
  }
  EXPECT_TRUE(leftovers.empty()) << ::testing::PrintToString(leftovers);
  EXPECT_FALSE(fs::exists(arrived + "/big.bin"));
  fs::remove_all(arrived);
}

}  // namespace
