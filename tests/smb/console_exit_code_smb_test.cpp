// The console's result of an unattended run ("ostrel2 -p task -a -e"), which a scheduled task
// reports: 2 when every stage ended and everything is done, 3 when anything failed (a server
// that could not be reached, a file that could not be copied, a task file or profile that could
// not be read, a log that could not be saved), each failure named on the standard error.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/private_profile.h"
#include "platform/settings_paths.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/demo_task.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {
using namespace sambatest;
using testenv::ProgramIo;
using testenv::RunProgram;

using testenv::Bin;

// Runs the task unattended; the exit code, and what the run said on its standard error.
int RunUnattended(const std::string& task, std::string& said) {
  const std::string errors = testenv::MakeTempDir("exit-code-err") + "/stderr.txt";
  std::vector<std::string> args = {"sh", "-c", "exec \"$@\" 2>" + errors, "sh"};
  const std::vector<std::string> launcher = testenv::LauncherArgs(task, {"-a", "-e", "-h"});
  args.insert(args.end(), launcher.begin(), launcher.end());
  const int code = RunProgram(args);
  said = testenv::ReadFileBytes(errors);
  return code;
}

void SetLogFolder(const Demo& d, const std::string& folder) {
  plat::IniFile ini;
  ASSERT_TRUE(ini.Load(d.transfer()));
  ASSERT_TRUE(transfer_profile::WriteLog(ini, {folder, 1, 1, 1, 1, 1}));
  ASSERT_TRUE(ini.Save(d.transfer()));
}

struct ExitCase {
  const char* name;
  bool unreachableServer;                     // a third server where nothing answers
  std::function<void(const Demo&)> prepare;  // spoils one thing of the demo
  int code;
  std::string said;  // a text the standard error must hold (after {folder} is replaced)
};

TEST(ConsoleExitCode, EveryFailureOfAnUnattendedRunEndsWith3) {
  const std::string unreachable = "S3=" + Unc(kUnreachable);
  const ExitCase cases[] = {
      {"clean", false, [](const Demo&) {}, 2, ""},
      {"a server that cannot be reached", true, [](const Demo&) {}, 3, "S3"},
      {"a file that fails (a second name differing only in case)", false,
       [](const Demo& d) { testenv::WriteFileBytes(d.folder + "/source/README.txt", "other\r\n"); }, 3, "S1"},
      {"a missing transfer profile", false, [](const Demo& d) { fs::remove(d.transfer()); }, 3,
       "{folder}/profiles/transfer.ini"},
      {"a transfer profile that is a named pipe", false,
       [](const Demo& d) {
         fs::remove(d.transfer());
         ASSERT_EQ(::mkfifo(d.transfer().c_str(), 0600), 0);
       },
       3, "{folder}/profiles/transfer.ini を読み込めません: [222] 通常のファイルではありません。"},
      {"a damaged transfer profile (NUL bytes)", false,
       [](const Demo& d) {
         testenv::WriteFileBytes(d.transfer(), testenv::ReadFileBytes(d.transfer()) + std::string("\0\x01", 2));
       },
       3, "{folder}/profiles/transfer.ini"},
      {"a server list of random bytes with NUL", false,
       [](const Demo& d) { testenv::WriteFileBytes(d.folder + "/profiles/servers.txt", std::string("\x01\x00\xff\x7f", 4)); },
       3, ""},
      {"a missing task file", false, [](const Demo& d) { fs::remove(d.task()); }, 3, "{folder}/demo.vrj"},
      {"a task file that is a folder", false,
       [](const Demo& d) {
         fs::remove(d.task());
         fs::create_directory(d.task());
       },
       3, "{folder}/demo.vrj を読み込めません: [222] 通常のファイルではありません。"},
      {"a task file larger than any profile", false,
       [](const Demo& d) { fs::resize_file(d.task(), 65ull * 1024 * 1024); }, 3, "{folder}/demo.vrj"},
      {"a log folder that cannot be written", false,
       [](const Demo& d) { SetLogFolder(d, d.folder + "/source/readme.txt/logs"); }, 3, "readme.txt/logs"},
      {"a file where the log folder should be", false,
       [](const Demo& d) { SetLogFolder(d, d.folder + "/source/readme.txt"); }, 3,
       "ログ フォルダー {folder}/source/readme.txt を使用できません: フォルダーではなくファイルです。"},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> servers = {"S1=" + Unc(kServer1), "S2=" + Unc(kServer2)};
    if (c.unreachableServer) servers.push_back(unreachable);
    const Demo d = MakeDemo("exit_code", servers);
    c.prepare(d);
    std::string said;
    EXPECT_EQ(RunUnattended(d.task(), said), c.code) << said;
    std::string expected = c.said;
    if (const auto at = expected.find("{folder}"); at != std::string::npos) expected.replace(at, 8, d.folder);
    if (c.code == 2) EXPECT_EQ(said.find("ostrel2:"), std::string::npos) << said;
    else EXPECT_NE(said.find("ostrel2: "), std::string::npos) << said;
    EXPECT_NE(said.find(expected), std::string::npos) << said;
    // A log folder that cannot be used is named once, not again for each log.
    if (c.said.find("log") != std::string::npos || c.said.starts_with("ログ")) {
      EXPECT_EQ(said.find("ostrel2: "), said.rfind("ostrel2: ")) << said;
    }
    for (const char* server : {kServer1, kServer2}) fs::remove_all(BackingDir(server) + "/" + d.targetDir);
  }
}

// A task file named without a folder is looked for in the settings folder; when it is not there,
// the message names where it was looked for.
TEST(ConsoleExitCode, ABareTaskFileNameThatIsNotThereNamesTheFolderLookedIn) {
  const std::string name = "varnel-missing-" + std::to_string(getpid()) + ".vrj";
  std::string said;
  EXPECT_EQ(RunUnattended(name, said), 3) << said;
  EXPECT_NE(said.find(plat::SettingsDir() + "/" + name + " を読み込めません"), std::string::npos) << said;
}

}  // namespace
