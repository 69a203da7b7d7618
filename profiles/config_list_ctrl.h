#pragma once
// The entry list of a profile page: rows in report view, each with texts per column, an image
// and the entry it shows. The rows live here; while the page's window exists a wxListCtrl
// shows them and holds the selection.
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

class wxListCtrl;
class wxImageList;
class CItemDlg;

class CConfigListCtrl {
 public:
  enum class Align { Left, Right, Center };

  CConfigListCtrl() = default;
  CConfigListCtrl(const CConfigListCtrl&) = delete;
  CConfigListCtrl& operator=(const CConfigListCtrl&) = delete;

  // Shows the rows in the control (it becomes the view until Detach).
  void Attach(wxListCtrl* pCtrl);
  void Detach();
  wxListCtrl* GetCtrl() const { return m_pCtrl; }
  void SetImageList(wxImageList* pImages);
  wxImageList* GetImageList() const { return m_pImages; }

  int InsertColumn(int col, const std::string& heading, Align align = Align::Left, int width = -1);
  int GetColumnCount() const { return static_cast<int>(m_aColumns.size()); }
  std::string GetColumnHeading(int col) const;
  void DeleteAllColumns();

  // index -1 (or past the end) appends; returns the row.
  int InsertItem(int index, const std::string& text, int image, CItemDlg* pData);
  BOOL SetItemText(int row, int col, const std::string& text);
  std::string GetItemText(int row, int col) const;
  int GetItemImage(int row) const;
  CItemDlg* GetItemData(int row) const;
  // Row of the entry, -1 when no row shows it.
  int FindItem(const CItemDlg* pData) const;
  BOOL DeleteItem(int row);
  BOOL DeleteAllItems();
  int GetItemCount() const { return static_cast<int>(m_aRows.size()); }

  void SetItemSelected(int row, bool selected);
  bool IsItemSelected(int row) const;
  int GetSelectedCount() const;
  // The first selected row after `after` (-1: from the top); -1 when none.
  int GetNextSelected(int after = -1) const;

  // Stable sort of the rows; compare(a, b) < 0 puts a first. The selection moves with the rows.
  void SortItems(const std::function<int(CItemDlg*, CItemDlg*)>& compare);

 private:
  struct Column {
    std::string heading;
    Align align;
    int width;
  };
  struct Row {
    std::vector<std::string> texts;
    int image;
    CItemDlg* data;
    bool selected;
  };
  void PullSelection() const;
  void Rebuild();
  void ShowRow(int row, bool insert);

  std::vector<Column> m_aColumns;
  mutable std::vector<Row> m_aRows;
  wxListCtrl* m_pCtrl = nullptr;
  wxImageList* m_pImages = nullptr;
};
