#pragma once
// A list that has the keyboard focus shows a current row (the focus mark), so that the arrows,
// Home and Return act on its rows at once: the first selected row, else the first.
class wxListCtrl;

namespace plat::gui {
// Marks the current row unless the list has one, no rows or no room for one row (the toolkit's
// next key would then fail).
void MarkCurrentRow(wxListCtrl& list);
// From now on the list marks its current row whenever it takes the focus.
void MarkCurrentRowOnFocus(wxListCtrl& list);
// From now on an arrow, Home, End or page key that leaves no row selected (Up on the first row,
// the current row unselected) selects the current row, as the key would have selected the row
// it moved to.
void SelectCurrentRowOnKeys(wxListCtrl& list);
}  // namespace plat::gui
