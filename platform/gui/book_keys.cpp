/*
 * Turns a key event into a tab pane's page step. Tab with exactly Ctrl or Ctrl+Shift, and PageDown
 * or PageUp on either keypad with exactly Ctrl, step the page; anything else yields 0.
 */
#include "platform/gui/book_keys.h"

#include <wx/event.h>

namespace plat::gui {

int PageStepOfKey(const wxKeyEvent& e) {
  const int key = e.GetKeyCode();
  const int modifiers = e.GetModifiers();
  if (key == WXK_TAB && (modifiers == wxMOD_CONTROL || modifiers == (wxMOD_CONTROL | wxMOD_SHIFT)))
    return modifiers == wxMOD_CONTROL ? 1 : -1;
  if (modifiers != wxMOD_CONTROL) return 0;
  if (key == WXK_PAGEDOWN || key == WXK_NUMPAD_PAGEDOWN) return 1;
  if (key == WXK_PAGEUP || key == WXK_NUMPAD_PAGEUP) return -1;
  return 0;
}

}  // namespace plat::gui
