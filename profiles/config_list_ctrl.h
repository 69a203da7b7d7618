#pragma once
// The entry list of a profile page: rows in report view, each with texts per column, an image
// (a position in the application's small image list) and the entry it shows. The rows live
// here; while the page's window exists a list control of the window layer shows them and holds
// the selection.
#include <functional>
#include <string>
#include <vector>

#include "platform/win_types.h"

#include <memory>

class CItemDlg;

enum class ListAlign { Left, Right, Center };

// A shown list control in report view, as the rows drive it.
class IListControl {
 public:
  virtual ~IListControl() = default;
  virtual void InsertColumn(int col, const std::string& heading, ListAlign align, int width) = 0;
  virtual void DeleteAllColumns() = 0;
  virtual int GetColumnCount() const = 0;
  virtual void InsertRow(int row, const std::string& text, int image) = 0;
  virtual void SetCell(int row, int col, const std::string& text) = 0;
  virtual void DeleteRow(int row) = 0;
  virtual void DeleteAllRows() = 0;
  virtual int GetRowCount() const = 0;
  virtual void SetSelected(int row, bool selected) = 0;
  virtual bool IsSelected(int row) const = 0;
  // Gives the row the focus and scrolls it into sight.
  virtual void FocusRow(int row) = 0;
  // Many changes at once: the control is redrawn after EndUpdate.
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

class CConfigListCtrl {
 public:
  using Align = ListAlign;

  CConfigListCtrl();
  ~CConfigListCtrl();
  CConfigListCtrl(const CConfigListCtrl&) = delete;
  CConfigListCtrl& operator=(const CConfigListCtrl&) = delete;

  // Shows the columns and rows in the control (it becomes the view until Detach).
  void Attach(std::unique_ptr<IListControl> control);
  // Keeps the control's selection and lets it go.
  void Detach();
  IListControl* GetControl() const { return m_pCtrl.get(); }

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

  // Gives a shown row the focus.
  void FocusRow(int row);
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
  std::unique_ptr<IListControl> m_pCtrl;
};
