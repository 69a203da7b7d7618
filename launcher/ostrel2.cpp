// The launcher: loads the console library from its own folder, hands it the command line and
// returns the console's result as the exit code.
//
// It links no window library: the dynamic loader then has next to nothing to do before main, where
// the stop signals are blocked at once. A signal that comes while the console library loads waits,
// pending, until the console's handler is in place and unblocks it (console/stop_signals), so that
// even the first millisecond ends as a stop: exit 3 with the run log.
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/menvik2.h"
#include "launcher/command_line.h"
#include "platform/cp932.h"
#include "platform/system_messages.h"

namespace {
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

void SetStopSignalsBlocked(bool blocked) {
  sigset_t set;
  sigemptyset(&set);
  for (const int signo : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signo);
  sigprocmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// An error box with the caption, through GTK's C interface loaded for it alone (never unloaded:
// unloading the toolkit from a running process is unsafe). False when it cannot be shown.
bool ShowErrorBox(const std::string& textUtf8, const std::string& captionUtf8) {
  void* gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_LOCAL);
  if (!gtk) return false;
  using InitCheck = int (*)(int*, char***);
  using NewMessageDialog = void* (*)(void*, int, int, int, const char*, ...);
  using SetTitle = void (*)(void*, const char*);
  using Run = int (*)(void*);
  using Destroy = void (*)(void*);
  auto initCheck = reinterpret_cast<InitCheck>(dlsym(gtk, "gtk_init_check"));
  auto newDialog = reinterpret_cast<NewMessageDialog>(dlsym(gtk, "gtk_message_dialog_new"));
  auto setTitle = reinterpret_cast<SetTitle>(dlsym(gtk, "gtk_window_set_title"));
  auto run = reinterpret_cast<Run>(dlsym(gtk, "gtk_dialog_run"));
  auto destroy = reinterpret_cast<Destroy>(dlsym(gtk, "gtk_widget_destroy"));
  if (!initCheck || !newDialog || !setTitle || !run || !destroy || !initCheck(nullptr, nullptr)) return false;
  constexpr int kModal = 1, kErrorIcon = 3, kOkButton = 1;  // GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK
  void* dialog = newDialog(nullptr, kModal, kErrorIcon, kOkButton, "%s", textUtf8.c_str());
  if (!dialog) return false;
  setTitle(dialog, captionUtf8.c_str());
  run(dialog);
  destroy(dialog);
  return true;
}

// Shows the system's text for code in a box captioned caption; on the terminal too. Code 0 or a
// code without text shows nothing.
void ShowSystemError(DWORD code, const std::string& caption, const std::string& detail) {
  if (code == 0) return;
  std::string text = plat::SystemMessageText(code);
  if (text.empty()) return;
  const std::string textUtf8 = plat::cp932::ToUtf8Lossy(text);
  std::fprintf(stderr, "%s: %s (%s)\n", caption.c_str(), textUtf8.c_str(), detail.c_str());
  if (HasDisplay()) ShowErrorBox(textUtf8, caption);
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
  // Held (blocked, not lost) until the console's handler takes them; threads and children the
  // console starts get them unblocked.
  SetStopSignalsBlocked(true);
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
    SetStopSignalsBlocked(false);  // no console takes them: a signal ends the launcher as usual
    ShowSystemError(ERROR_MOD_NOT_FOUND, "libMenvik2.so", dlerror());
    return -1;
  }
  auto fn = reinterpret_cast<MENVIK_CopyConsoleDlgWithCmdLine>(dlsym(module, "CopyConsoleDlgWithCmdLine"));
  if (!fn) {
    SetStopSignalsBlocked(false);
    ShowSystemError(ERROR_PROC_NOT_FOUND, "CopyConsoleDlgWithCmdLine", dlerror());
    return -1;
  }
  return fn(nullptr, line->c_str());
}
