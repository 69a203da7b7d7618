#include "transfer/server_result_list_wnd.h"

#include <algorithm>

#include <wx/imaglist.h>

#include "platform/gui/list_columns.h"
#include "platform/gui/list_current_row.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

CServerResultListWnd::CServerResultListWnd(wxWindow* parent, wxWindowID id, CServerResultList& list, Images images)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_SUNKEN),
      m_list(list),
      m_images(std::move(images)) {
  if (m_images.small) SetImageList(m_images.small, wxIMAGE_LIST_SMALL);
  if (m_images.large) SetImageList(m_images.large, wxIMAGE_LIST_NORMAL);
  // The columns in display order, without the hidden share column (a column of width 0 still
  // draws a mark in every row and can be dragged open).
  for (int windowColumn = 0; ListColumn(windowColumn) >= 0; ++windowColumn) {
    const int column = ListColumn(windowColumn);
    const CServerResultList::ColumnInfo& info = CServerResultList::kColumns[column];
    const wxString title = plat::gui::ToWx(plat::LoadString(info.titleId));
    InsertColumn(windowColumn, title, info.rightAligned ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                 UsualWidth(column, info.width, title));
  }
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    CallAfter([this] {
      FitColumnsToRows(0, m_list.GetRowCount());
      if (HasFocus()) MarkCurrentRow();  // the list took the focus before it had a page
    });
  });
  Bind(wxEVT_LIST_COL_CLICK, &CServerResultListWnd::OnColumnClick, this);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &CServerResultListWnd::OnActivated, this);
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CServerResultListWnd::OnRightClick, this);
  plat::gui::MarkCurrentRowOnFocus(*this);
  m_list.SetView(this);
  OnRowsChanged();
}

CServerResultListWnd::~CServerResultListWnd() {
  m_list.SetView(nullptr);
}

void CServerResultListWnd::OnSortRefused() {
  plat::gui::MessageBox(this, plat::LoadString(IDS_SORT_REFUSED), plat::LoadString(IDS_TRANSFER_CONSOLE),
                        MB_OK | MB_ICONINFORMATION);
}

// Each column at least as wide as its title and a usual value in the list's font: a name of
// ordinary length with its icon, a whole "mm/dd hh:mm:ss", the longest state, a size of ten
// digits (a longer one widens the column to its cell).
int CServerResultListWnd::UsualWidth(int column, int width, const wxString& title) const {
  const int icon = plat::gui::RowIconWidth(this);
  switch (column) {
    case CServerResultList::COL_NAME:
      return plat::gui::ColumnWidth(this, width, title, "FILESERVER-SALES01", icon);
    case CServerResultList::COL_START:
    case CServerResultList::COL_END:
      return plat::gui::ColumnWidth(this, width, title, "00/00 00:00:00");
    case CServerResultList::COL_STATUS: {
      for (unsigned id : {IDS_STATUS_CONNECTING, IDS_DONE, IDS_ERROR, IDS_TRANSFERRING, IDS_CONNECT_ERROR,
                          IDS_CONNECTED, IDS_CANCELLED})
        width = plat::gui::ColumnWidth(this, width, title, plat::gui::ToWx(plat::LoadString(id)));
      return width;
    }
    case CServerResultList::COL_FREE:
    case CServerResultList::COL_TOTAL:
      return plat::gui::ColumnWidth(this, width, title, "999,999 MB");
    case CServerResultList::COL_SIZE:
      return plat::gui::ColumnWidth(this, width, title, "4294967295");
    case CServerResultList::COL_COPIED:
    case CServerResultList::COL_SKIPPED:
    case CServerResultList::COL_FAILED:
    case CServerResultList::COL_SECONDS:
      return plat::gui::ColumnWidth(this, width, title, "999999");
    default:
      return plat::gui::ColumnWidth(this, width, title);
  }
}

// Rows first..last-1 (a thousand at most) widen the report's columns to their cells, as far as the
// free space on the right allows.
void CServerResultListWnd::FitColumnsToRows(int first, int last) {
  if (!InReportView()) return;
  const int icon = plat::gui::RowIconWidth(this);
  std::vector<int> wanted(static_cast<std::size_t>(GetColumnCount()), 0);
  last = std::min({last, m_list.GetRowCount(), first + kRowsMeasured});
  for (int row = std::max(first, 0); row < last; ++row) {
    for (int c = 0; c < GetColumnCount(); ++c) {
      const wxString text = OnGetItemText(row, c);
      if (!text.empty())
        wanted[static_cast<std::size_t>(c)] =
            std::max(wanted[static_cast<std::size_t>(c)], plat::gui::CellWidth(this, text, c == 0 ? icon : 0));
    }
  }
  plat::gui::WidenWithinFreeSpace(this, wanted);
}

int CServerResultListWnd::ImagePos(int iconEntry) const {
  return m_images.smallPos ? m_images.smallPos(iconEntry) : -1;
}

std::vector<int> CServerResultListWnd::GetSelectedRows() const {
  std::vector<int> rows;
  for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item != -1;
       item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    rows.push_back(static_cast<int>(item));
  return rows;
}

void CServerResultListWnd::ClearSelection() {
  for (int row : GetSelectedRows()) SetItemState(row, 0, wxLIST_STATE_SELECTED);
}

void CServerResultListWnd::SelectRows(const std::vector<int>& rows) {
  ClearSelection();
  for (int row : rows)
    if (row >= 0 && row < GetItemCount()) SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (rows.empty() || rows.back() < 0 || rows.back() >= GetItemCount()) return;
  SetItemState(rows.back(), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  EnsureVisible(rows.back());
}

int CServerResultListWnd::GetCurrentRow() const {
  return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED));
}

