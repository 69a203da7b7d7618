#pragma once
// Widths of a report list's columns that cut neither their title nor a usual value.
#include <wx/string.h>

class wxListCtrl;

namespace plat::gui {
// width, widened to hold title and sample (plus an icon of iconWidth pixels before the value) in
// the list's font with the list's cell margins.
int ColumnWidth(const wxListCtrl* list, int width, const wxString& title, const wxString& sample = wxString(),
                int iconWidth = 0);
// Widens column to its longest value when that is wider than the column now.
void WidenToValues(wxListCtrl* list, int column);
}  // namespace plat::gui
