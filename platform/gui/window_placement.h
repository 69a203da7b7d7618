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
// Moves a top-level window (its frame included) inside the visible area of its owner's display
// (its own when it has no owner).
void KeepOnScreen(wxTopLevelWindow* window);
// From now on every modal dialog is kept on the screen as it opens and when it grows while open.
void KeepDialogsOnScreen();
}  // namespace plat::gui
