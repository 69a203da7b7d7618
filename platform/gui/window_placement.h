#pragma once
// Windows open wholly on the screen: inside the visible area (without panels) of the display
// that shows their owner, as near as can be to where they were put.
#include <wx/gdicmn.h>

class wxTopLevelWindow;

namespace plat::gui {
// The visible area of the display that shows the middle of rect, else of the primary display.
wxRect WorkAreaFor(const wxRect& rect);
// rect moved (and shrunk where it is larger) to lie inside area; rect itself when area is empty.
wxRect KeepInside(const wxRect& rect, const wxRect& area);
// Where a window of the size goes beside owner: on its right where the area has room, else on its
// left, else against the side with more room (over owner); its top at owner's, all inside area.
wxRect BesideOwner(const wxSize& size, const wxRect& owner, const wxRect& area);
// Moves a top-level window (its frame included) inside the visible area of its owner's display
// (its own when it has no owner).
void KeepOnScreen(wxTopLevelWindow* window);
// Centres a top-level window over its parent's top-level window (on the screen when there is no
// shown one), at the window's present size.
void CentreOverOwner(wxTopLevelWindow* window);
// A window whose parent is not shown (a page not shown yet, or hidden) is centred over the
// parent's top-level window, where the window was centred on a place that shows nothing.
void CentreOverShownOwner(wxTopLevelWindow* window);
// From now on every modal dialog is centred over its shown owner and kept on the screen as it opens and when it grows while open.
void KeepDialogsOnScreen();
}  // namespace plat::gui
