/*
 * Sets report-list column widths from text extents. CellWidth measures one cell with a fixed
 * margin, and RowValueWidths collects each column's need from the leading rows. FitColumnsToRows
 * first narrows oversized columns from the right until they end inside the list, then widens short
 * ones with WidenWithinFreeSpace. ShareRoom splits what remains between the last two columns.
 * KeepColumnsFitted and ShareLastTwoColumns rerun the fitting after each size change, deferred
 * with CallAfter so the new client width is read.
 */
#include "platform/gui/list_columns.h"

#include <algorithm>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

namespace plat::gui {
namespace {
// Upper bound on the rows RowValueWidths reads, whatever the item count.
constexpr long kRowsMeasured = 1000;
}  // namespace

int ColumnWidth(const wxListCtrl* list, int width, const wxString& title, const wxString& sample, int iconWidth) {
  width = std::max(width, CellWidth(list, title));
  if (!sample.empty()) width = std::max(width, CellWidth(list, sample, iconWidth));
  return width;
}

int CellWidth(const wxListCtrl* list, const wxString& text, int iconWidth) {
  // A fixed 16 DIP margin for the cell's padding, e.g. text 100 px wide with a 20 px icon at 100%
  // scale needs 136.
  return list->GetTextExtent(text).x + list->FromDIP(16) + iconWidth;
}

int RowIconWidth(const wxListCtrl* list) {
  const wxImageList* images = list->GetImageList(wxIMAGE_LIST_SMALL);
  // Icon width plus a 4 DIP gap before the text.
  return images != nullptr && images->GetImageCount() > 0 ? images->GetSize().x + list->FromDIP(4) : 0;
}

void WidenToValues(wxListCtrl* list, int column) {
  // Autosizing needs rows to measure; with none the column keeps its width.
  if (column < 0 || column >= list->GetColumnCount() || list->GetItemCount() == 0) return;
  const int before = list->GetColumnWidth(column);
  list->SetColumnWidth(column, wxLIST_AUTOSIZE);
  // The toolkit sizes to the text alone: a margin so that the last letter does not touch the edge.
  const int fitting = list->GetColumnWidth(column) + list->FromDIP(8);
  // Never narrows, so a column sized for a wider title keeps that width.
  list->SetColumnWidth(column, std::max(before, fitting));
}

void WidenWithinFreeSpace(wxListCtrl* list, const std::vector<int>& wanted) {
  const int columns = list->GetColumnCount();
  int total = 0;
  for (int c = 0; c < columns; ++c) total += list->GetColumnWidth(c);
  int free = list->GetClientSize().x - total;
  for (int c = 0; c < columns && c < static_cast<int>(wanted.size()) && free > 0; ++c) {
    const int now = list->GetColumnWidth(c);
    // e.g. free 50, a column of 80 wanting 120 grows by 40 to 120, leaving 10 for the columns
    // after it.
    const int grow = std::min(wanted[static_cast<std::size_t>(c)] - now, free);
    if (grow <= 0) continue;
    list->SetColumnWidth(c, now + grow);
    free -= grow;
  }
}

std::vector<int> RowValueWidths(const wxListCtrl* list) {
  const int columns = list->GetColumnCount();
  std::vector<int> widths(static_cast<std::size_t>(std::max(columns, 0)), 0);
  const int iconWidth = RowIconWidth(list);
  // Usual contents: the first rows stand for the others.
  const long rows = std::min<long>(list->GetItemCount(), kRowsMeasured);
  for (long row = 0; row < rows; ++row) {
    for (int c = 0; c < columns; ++c) {
      const wxString text = list->GetItemText(row, c);
      if (text.empty()) continue;
      int& w = widths[static_cast<std::size_t>(c)];
      w = std::max(w, CellWidth(list, text, c == 0 ? iconWidth : 0));
    }
  }
  return widths;
}

void FitColumnsToRows(wxListCtrl* list) {
  // Not laid out yet: nothing to fit into.
  if (!list->InReportView() || list->GetColumnCount() == 0 || list->GetClientSize().x < list->FromDIP(100)) return;
  std::vector<int> needed = RowValueWidths(list);
  for (int c = 0; c < list->GetColumnCount(); ++c) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(c, column);
    // Each column also needs at least its title's width, so narrowing never cuts a title.
    needed[static_cast<std::size_t>(c)] = std::max(needed[static_cast<std::size_t>(c)], CellWidth(list, column.GetText()));
  }
  // Columns wider than their cells give up room, from the right, until the last one ends inside
  // the list: a column beyond the right edge is cut with no sign (GTK shows the scroll bar only
  // while the pointer moves over the list).
  int total = 0;
  for (int c = 0; c < list->GetColumnCount(); ++c) total += list->GetColumnWidth(c);
  int over = total - list->GetClientSize().x;
  // e.g. over 30: a rightmost column of 100 needing 90 gives 10, the next, 200 needing 150, gives
  // the remaining 20; a column at or under its need gives nothing.
  for (int c = list->GetColumnCount() - 1; c >= 0 && over > 0; --c) {
    const int now = list->GetColumnWidth(c);
    const int give = std::min(now - needed[static_cast<std::size_t>(c)], over);
    if (give <= 0) continue;
    list->SetColumnWidth(c, now - give);
    over -= give;
  }
  // Run after narrowing, so the free space it counts includes what the narrowed columns gave up.
  WidenWithinFreeSpace(list, needed);
}

