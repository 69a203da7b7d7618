/*
 * Lets CConfigListCtrl drive a wxListCtrl: CWxListControl forwards each IListControl call to the
 * control it was given, AttachList sets the shared small image list and hands such a wrapper to
 * the rows, and ListCtrlOf finds the control again from the rows. Column widths are refitted cell
 * by cell outside an update, and once over all rows when the outermost update ends.
 */
#include "profiles/config_list_window.h"

#include <memory>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "platform/gui/list_columns.h"
#include "platform/gui/list_current_row.h"
#include "platform/gui/wx_text.h"

namespace {
// Left, and any value outside the three enumerators, maps to left alignment.
wxListColumnFormat ToWxFormat(ListAlign a) {
  switch (a) {
    case ListAlign::Right:
      return wxLIST_FORMAT_RIGHT;
    case ListAlign::Center:
      return wxLIST_FORMAT_CENTRE;
    default:
      return wxLIST_FORMAT_LEFT;
  }
}

class CWxListControl : public IListControl {
 public:
  explicit CWxListControl(wxListCtrl* control) : m_pCtrl(control) {}
  wxListCtrl* GetCtrl() const { return m_pCtrl; }

  void InsertColumn(int col, const std::string& heading, ListAlign align, int width) override {
    const wxString title = plat::gui::ToWx(heading);
    // The requested width (CConfigListCtrl's default is -1) goes through ColumnWidth together with
    // the converted title before it reaches the control.
    m_pCtrl->InsertColumn(col, title, ToWxFormat(align), plat::gui::ColumnWidth(m_pCtrl, width, title));
  }
  void DeleteAllColumns() override { m_pCtrl->DeleteAllColumns(); }
  int GetColumnCount() const override { return m_pCtrl->GetColumnCount(); }
  void InsertRow(int row, const std::string& text, int image) override {
    const wxString value = plat::gui::ToWx(text);
    m_pCtrl->InsertItem(row, value, image);
    // Per-cell fitting runs only outside an update; inside BeginUpdate..EndUpdate it waits for the
    // single FitColumnsToRows at the end.
    if (m_nUpdating == 0) plat::gui::FitColumnToCell(m_pCtrl, 0, value, plat::gui::RowIconWidth(m_pCtrl));
  }
  void SetCell(int row, int col, const std::string& text) override {
    const wxString value = plat::gui::ToWx(text);
    m_pCtrl->SetItem(row, col, value);
    if (m_nUpdating == 0) plat::gui::FitColumnToCell(m_pCtrl, col, value);
  }
  void DeleteRow(int row) override { m_pCtrl->DeleteItem(row); }
  void DeleteAllRows() override { m_pCtrl->DeleteAllItems(); }
  int GetRowCount() const override { return m_pCtrl->GetItemCount(); }
  void SetSelected(int row, bool selected) override {
    // The mask limits the change to the selected bit, so the focused state stays as it was.
    m_pCtrl->SetItemState(row, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
  }
  bool IsSelected(int row) const override { return m_pCtrl->GetItemState(row, wxLIST_STATE_SELECTED) != 0; }
  void FocusRow(int row) override {
    // Only the focused bit is set here; the selection is left unchanged.
    m_pCtrl->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    m_pCtrl->EnsureVisible(row);
    m_pCtrl->SetFocus();
  }
  void BeginUpdate() override {
    ++m_nUpdating;
    m_pCtrl->Freeze();
  }
  // Updates nest: after two BeginUpdate calls, the first EndUpdate leaves the count at 1 and fits
  // nothing, and the second brings it to 0 and fits the columns.
  void EndUpdate() override {
    m_pCtrl->Thaw();
    if (--m_nUpdating == 0) plat::gui::FitColumnsToRows(m_pCtrl);
  }

 private:
  wxListCtrl* m_pCtrl;
  int m_nUpdating = 0;  // rows are being put in: the columns are fitted once at the end
};
}  // namespace

void AttachList(CConfigListCtrl& rows, wxListCtrl* control, wxImageList* images) {
  // A null control detaches the rows from whatever showed them.
  if (!control) {
    rows.Detach();
    return;
  }
  // Set before Attach, so the rows that Attach puts in already find their images.
  control->SetImageList(images, wxIMAGE_LIST_SMALL);  // shared list, not owned by the control
  rows.Attach(std::make_unique<CWxListControl>(control));
  plat::gui::KeepColumnsFitted(control);
  plat::gui::SelectCurrentRowOnKeys(*control);
}

wxListCtrl* ListCtrlOf(const CConfigListCtrl& rows) {
  // Null when the rows are detached or are shown through another IListControl.
  auto* control = dynamic_cast<CWxListControl*>(rows.GetControl());
  return control ? control->GetCtrl() : nullptr;
}
