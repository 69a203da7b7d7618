#pragma once
// Widths of a report list's columns that cut neither their title nor a usual value.
#include <utility>
#include <vector>

#include <wx/string.h>

class wxListCtrl;

namespace plat::gui {
// width, widened to hold title and sample (plus an icon of iconWidth pixels before the value) in
// the list's font with the list's cell margins.
int ColumnWidth(const wxListCtrl* list, int width, const wxString& title, const wxString& sample = wxString(),
                int iconWidth = 0);
// The width a cell needs for text (plus an icon of iconWidth pixels) in the list's font.
int CellWidth(const wxListCtrl* list, const wxString& text, int iconWidth = 0);
// The room the small icon of a row takes before its first cell's text (0 without images).
int RowIconWidth(const wxListCtrl* list);
// Widens column to its longest value when that is wider than the column now.
void WidenToValues(wxListCtrl* list, int column);
// Widens the columns towards the widths wanted (one per column, in column order; a smaller or
// missing one leaves its column), as far as the list's free space on the right allows: the
// columns together never grow past the list's client width. None narrows.
void WidenWithinFreeSpace(wxListCtrl* list, const std::vector<int>& wanted);
// The widths the rows of a (non-virtual) report list need: per column its widest cell among the
// first thousand rows, the first column's with the row's icon.
std::vector<int> RowValueWidths(const wxListCtrl* list);
// Fits a report list's columns to its titles and rows' cells: columns wider than they need are
// narrowed while the columns run past the list's right edge, then cut ones are widened within the
// free space.
void FitColumnsToRows(wxListCtrl* list);
// Widens one column towards the width a cell's text needs, within the free space.
void FitColumnToCell(wxListCtrl* list, int column, const wxString& text, int iconWidth = 0);
// Fits the columns to the rows again whenever the list's size changes (the free space with it).
void KeepColumnsFitted(wxListCtrl* list);
// The widths of two columns that share room (pixels): the first gets what it needs when the second
// then still gets what it needs, else at most half (never less than the second leaves it); the
// second gets the rest.
std::pair<int, int> ShareRoom(int room, int firstNeeds, int secondNeeds);
// The report list's last two columns share what the columns before them leave of its width, so
// that both begin inside the list: each at least as wide as its title; a longer value is cut.
// Kept so whenever the list's size changes.
void ShareLastTwoColumns(wxListCtrl* list);
}  // namespace plat::gui
