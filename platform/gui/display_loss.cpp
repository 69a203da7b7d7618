#include "platform/gui/display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <utility>

namespace plat::gui {
namespace {

std::mutex g_lock;
std::function<int()> g_onLost;

// Xlib ends the process when this returns, so it never does.
int OnIoError(Display*) {
  std::function<int()> onLost;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    onLost = g_onLost;
  }
  const int code = onLost ? onLost() : 1;
  std::fflush(stderr);
  _exit(code);
}

}  // namespace

void EndOnDisplayLoss(std::function<int()> onLost) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_onLost = std::move(onLost);
  XSetIOErrorHandler(OnIoError);
}

}  // namespace plat::gui
