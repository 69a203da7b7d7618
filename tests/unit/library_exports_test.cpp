/*
 * Runs built programs and tools through a shell and checks what they print and return. Capture
 * reads a command's whole standard output through popen and reports its exit status. The tests use
 * it to list the dynamic symbols of libMenvik2.so with nm, to run the ostrel2 launcher without a
 * display and check its exit code 255 and messages, and to install the build into a fresh folder
 * and compile a small C99 program against the installed header.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <stdlib.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {
// Runs a shell command line built from fixed text and the build folder; its output and status.
std::string Capture(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  // If the pipe cannot be opened the output is empty and exitCode keeps whatever the caller set.
  if (pipe == nullptr) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
  const int status = pclose(pipe);
  // A command ended by a signal reports -1 instead of a status.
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
  // Each line of nm output is read as address, type and name.
  while (lines >> address >> type >> name) {
    // Markers every shared object carries.
    if (name == "__bss_start" || name == "_edata" || name == "_end" || name == "_init" || name == "_fini") continue;
    names.insert(name);
  }
  // Compared as sets, so the order of the nm output does not matter, and any extra or missing
  // symbol fails the test.
  EXPECT_EQ(names, (std::set<std::string>{"ConsoleCreateWnd", "ConsoleDestroyWnd", "ConsoleMoveWnd",
                                          "ConsoleOpenDefaultDocument", "ConsoleOpenDocument", "CopyConsoleDlg",
                                          "CopyConsoleDlgWithCmdLine", "CopyConsoleDlgWithServerProfile"}));
}

TEST(LibraryExports, WithoutADisplayTheConsoleSaysWhyAndTheLauncherExitsWith255) {
  int rc = 0;
  // The redirections send stderr into the pipe and stdout to /dev/null, so err holds only the
  // error text.
  const std::string err = Capture("env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(VARNEL_BIN_DIR) +
                                      "/ostrel2' -p task.vrj -a -e 2>&1 >/dev/null",
                                  &rc);
  EXPECT_EQ(rc, 255);
  EXPECT_NE(err.find("display"), std::string::npos) << err;
}

// Only a used value the console cannot hold stops the launcher, and the message names its option.
TEST(LibraryExports, TheLauncherRefusesOnlyUsedValuesCodePage932CannotHold) {
  const std::string launcher = "env -u DISPLAY -u WAYLAND_DISPLAY '" + std::string(VARNEL_BIN_DIR) + "/ostrel2'";
  int rc = 0;
  // A bad value for -e, which the console ignores, must not stop the launcher: there is no code
  // page 932 message, and the run reaches the display check.
  std::string err = Capture(launcher + " -e 'caf\xC3\xA9' 2>&1 >/dev/null", &rc);
  EXPECT_EQ(err.find("code page 932"), std::string::npos) << err;
  EXPECT_NE(err.find("display"), std::string::npos) << "went on to the console: " << err;
  err = Capture(launcher + " -p '/srv/caf\xF0\x9F\x98\x80.vrj' -a 2>&1 >/dev/null", &rc);
  EXPECT_EQ(rc, 255);
  // The message must name the option that carries the value.
  EXPECT_NE(err.find("option -p"), std::string::npos) << err;
}

// The public header installs with the library and declares the exports in plain C.
TEST(LibraryExports, ThePublicHeaderInstallsWithTheLibraryAndIsC) {
  char tmpl[] = "/tmp/varnel-install-XXXXXX";
  // mkdtemp replaces the X characters of tmpl in place, which is why tmpl is a writable array.
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string prefix = tmpl;
  int rc = 0;
  std::string out = Capture("cmake --install '" + std::string(VARNEL_BIN_DIR) + "/..' --prefix '" + prefix + "' 2>&1", &rc);
  ASSERT_EQ(rc, 0) << out;
  // Lists the installed header, library and launcher by their relative paths, so the checks below
  // see where each one was placed under the prefix.
  out = Capture("cd '" + prefix + "' && find . -name menvik2.h -o -name libMenvik2.so -o -name ostrel2 | sort", &rc);
  EXPECT_NE(out.find("/include/menvik2.h"), std::string::npos) << out;
  EXPECT_NE(out.find("/varnel/libMenvik2.so"), std::string::npos) << out;
  EXPECT_NE(out.find("/varnel/ostrel2"), std::string::npos) << out;

  // The host program uses only the header's names and calls; -fsyntax-only checks that it compiles
  // as C99 with warnings as errors, without linking.
  const std::string host = prefix + "/host.c";
  FILE* f = std::fopen(host.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("#include <menvik2.h>\n"
             "int main(void) {\n"
             "  MENVIK_CopyConsoleDlgWithCmdLine run = CopyConsoleDlgWithCmdLine;\n"
             "  MENVIK_RECT r = {0, 0, 640, 480};\n"
             "  MENVIK_VIEW view = ConsoleCreateWnd((MENVIK_HWND)0);\n"
             "  ConsoleMoveWnd(view, &r);\n"
             "  return run((MENVIK_HWND)0, \"-a\") == MENVIK_IDCANCEL ? ConsoleDestroyWnd(view) : 1;\n"
             "}\n",
             f);
  std::fclose(f);
  out = Capture("cc -std=c99 -Wall -Werror -fsyntax-only -I'" + prefix + "/include' '" + host + "' 2>&1", &rc);
  EXPECT_EQ(rc, 0) << out;
  // Removes the install folder; the result is ignored.
  Capture("rm -rf '" + prefix + "'", nullptr);
}
