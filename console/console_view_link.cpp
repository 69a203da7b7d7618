// The library's console view.
#include "console/copy_console_wnd.h"
#include "console/frame_view.h"

// Each call builds a new console window for the context; the caller owns it.
std::unique_ptr<IFrameView> CreateConsoleView(const CProfileContext& context) {
  return std::make_unique<CCopyConsoleWnd>(context);
}