void FitColumnToCell(wxListCtrl* list, int column, const wxString& text, int iconWidth) {
  if (column < 0 || column >= list->GetColumnCount() || text.empty() || !list->InReportView()) return;
  std::vector<int> wanted(static_cast<std::size_t>(column) + 1, 0);
  wanted.back() = CellWidth(list, text, iconWidth);
  WidenWithinFreeSpace(list, wanted);
}

void KeepColumnsFitted(wxListCtrl* list) {
  list->Bind(wxEVT_SIZE, [list](wxSizeEvent& e) {
    e.Skip();
    // After the list has taken its new size.
    list->CallAfter([list] { FitColumnsToRows(list); });
  });
}

std::pair<int, int> ShareRoom(int room, int firstNeeds, int secondNeeds) {
  // No width yet (list not laid out): each column gets its full need.
  if (room <= 0) return {firstNeeds, secondNeeds};
  // e.g. room 300 with needs 200 and 150 (350 in all): first gets min(200, max(150, 150)) = 150,
  // second 150; with needs 100 and 150 both fit, so first gets 100 and second the remaining 200.
  const int first = firstNeeds + secondNeeds <= room ? firstNeeds : std::min(firstNeeds, std::max(room / 2, room - secondNeeds));
  return {first, room - first};
}

namespace {
void FitLastTwoColumns(wxListCtrl* list) {
  const int columns = list->GetColumnCount();
  if (!list->InReportView() || columns < 2) return;
  int room = list->GetClientSize().x;
  for (int c = 0; c < columns - 2; ++c) room -= list->GetColumnWidth(c);
  std::vector<int> needed = RowValueWidths(list);
  std::vector<int> titles(2);
  for (int i = 0; i < 2; ++i) {
    wxListItem column;
    column.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(columns - 2 + i, column);
    titles[static_cast<std::size_t>(i)] = CellWidth(list, column.GetText());
    int& need = needed[static_cast<std::size_t>(columns - 2 + i)];
    need = std::max(need, titles[static_cast<std::size_t>(i)]);
  }
  auto [first, second] = ShareRoom(room, needed[static_cast<std::size_t>(columns - 2)], needed[static_cast<std::size_t>(columns - 1)]);
  // A title's width wins over the share, so with too little room the two columns can run past the
  // right edge.
  list->SetColumnWidth(columns - 2, std::max(first, titles[0]));
  list->SetColumnWidth(columns - 1, std::max(second, titles[1]));
}
}  // namespace

void ShareLastTwoColumns(wxListCtrl* list) {
  FitLastTwoColumns(list);
  list->Bind(wxEVT_SIZE, [list](wxSizeEvent& e) {
    e.Skip();
    list->CallAfter([list] { FitLastTwoColumns(list); });
  });
}

}  // namespace plat::gui
