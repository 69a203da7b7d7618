// The unattended console run end to end: the launcher started with a console task file, "-a"
// and "-e" sends a folder to both test Samba servers, writes each server's log and the run log,
// and closes by itself with the dialog result 2.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/private_profile.h"
#include "platform/share_connections.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/demo_run_checks.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
using namespace sambatest;

// Runs a program from an argument list with input on its standard input; its exit code
// (-1 when it did not exit normally).
int RunProgram(std::vector<std::string> args, const std::string& input = "", const std::string& outFile = "") {
  int in[2];
  if (pipe(in) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  if (!outFile.empty()) posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  if (rc != 0) {
    close(in[1]);
    return -1;
  }
  if (!input.empty()) (void)!write(in[1], input.data(), input.size());
  close(in[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Bin(const char* name) { return std::string(VARNEL_BIN_DIR) + "/" + name; }

class ConsoleRunTest : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(ConsoleRunTest, UnattendedRunSendsToBothServersWritesTheLogsAndEndsWith2) {
  static int runs = 0;
  const std::string targetDir = "console_run_" + std::to_string(getpid()) + "_" + std::to_string(++runs);
  const std::string target = "\\" + targetDir;
  const std::string demo = testenv::MakeTempDir("console-run");

  const std::string taskOut = demo + "/task-path.txt";
  ASSERT_EQ(RunProgram({Bin("varnel-demo-files"), "--target=" + target, demo, kUser, "S1=" + Unc(kServer1),
                        "S2=" + Unc(kServer2)},
                       std::string(kPassword) + "\n", taskOut),
            0);
  const std::string task = demo + "/demo.vrj";
  ASSERT_TRUE(fs::exists(task));

  // Under a display of its own when the test has none; a console that hangs is ended.
  std::vector<std::string> args;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') args = {"xvfb-run", "-a"};
  args.insert(args.end(), {"timeout", "-k", "5", "180", Bin("ostrel2"), "-p", task});
  for (const std::string& a : GetParam()) args.push_back(a);
  EXPECT_EQ(RunProgram(args), 2);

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
                       std::string(kPassword) + "\n"),
            0);
  const std::string profile = demo + "/profiles/transfer.ini";
  auto setLogFolder = [&](const std::string& folder) {
    plat::IniFile ini;
    ASSERT_TRUE(ini.Load(profile));
    ASSERT_TRUE(transfer_profile::WriteLog(ini, {folder, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(ini.Save(profile));
  };
  std::vector<std::string> base;
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') base = {"xvfb-run", "-a"};
  base.insert(base.end(), {"timeout", "-k", "5", "180", Bin("ostrel2"), "-p", demo + "/demo.vrj", "-a", "-e"});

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
  EXPECT_NE(said.find("S1.log"), std::string::npos) << said;
  EXPECT_NE(said.find(plat::cp932::ToUtf8Lossy(Unc(kServer1, "no-such-share"))), std::string::npos) << said;
  for (const char* server : {kServer1, kServer2}) fs::remove_all(BackingDir(server) + "/" + targetDir);
}

}  // namespace
