// The launcher: loads the console library from its own folder, hands it the command line and
// returns the console's result as the exit code.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "console/menvik2.h"
#include "launcher/command_line.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/ui_locale.h"
#include "platform/system_messages.h"

namespace {
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Shows the system's text for code in a box captioned caption; on the terminal when there is no
// display. Code 0 or a code without text shows nothing.
void ShowSystemError(DWORD code, const std::string& caption, const std::string& detail) {
  if (code == 0) return;
  std::string text = plat::SystemMessageText(code);
  if (text.empty()) return;
  std::fprintf(stderr, "%s: %s (%s)\n", caption.c_str(), plat::cp932::ToUtf8Lossy(text).c_str(), detail.c_str());
  if (!HasDisplay()) return;
  wxApp::SetInstance(new wxApp);
  int argc = 1;
  char name[] = "ostrel2";
  char* argv[] = {name, nullptr};
  if (!wxEntryStart(argc, argv)) return;
  wxTheApp->CallOnInit();
  plat::gui::UseJapaneseUi();
  plat::gui::MessageBox(nullptr, text, caption, MB_OK | MB_ICONERROR);
  wxEntryCleanup();
}

std::string OwnFolder(const char* argv0) {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string path = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string(argv0);
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string badArg, badOption;
  auto line = launcher::BuildCommandLine(args, &badArg, &badOption);
  if (!line) {
    // The task file is named; a password (-h) never is.
    if (badOption == "-h")
      std::fprintf(stderr, "ostrel2: the value of option -h holds a character that code page 932 cannot represent\n");
    else
      std::fprintf(stderr, "ostrel2: the value \"%s\" of option %s holds a character that code page 932 cannot represent\n",
                   badArg.c_str(), badOption.c_str());
    return -1;
  }

  // The library is loaded from the program's own folder and stays loaded until the process
  // ends: unloading the toolkit from a running process is unsafe.
  const std::string library = OwnFolder(argv[0]) + "/libMenvik2.so";
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    ShowSystemError(ERROR_MOD_NOT_FOUND, "libMenvik2.so", dlerror());
    return -1;
  }
  auto fn = reinterpret_cast<MENVIK_CopyConsoleDlgWithCmdLine>(dlsym(module, "CopyConsoleDlgWithCmdLine"));
  if (!fn) {
    ShowSystemError(ERROR_PROC_NOT_FOUND, "CopyConsoleDlgWithCmdLine", dlerror());
    return -1;
  }
  return fn(nullptr, line->c_str());
}
