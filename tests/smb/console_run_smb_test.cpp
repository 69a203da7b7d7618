// The unattended console run end to end: the launcher started with a console task file, "-a"
// and "-e" sends a folder to both test Samba servers, writes each server's log and the run log,
// and closes by itself with the dialog result 2.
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
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {
using namespace sambatest;

using testenv::ProgramIo;
using testenv::RunProgram;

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
                       ProgramIo::Input(std::string(kPassword) + "\n").ToFile(taskOut)),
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
                       ProgramIo::Input(std::string(kPassword) + "\n")),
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