void CServerResultListWnd::MarkCurrentRow() { plat::gui::MarkCurrentRow(*this); }

void CServerResultListWnd::SetListStyle(Style style) {
  m_style = style;
  ApplyStyle();
}

void CServerResultListWnd::ApplyStyle() {
  const int rows = m_list.GetRowCount();
  const bool filled = m_style != STYLE_REPORT && rows <= kMaxFilledRows;
  long mode = wxLC_REPORT | wxLC_VIRTUAL;
  // The toolkit's small-icon mode puts the picture above the name, as its icon mode does: small
  // icons are shown in its list mode, the 16x16 picture beside the name.
  if (filled) mode = m_style == STYLE_LARGE_ICON ? wxLC_ICON : wxLC_LIST;
  const long modeMask = wxLC_MASK_TYPE | wxLC_MASK_ALIGN | wxLC_VIRTUAL;
  const std::vector<int> selected = GetSelectedRows();
  const int current = GetCurrentRow();
  Freeze();
  DeleteAllItems();
  const bool modeChanged = (GetWindowStyleFlag() & modeMask) != mode;
  if (modeChanged) SetWindowStyleFlag((GetWindowStyleFlag() & ~modeMask) | mode);
  if (filled) {
    for (int row = 0; row < rows; ++row) {
      InsertItem(row, wxString());
      FillRow(row);
    }
  } else {
    SetItemCount(rows);
  }
  for (int row : selected)
    if (row < rows) SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (current >= 0 && current < rows) SetItemState(current, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  Thaw();
  if (modeChanged) PlaceTitleRow();
  if (HasFocus()) MarkCurrentRow();
  Refresh();
}

// The title row that a change to the report style makes is left unplaced by the toolkit (an empty
// band that takes no clicks) until the window is laid out from its top again, as a resize of the
// frame does: the top-level window is given its size limits anew, which lays it out again.
void CServerResultListWnd::PlaceTitleRow() {
  wxWindow* top = wxGetTopLevelParent(this);
  if (top != nullptr) top->SetSizeHints(top->GetMinSize(), top->GetMaxSize());
}

void CServerResultListWnd::FillRow(int row) {
  SetItem(row, 0, plat::gui::ToWx(CServerResultList::CellForDisplay(m_list.GetCellText(row, CServerResultList::COL_NAME))),
          ImagePos(m_list.GetRowImage(row)));
}

int CServerResultListWnd::ListColumn(int windowColumn) {
  if (windowColumn < 0) return -1;
  const int column = windowColumn < CServerResultList::COL_SHARE ? windowColumn : windowColumn + 1;
  return column < CServerResultList::kColumnCount ? column : -1;
}

int CServerResultListWnd::WindowColumn(int listColumn) {
  if (listColumn < 0 || listColumn >= CServerResultList::kColumnCount || listColumn == CServerResultList::COL_SHARE)
    return -1;
  return listColumn < CServerResultList::COL_SHARE ? listColumn : listColumn - 1;
}

wxString CServerResultListWnd::OnGetItemText(long item, long column) const {
  const int listColumn = ListColumn(static_cast<int>(column));
  if (listColumn < 0) return wxString();
  return plat::gui::ToWx(CServerResultList::CellForDisplay(m_list.GetCellText(static_cast<int>(item), listColumn)));
}

int CServerResultListWnd::OnGetItemImage(long item) const { return ImagePos(m_list.GetRowImage(static_cast<int>(item))); }

void CServerResultListWnd::OnCellChanged(int row, int column) {
  if (row < 0 || row >= GetItemCount() || WindowColumn(column) < 0) return;
  if (IsFilled()) {
    if (column == CServerResultList::COL_NAME) FillRow(row);
    return;
  }
  RefreshItem(row);
}

void CServerResultListWnd::OnRowImageChanged(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  if (IsFilled()) {
    FillRow(row);
    return;
  }
  RefreshItem(row);
}

void CServerResultListWnd::OnRowsUpdated(const std::vector<int>& rows) {
  if (IsFilled()) {
    for (int row : rows)
      if (row >= 0 && row < GetItemCount()) FillRow(row);
    return;
  }
  // Rows out of sight are painted when they come into sight; the rows in sight are marked for
  // the next paint, never painted here.
  const long count = GetItemCount();
  const long top = GetTopItem();
  const long bottom = std::min(count - 1, top + GetCountPerPage());
  long first = -1, last = -1;
  for (int row : rows) {
    if (row < top || row > bottom) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (first >= 0) {
    RefreshItems(first, last);
    FitColumnsToRows(static_cast<int>(first), static_cast<int>(last) + 1);
  }
}

void CServerResultListWnd::OnRowsChanged() {
  if (m_style != STYLE_REPORT || IsFilled()) {
    ApplyStyle();  // refilled, or back to a filled list once the rows fit again
    return;
  }
  SetItemCount(m_list.GetRowCount());
  FitColumnsToRows(0, m_list.GetRowCount());
  if (HasFocus()) MarkCurrentRow();
  Refresh();
}

void CServerResultListWnd::OnColumnClick(wxListEvent& event) {
  const int column = ListColumn(event.GetColumn());
  if (column >= 0) m_list.OnColumnClick(column);
}

void CServerResultListWnd::OnActivated(wxListEvent&) { m_list.OnDoubleClick(); }

void CServerResultListWnd::OnRightClick(wxListEvent&) { m_list.OnRightClick(); }
