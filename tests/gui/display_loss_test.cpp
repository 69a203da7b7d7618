// Who answers a lost display: the innermost live scope, and once every scope of the console has
// ended, the handler the host had before it (the console's objects may be gone by then). Each
// case runs in a child process with a display connection of its own that it then cuts.
#include "platform/gui/display_loss.h"

#include <gtest/gtest.h>
// After gtest: Xlib defines Bool, which gtest names too.
#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr int kHostCode = 7;

// The exit code of a child that installs the host's handler, makes the scopes the case asks for
// and cuts its display connection.
int LoseDisplayWith(int scopesAlive, int scopesEnded) {
  const pid_t pid = fork();
  if (pid == 0) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) _exit(99);
    XSetIOErrorHandler([](Display*) -> int { _exit(kHostCode); });
    std::vector<std::unique_ptr<plat::gui::DisplayLossScope>> scopes;
    for (int i = 0; i < scopesAlive + scopesEnded; ++i)
      scopes.push_back(std::make_unique<plat::gui::DisplayLossScope>([i] { return 10 + i; }));
    for (int i = 0; i < scopesEnded; ++i) scopes.pop_back();
    shutdown(ConnectionNumber(display), SHUT_RDWR);
    XSync(display, False);
    _exit(98);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(DisplayLossScope, TheInnermostLiveScopeElseTheHostAnswers) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  const struct {
    const char* what;
    int alive, ended, code;
  } cases[] = {
      {"one scope", 1, 0, 10},
      {"an inner scope ended", 1, 1, 10},
      {"two live scopes", 2, 0, 11},
      {"every scope ended", 0, 2, kHostCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LoseDisplayWith(c.alive, c.ended), c.code);
  }
}

}  // namespace
