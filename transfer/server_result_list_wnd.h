#pragma once
// The window of the server result list: a virtual report-style wxListCtrl that shows the rows of
// a CServerResultList and hands its clicks back to it. It holds no data of its own: the texts of
// the rows in sight are asked for as they are painted, so thousands of rows cost nothing until
// they are seen. The share column stays in the list (run log, sorting) but not in the window.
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
  // The rows show the 32x32 pictures (large icons) or the 16x16 ones; the window stays a report
  // list, the only form a list of this size can take.
  void SetLargeImages(bool large);

  // The list's column shown in a column of the window, and back (-1: not shown).
  static int ListColumn(int windowColumn);
  static int WindowColumn(int listColumn);

  // IServerResultListView
  void OnCellChanged(int row, int column) override;
  void OnRowImageChanged(int row) override;
  void OnRowsChanged() override;
  // Repaints those of the rows that are in sight.
  void OnRowsUpdated(const std::vector<int>& rows) override;

 protected:
  // The virtual list's texts and images, for the rows being painted.
  wxString OnGetItemText(long item, long column) const override;
  int OnGetItemImage(long item) const override;

 private:
  int ImagePos(int iconEntry) const;
  void OnColumnClick(wxListEvent& event);
  void OnActivated(wxListEvent& event);
  void OnRightClick(wxListEvent& event);

  CServerResultList& m_list;
  Images m_images;
};
