#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace {
// Runs the launcher copied into dir, without a display, and returns its exit code.
int RunLauncherIn(const std::string& dir) {
  fs::copy_file(std::string(VARNEL_BIN_DIR) + "/ostrel2", dir + "/ostrel2", fs::copy_options::overwrite_existing);
  pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    freopen("/dev/null", "w", stderr);
    std::string exe = dir + "/ostrel2";
    execl(exe.c_str(), exe.c_str(), "-p", "x.vrj", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

TEST(LauncherExit, MissingLibraryGives255) {
  std::string dir = testenv::MakeTempDir("launcher");
  EXPECT_EQ(RunLauncherIn(dir), 255);
}

TEST(LauncherExit, LibraryWithoutTheExportGives255) {
  std::string dir = testenv::MakeTempDir("launcher");
  // Any shared library without the export stands in for a wrong console library.
  fs::copy_file(std::string(VARNEL_BIN_DIR) + "/libVrnTrans.so", dir + "/libMenvik2.so");
  EXPECT_EQ(RunLauncherIn(dir), 255);
}

// A value code page 932 cannot hold is refused before the library is loaded; the message names
// the option, and for the password never shows the value.
TEST(LauncherExit, RefusedPasswordIsNotShown) {
  const std::string err = testenv::MakeTempDir("launcher") + "/stderr";
  const std::string password = "p\xC3\xA4ss\xF0\x9F\x98\x80word";
  pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(err.c_str(), "w", stderr)) _exit(126);
    const std::string exe = std::string(VARNEL_BIN_DIR) + "/ostrel2";
    execl(exe.c_str(), exe.c_str(), "-a", "-h", password.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 255);
  const std::string text = testenv::ReadFileBytes(err);
  EXPECT_NE(text.find("-h"), std::string::npos) << text;
  EXPECT_EQ(text.find("p\xC3\xA4ss"), std::string::npos) << text;
}
