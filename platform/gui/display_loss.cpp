/*
 * Routes Xlib's I/O error, raised when the X connection is lost, to the callback of the innermost
 * live DisplayLossScope. Each scope swaps its callback into g_onLost and OnIoError into Xlib,
 * remembering both previous values, and its destructor puts them back.
 */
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
    // Copied under the lock so the callback runs without holding it; with no callback the exit
    // code is 1.
    onLost = g_onLost;
  }
  const int code = onLost ? onLost() : 1;
  std::fflush(stderr);
  _exit(code);
}

}  // namespace

DisplayLossScope::DisplayLossScope(std::function<int()> onLost) {
  std::lock_guard<std::mutex> lock(g_lock);
  previous_ = std::exchange(g_onLost, std::move(onLost));
  previousXHandler_ = reinterpret_cast<void*>(XSetIOErrorHandler(OnIoError));
}

DisplayLossScope::~DisplayLossScope() {
  std::lock_guard<std::mutex> lock(g_lock);
  g_onLost = std::move(previous_);
  XSetIOErrorHandler(reinterpret_cast<XIOErrorHandler>(previousXHandler_));
}

}  // namespace plat::gui
