/*
 * Lists the driver manager's data sources in a report list and removes the selected one on
 * request. DoModal builds the dialog, binds Remove to OnRemove and fills the list through Refill.
 * OnRemove asks for confirmation, calls RemoveSource and refills. Row n of the list shows
 * m_sources[n], which OnRemove uses to map the selection back to a source. m_window and m_list
 * point at the dialog only while DoModal runs.
 */
#include "database/odbc_admin_dlg.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

#include "database/db_config.h"
#include "platform/cp932.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {

wxString S(unsigned id) { return plat::gui::ToWx(plat::LoadString(id)); }

// Text from the driver manager: code page 932 when it is, else shown as it comes.
wxString Shown(const std::string& text) {
  wxString s = plat::gui::ToWx(text);
  // An empty conversion of non-empty text is taken as a failed code page 932 conversion, so the
  // bytes are shown as UTF-8 instead.
  return s.empty() && !text.empty() ? wxString::FromUTF8(text) : s;
}
}  // namespace

bool COdbcAdminDlg::RemoveSource(const plat::odbc::DataSourceInfo& source, std::string& error) {
  if (!plat::odbc::RemoveDataSource(source)) {
    error = plat::odbc::ErrorText();
    return false;
  }
  // Once the driver manager has dropped the source, the matching root is read again, so the
  // catalog entry is looked up among fresh children; a source that is not in the catalog still
  // returns true.
  CDBSys* root = source.system ? m_pSystemRoot : m_pUserRoot;
  if (root) {
    root->RemoveAllChildren();
    root->LoadChildren();
    for (int i = 0; i < root->GetChildCount(); ++i) {
      CDBConfig* ds = root->GetChild(i);
      if (!plat::cp932::EqualsNoCase(ds->GetName(), source.name)) continue;
      // The whole entry is loaded before its key is deleted, and then the child leaves the root;
      // only the first name match, ignoring case, is removed.
      ds->LoadAll();
      ds->DeleteKey();
      root->RemoveChild(i);
      break;
    }
  }
  return true;
}

void COdbcAdminDlg::Refill() {
  // The list is kept even without a window, so Sources() reflects the driver manager after any
  // call.
  m_sources = plat::odbc::ListDataSources();
  if (!m_list) return;
  m_list->DeleteAllItems();
  long row = 0;
  for (const auto& s : m_sources) {
    m_list->InsertItem(row, Shown(s.name));
    m_list->SetItem(row, 1, Shown(s.driver));
    m_list->SetItem(row, 2, Shown(s.description));
    m_list->SetItem(row, 3, S(s.system ? IDS_SYSTEM : IDS_USER));
    ++row;
  }
}

void COdbcAdminDlg::OnRemove() {
  if (!m_list) return;
  const long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
  if (row < 0 || row >= static_cast<long>(m_sources.size())) return;
  // Copied, because Refill below replaces m_sources.
  const plat::odbc::DataSourceInfo source = m_sources[static_cast<std::size_t>(row)];
  const std::string caption = plat::LoadString(IDS_ODBC_ADMIN_TITLE);
  // The second button, No, is the default, so pressing Enter removes nothing.
  if (plat::gui::MessageBox(m_window, plat::FormatMessage(plat::LoadString(IDS_ASK_REMOVE), {source.name}), caption,
                            MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return;
  std::string error;
  if (!RemoveSource(source, error)) {
    plat::gui::MessageBox(m_window, plat::FormatMessage(plat::LoadString(IDS_CANNOT_REMOVE), {source.name, error}),
                          caption, MB_OK | MB_ICONERROR);
  }
  // The list is refilled after a failure too, so it shows what the driver manager holds now.
  Refill();
}

int COdbcAdminDlg::DoModal() {
  wxDialog dialog(m_pParent, wxID_ANY, S(IDS_ODBC_ADMIN_TITLE), wxDefaultPosition, wxDefaultSize,
                  wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
  plat::gui::ApplyDialogFont(&dialog);
  m_window = &dialog;
  auto* top = new wxBoxSizer(wxVERTICAL);
  m_list = new wxListCtrl(&dialog, IDC_LIST, wxDefaultPosition, wxSize(560, 260),
                          wxLC_REPORT | wxLC_SINGLE_SEL | wxBORDER_SUNKEN);
  m_list->InsertColumn(0, S(IDS_COL_DSN_NAME), wxLIST_FORMAT_LEFT, 140);
  m_list->InsertColumn(1, S(IDS_COL_DRIVER), wxLIST_FORMAT_LEFT, 200);
  m_list->InsertColumn(2, S(IDS_COL_DESCRIPTION), wxLIST_FORMAT_LEFT, 140);
  m_list->InsertColumn(3, S(IDS_COL_KIND), wxLIST_FORMAT_LEFT, 70);
  top->Add(m_list, 1, wxEXPAND | wxALL, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->AddStretchSpacer();
  buttons->Add(new wxButton(&dialog, IDC_REMOVE, S(IDS_REMOVE)), 0, wxRIGHT, 6);
  buttons->Add(new wxButton(&dialog, wxID_CANCEL, S(IDS_CLOSE)));
  top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
  dialog.SetSizerAndFit(top);
  dialog.Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); }, IDC_REMOVE);
  Refill();
  dialog.CentreOnParent();
  const int result = dialog.ShowModal();
  // The dialog lives on this stack frame; clearing the pointers keeps Refill and OnRemove from
  // touching it after the return.
  m_list = nullptr;
  m_window = nullptr;
  return result == wxID_OK ? IDOK : IDCANCEL;
}
