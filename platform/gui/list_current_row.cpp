/*
 * Gives a wxListCtrl a focused row and keeps arrow keys selecting. MarkCurrentRow puts the focused
 * state on the first selected row or on row 0. The key handler runs through CallAfter, once the
 * list has moved its focus, and selects the focused row when the key left nothing selected.
 */
#include "platform/gui/list_current_row.h"

#include <wx/listctrl.h>

namespace plat::gui {

void MarkCurrentRow(wxListCtrl& list) {
  if (list.GetItemCount() == 0 || list.GetCountPerPage() <= 0 ||
      list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) >= 0)
    return;
  const long selected = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  list.SetItemState(selected >= 0 ? selected : 0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}

void MarkCurrentRowOnFocus(wxListCtrl& list) {
  list.Bind(wxEVT_SET_FOCUS, [&list](wxFocusEvent& e) {
    e.Skip();  // the list's own window marks itself focused only when this goes on
    MarkCurrentRow(list);
  });
}

void SelectCurrentRowOnKeys(wxListCtrl& list) {
  list.Bind(wxEVT_KEY_DOWN, [&list](wxKeyEvent& e) {
    e.Skip();
    switch (e.GetKeyCode()) {
      case WXK_UP: case WXK_DOWN: case WXK_HOME: case WXK_END: case WXK_PAGEUP: case WXK_PAGEDOWN: break;
      default: return;
    }
    if (e.HasAnyModifiers()) return;
    // After the list has moved its current row.
    list.CallAfter([&list] {
      // A selection the key made itself is left as it is.
      if (list.GetSelectedItemCount() > 0) return;
      const long current = list.GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
      if (current >= 0) list.SetItemState(current, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    });
  });
}

}  // namespace plat::gui
