#pragma once
// The keys that change a pane of tabs' page: Ctrl+PageDown and Ctrl+Tab the next page,
// Ctrl+PageUp and Ctrl+Shift+Tab the one before.
class wxKeyEvent;

namespace plat::gui {
// 1 for the next page, -1 for the one before, 0 for a key that changes none.
int PageStepOfKey(const wxKeyEvent& e);
}  // namespace plat::gui
