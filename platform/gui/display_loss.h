#pragma once
// The end of the process when its connection to the X server is lost (the server ended, as at a
// shut-down, or its virtual display was killed). GTK would end the process silently with 1;
// with this, onLost runs first on the user-interface thread (no window may be touched then: it
// tells why on standard error) and its value is the exit code. Installed once the display is
// open; a later call replaces onLost.
#include <functional>

namespace plat::gui {

void EndOnDisplayLoss(std::function<int()> onLost);

}  // namespace plat::gui
