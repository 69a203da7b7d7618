#pragma once
// The end of the process when its connection to the X server is lost (the server ended, as at a
// shut-down, or its virtual display was killed). GTK would end the process silently with 1;
// while a DisplayLossScope lives, its onLost runs first on the user-interface thread (no window
// may be touched then) and its value is the exit code. The scope's end puts back the handler
// that was there before it (an earlier scope's, or the host's own Xlib handler), so a host that
// outlives the view that made the scope never calls into what the view has deleted.
#include <functional>

namespace plat::gui {

class DisplayLossScope {
 public:
  // Installed once the display is open.
  explicit DisplayLossScope(std::function<int()> onLost);
  ~DisplayLossScope();
  DisplayLossScope(const DisplayLossScope&) = delete;
  DisplayLossScope& operator=(const DisplayLossScope&) = delete;

 private:
  std::function<int()> previous_;
  void* previousXHandler_;  // the Xlib handler before this scope: the host's, or this file's for a nested one
};

}  // namespace plat::gui
