#pragma once
// The window of the server result list: a wxListCtrl that shows the rows of a CServerResultList
// and hands its clicks back to it. In the details style it is a virtual report list holding no
// data of its own: the texts of the rows in sight are asked for as they are painted, so thousands
// of rows cost nothing until they are seen. The icon, small-icon and list styles cannot be virtual;
// there the window holds each row's name and picture, filled from the list when the style is
// chosen and kept up to date as the list reports its changes. The share column stays in the list
// (run log, sorting) but not in the window.
#include <functional>
#include <vector>

#include <wx/listctrl.h>

#include "transfer/server_result_list.h"

class CServerResultListWnd : public wxListCtrl, public IServerResultListView {
 public:
  // The application's shared image lists (never deleted here) and the small-list position of an
  // icon-table entry (-1 for none).
  struct Images {
    wxImageList* small = nullptr;
    wxImageList* large = nullptr;
    std::function<int(int)> smallPos;
  };
  // Makes the window (report style, sunken edge) with the list's columns but the share and shows
  // the list's rows.
  CServerResultListWnd(wxWindow* parent, wxWindowID id, CServerResultList& list, Images images);
  ~CServerResultListWnd() override;

  // Selected rows, top to bottom.
  std::vector<int> GetSelectedRows() const;
  void ClearSelection();
  // Only the rows given are selected; the last of them is the current row, in sight.
  void SelectRows(const std::vector<int>& rows);
  // The row with the focus mark while the list has the keyboard focus, -1 for none.
  int GetCurrentRow() const;
  enum Style { STYLE_LARGE_ICON, STYLE_SMALL_ICON, STYLE_LIST, STYLE_REPORT };
  // Beyond this many rows the window stays a virtual report list whatever style is chosen: a
  // filled list of that size would cost the memory and the time the virtual one saves.
  static constexpr int kMaxFilledRows = 2000;
  // Shows the rows in the style: 32x32 pictures with the name below, 16x16 ones with the name
  // beside (small icons and list alike, in columns), or the report with every column.
  void SetListStyle(Style style);
  Style GetListStyle() const { return m_style; }
  // Whether the window holds the rows itself (a non-report style within the bound).
  bool IsFilled() const { return !HasFlag(wxLC_VIRTUAL); }

  // The list's column shown in a column of the window, and back (-1: not shown).
  static int ListColumn(int windowColumn);
  static int WindowColumn(int listColumn);

  // IServerResultListView
  void OnCellChanged(int row, int column) override;
  void OnRowImageChanged(int row) override;
  void OnRowsChanged() override;
  // Repaints those of the rows that are in sight.
  void OnRowsUpdated(const std::vector<int>& rows) override;
  // The message that a sort waits for the end of the run.
  void OnSortRefused() override;

 protected:
  // The virtual list's texts and images, for the rows being painted.
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;

 private:
  int ImagePos(int iconEntry) const;
  // A column's width at creation: its own, widened to its title and a usual value.
  int UsualWidth(int column, int width, const wxString& title) const;
  // Rows measured at most when the columns are fitted to them.
  static constexpr int kRowsMeasured = 1000;
  void FitColumnsToRows(int first, int last);
  // Puts the window in the form the style and the number of rows call for and shows the rows.
  void ApplyStyle();
  void PlaceTitleRow();
  // While the list has the keyboard focus one row is current and marked (the first selected row,
  // else the first), so that the arrows, Home and Return act at once.
  void MarkCurrentRow();
  void FillRow(int row);
  void OnColumnClick(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnRightClick(wxListEvent& event);

  CServerResultList& m_list;
  Images m_images;
  Style m_style = STYLE_REPORT;
};
