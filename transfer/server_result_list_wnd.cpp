#include "transfer/server_result_list_wnd.h"

#include <wx/imaglist.h>

#include "platform/gui/wx_text.h"
#include "platform/string_table.h"

CServerResultListWnd::CServerResultListWnd(wxWindow* parent, wxWindowID id, CServerResultList& list, Images images)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxBORDER_SUNKEN),
      m_list(list),
      m_images(std::move(images)) {
  if (m_images.small) SetImageList(m_images.small, wxIMAGE_LIST_SMALL);
  if (m_images.large) SetImageList(m_images.large, wxIMAGE_LIST_NORMAL);
  // Columns in the order the list makes them: the share column goes in at position 4 late, so
  // every column ends up where the table puts it.
  for (int column : CServerResultList::kInsertOrder) {
    const CServerResultList::ColumnInfo& info = CServerResultList::kColumns[column];
    InsertColumn(column, plat::gui::ToWx(plat::LoadString(info.titleId)),
                 info.rightAligned ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT, info.width);
  }
  Bind(wxEVT_LIST_COL_CLICK, &CServerResultListWnd::OnColumnClick, this);
  Bind(wxEVT_LIST_ITEM_ACTIVATED, &CServerResultListWnd::OnActivated, this);
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CServerResultListWnd::OnRightClick, this);
  m_list.SetView(this);
  m_list.SetMessageParent(this);
  OnRowsChanged();
}

CServerResultListWnd::~CServerResultListWnd() {
  m_list.SetView(nullptr);
  m_list.SetMessageParent(nullptr);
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

void CServerResultListWnd::OnCellChanged(int row, int column) {
  if (row < 0 || row >= GetItemCount()) return;
  SetItem(row, column, plat::gui::ToWx(m_list.GetCellText(row, column)));
  Update();  // a worker's report shows without waiting for idle time
}

void CServerResultListWnd::OnRowImageChanged(int row) {
  if (row < 0 || row >= GetItemCount()) return;
  SetItemImage(row, ImagePos(m_list.GetRowImage(row)));
}

void CServerResultListWnd::OnRowsChanged() {
  Freeze();
  DeleteAllItems();
  for (int row = 0; row < m_list.GetRowCount(); ++row) {
    InsertItem(row, plat::gui::ToWx(m_list.GetCellText(row, 0)), ImagePos(m_list.GetRowImage(row)));
    for (int column = 1; column < CServerResultList::kColumnCount; ++column) {
      const std::string text = m_list.GetCellText(row, column);
      if (!text.empty()) SetItem(row, column, plat::gui::ToWx(text));
    }
  }
  Thaw();
}

void CServerResultListWnd::OnColumnClick(wxListEvent& event) { m_list.OnColumnClick(event.GetColumn()); }

void CServerResultListWnd::OnActivated(wxListEvent&) { m_list.OnDoubleClick(); }

void CServerResultListWnd::OnRightClick(wxListEvent&) { m_list.OnRightClick(); }
