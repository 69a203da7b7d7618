#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {
// Runs a shell command line built from fixed text and the build folder; its output and status.
std::string Capture(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}
}  // namespace

TEST(LibraryExports, OnlyTheEightExportsAreVisible) {
  int rc = 0;
  const std::string out =
      Capture("nm -D --defined-only '" + std::string(VARNEL_BIN_DIR) + "/libMenvik2.so' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  std::set<std::string> names;
  std::istringstream lines(out);
  std::string address, type, name;
  while (lines >> address >> type >> name) {
    // Markers every shared object carries.
    if (name == "__bss_start" || name == "_edata" || name == "_end" || name == "_init" || name == "_fini") continue;
    names.insert(name);
  }
  EXPECT_EQ(names, (std::set<std::string>{"ConsoleCreateWnd", "ConsoleDestroyWnd", "ConsoleMoveWnd",
                                          "ConsoleOpenDefaultDocument", "ConsoleOpenDocument", "CopyConsoleDlg",
                                          "CopyConsoleDlgWithCmdLine", "CopyConsoleDlgWithServerProfile"}));
}

TEST(LibraryExports, WithoutADisplayTheConsoleSaysWhyAndTheLauncherExitsWith255) {
  int rc = 0;
  const std::string err = Capture("env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(VARNEL_BIN_DIR) +
                                      "/ostrel2' -p task.vrj -a -e 2>&1 >/dev/null",
                                  &rc);
  EXPECT_EQ(rc, 255);
  EXPECT_NE(err.find("display"), std::string::npos) << err;
}
