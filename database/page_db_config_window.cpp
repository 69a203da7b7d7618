// The window of the creation-definition page (dialog 1063).
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "database/db_config.h"
#include "database/db_nodes.h"
#include "database/db_page_window.h"
#include "database/db_window_support.h"
#include "database/page_db_config.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"

namespace {

using dbwin::Find;

// Looks up a control's text in the page's dialog texts and reads it as UTF-8.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_DB_CONFIG_PAGE, control)); }
}  // namespace

CPageDBConfigWindow::CPageDBConfigWindow(CPageDBConfig& page) : CDBPageWindow(page), m_page(page) {}

// Lays out the create switch, the data source group (user or system button, name, folder with
// Browse, description) and the table group (file name, header switch, note), then binds the
// events. The controls of a group are children of its static box.
void CPageDBConfigWindow::CreateControls(wxWindow* parent) {
  dbwin::PaintWholePage(parent);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxCheckBox(parent, IDC_CREATE, Text(IDC_CREATE)), 0, wxALL, 8);

  auto* ds = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_DATA_SOURCE_GROUP));
  wxWindow* dbox = ds->GetStaticBox();
  // wxRB_GROUP starts a group, so the user and system buttons exclude each other.
  ds->Add(new wxRadioButton(dbox, IDC_USER_DS, Text(IDC_USER_DS), wxDefaultPosition, wxDefaultSize, wxRB_GROUP),
          0, wxALL, 3);
  ds->Add(new wxRadioButton(dbox, IDC_SYSTEM_DS, Text(IDC_SYSTEM_DS)), 0, wxALL, 3);
  auto* grid = new wxFlexGridSizer(3, 4, 4);
  grid->AddGrowableCol(1);
  grid->Add(new wxStaticText(dbox, IDC_DSN_LABEL, Text(IDC_DSN_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  // wxCB_SORT keeps the list sorted, so its order is not the root's order.
  grid->Add(new wxComboBox(dbox, IDC_DSN, wxEmptyString, wxDefaultPosition, wxSize(230, -1), 0, nullptr,
                           wxCB_DROPDOWN | wxCB_SORT),
            1, wxEXPAND);
  // Spacers fill the third column in rows that have no button.
  grid->AddSpacer(1);
  grid->Add(new wxStaticText(dbox, IDC_FOLDER_LABEL, Text(IDC_FOLDER_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(dbox, IDC_DS_FOLDER), 1, wxEXPAND);
  grid->Add(new wxButton(dbox, IDC_DS_BROWSE, Text(IDC_DS_BROWSE)));
  grid->Add(new wxStaticText(dbox, IDC_DESCRIPTION_LABEL, Text(IDC_DESCRIPTION_LABEL)), 0, wxALIGN_CENTER_VERTICAL);
  grid->Add(new wxTextCtrl(dbox, IDC_DESCRIPTION), 1, wxEXPAND);
  grid->AddSpacer(1);
  ds->Add(grid, 0, wxEXPAND | wxALL, 4);
  top->Add(ds, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

  auto* table = new wxStaticBoxSizer(wxVERTICAL, parent, Text(IDT_TABLE_GROUP));
  wxWindow* tbox = table->GetStaticBox();
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(tbox, IDC_TABLE_LABEL, Text(IDC_TABLE_LABEL)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
  row->Add(new wxComboBox(tbox, IDC_DS_TABLE, wxEmptyString, wxDefaultPosition, wxSize(230, -1), 0, nullptr,
                          wxCB_DROPDOWN | wxCB_SORT),
           1);
  table->Add(row, 0, wxEXPAND | wxALL, 4);
  table->Add(new wxCheckBox(tbox, IDC_NO_HEADER, Text(IDC_NO_HEADER)), 0, wxALL, 4);
  auto* note = new wxStaticText(tbox, wxID_ANY, Text(IDT_NOTE));
  plat::gui::WrapText(note, 420);
  table->Add(note, 0, wxALL, 4);
  top->Add(table, 0, wxEXPAND | wxALL, 8);
  parent->SetSizer(top);

  // Ticking the create switch enables or disables the settings controls.
  parent->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) { EnableControls(e.IsChecked()); }, IDC_CREATE);
  // Changing the kind refills the names from that root and clears the fields that depend on the
  // name.
  parent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { FillDataSources(m_page.UserRoot()); }, IDC_USER_DS);
  parent->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { FillDataSources(m_page.SystemRoot()); }, IDC_SYSTEM_DS);
  parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowseOutputDir(); }, IDC_DS_BROWSE);
  // Every edit of the name, a choice from the list included, shows that data source.
  parent->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) {
    SelectDataSource(plat::gui::FromWx(e.GetString()).value_or(std::string()));
  }, IDC_DSN);
}

CDBSys* CPageDBConfigWindow::CheckedRoot() const {
  auto* system = Find<wxRadioButton>(GetWindow(), IDC_SYSTEM_DS);
  // Without a system button, the user root is used.
  return system && system->GetValue() ? m_page.SystemRoot() : m_page.UserRoot();
}

void CPageDBConfigWindow::FillDataSources(CDBSys* root) {
  auto* combo = Find<wxComboBox>(GetWindow(), IDC_DSN);
  if (!combo) return;
  combo->Clear();
  // Clear empties the list, and ChangeValue empties the text without sending a text event, so
  // SelectDataSource is called explicitly to clear the folder, description and tables.
  combo->ChangeValue(wxEmptyString);
  if (root) {
    for (int i = 0; i < root->GetChildCount(); ++i) combo->Append(plat::gui::ToWx(root->GetChild(i)->GetName()));
  }
  SelectDataSource("");
}

void CPageDBConfigWindow::SelectDataSource(const std::string& name) {
  wxWindow* w = GetWindow();
  auto* folder = Find<wxTextCtrl>(w, IDC_DS_FOLDER);
  auto* tables = Find<wxComboBox>(w, IDC_DS_TABLE);
  auto* description = Find<wxTextCtrl>(w, IDC_DESCRIPTION);
  // Does nothing until all three controls exist.
  if (!folder || !tables || !description) return;
  tables->Clear();
  tables->ChangeValue(wxEmptyString);
  folder->ChangeValue(wxEmptyString);
  description->ChangeValue(wxEmptyString);
  // Reset first, so a name that matches no data source leaves empty fields and an editable folder.
  m_bExistingDs = false;
  CDBSys* root = CheckedRoot();
  // Tables are offered from the root whose button is checked.
  const bool system = root == m_page.SystemRoot();
  if (!name.empty() && root) {
    for (int i = 0; i < root->GetChildCount(); ++i) {
      auto* ds = static_cast<CDBDs*>(root->GetChild(i));
      if (!plat::cp932::EqualsNoCase(ds->GetName(), name)) continue;
      folder->ChangeValue(plat::gui::ToWx(ds->GetPath()));
      description->ChangeValue(plat::gui::ToWx(ds->GetDescription()));
      m_bExistingDs = true;
      // A data source that holds tables puts its first table's name in the text; the list then
      // gets every table plus the offered one.
      if (ds->GetChildCount() > 0) tables->ChangeValue(plat::gui::ToWx(ds->GetChild(0)->GetName()));
      break;
    }
  }
  for (const std::string& t : m_page.TablesOffered(name, system)) tables->Append(plat::gui::ToWx(t));
  auto* create = Find<wxCheckBox>(w, IDC_CREATE);
  // A missing create box counts as unchecked.
  EnableControls(create && create->GetValue());
}

void CPageDBConfigWindow::EnableControls(bool on) {
  wxWindow* w = GetWindow();
  if (!w) return;
  for (int id : {IDC_DS_TABLE, IDC_DS_FOLDER, IDC_DS_BROWSE, IDC_NO_HEADER, IDC_TABLE_LABEL, IDC_FOLDER_LABEL, IDC_DSN_LABEL,
                 IDC_DSN, IDC_SYSTEM_DS, IDC_USER_DS, IDC_DESCRIPTION_LABEL, IDC_DESCRIPTION}) {
    // Controls that are not found are skipped.
    if (wxWindow* c = w->FindWindow(id)) c->Enable(on);
  }
  // The folder of a data source of the catalog stays as it is.
  if (auto* folder = Find<wxTextCtrl>(w, IDC_DS_FOLDER)) folder->SetEditable(!m_bExistingDs);
  // Browse needs both the switch on and a new data source, which overrides the loop's setting.
  if (wxWindow* browse = w->FindWindow(IDC_DS_BROWSE)) browse->Enable(on && !m_bExistingDs);
}

void CPageDBConfigWindow::OnBrowseOutputDir() {
  wxWindow* w = GetWindow();
  wxDirDialog chooser(w, plat::gui::ToWx(plat::LoadString(IDS_BROWSE_DATA_SOURCE_FOLDER)), wxEmptyString,
                      wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (chooser.ShowModal() != wxID_OK) return;
  if (auto* folder = Find<wxTextCtrl>(w, IDC_DS_FOLDER)) folder->ChangeValue(chooser.GetPath());
}

bool CPageDBConfigWindow::OnSetActive() {
  // The base's answer is returned whatever the controls show; with no window, nothing is filled.
  const bool active = CDBPageWindow::OnSetActive();
  wxWindow* w = GetWindow();
  if (!w) return active;
  const bool system = m_page.IsSystem();
  if (auto* radio = Find<wxRadioButton>(w, system ? IDC_SYSTEM_DS : IDC_USER_DS)) radio->SetValue(true);
  // Fills the names and, for a stored name, the catalog's folder, description and tables; the
  // lines below then overwrite them with the page's stored values, so stored settings win over the
  // catalog's.
  FillDataSources(system ? m_page.SystemRoot() : m_page.UserRoot());
  const std::string dsn = m_page.GetDSN();
  if (!dsn.empty()) SelectDataSource(dsn);
  // The flag from SelectDataSource is kept across the updates below, so EnableControls locks the
  // folder of a catalog data source.
  const bool existing = m_bExistingDs;
  if (auto* c = Find<wxTextCtrl>(w, IDC_DS_FOLDER)) c->ChangeValue(plat::gui::ToWx(m_page.GetOutputDir()));
  if (auto* c = Find<wxComboBox>(w, IDC_DS_TABLE)) c->ChangeValue(plat::gui::ToWx(m_page.GetTableName()));
  // ChangeValue sends no text event, so setting the name here does not run SelectDataSource again.
  if (auto* c = Find<wxComboBox>(w, IDC_DSN)) c->ChangeValue(plat::gui::ToWx(dsn));
  if (auto* c = Find<wxTextCtrl>(w, IDC_DESCRIPTION)) c->ChangeValue(plat::gui::ToWx(m_page.GetDescription()));
  if (auto* c = Find<wxCheckBox>(w, IDC_CREATE)) c->SetValue(m_page.IsCreateDatabase());
  if (auto* c = Find<wxCheckBox>(w, IDC_NO_HEADER)) c->SetValue(!m_page.HasHeader());
  m_bExistingDs = existing;
  EnableControls(m_page.IsCreateDatabase());
  return active;
}

bool CPageDBConfigWindow::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  auto* folderCtl = Find<wxTextCtrl>(w, IDC_DS_FOLDER);
  auto* tableCtl = Find<wxComboBox>(w, IDC_DS_TABLE);
  auto* dsnCtl = Find<wxComboBox>(w, IDC_DSN);
  auto* descriptionCtl = Find<wxTextCtrl>(w, IDC_DESCRIPTION);
  auto* create = Find<wxCheckBox>(w, IDC_CREATE);
  // Without the controls there is nothing to move, and the exchange succeeds.
  if (!folderCtl || !tableCtl || !dsnCtl || !descriptionCtl || !create) return true;
  if (!save) return true;  // OnSetActive fills the controls each time the page is shown
  // Shows the message under the page title, focuses the control with that id and returns false.
  auto fail = [&](const std::string& message, int control) {
    plat::gui::MessageBox(w, message, GetTitle(), MB_OK | MB_ICONERROR);
    if (wxWindow* c = w->FindWindow(control)) c->SetFocus();
    return false;
  };
  const std::pair<wxWindow*, wxString> fields[] = {{folderCtl, folderCtl->GetValue()},
                                                   {tableCtl, tableCtl->GetValue()},
                                                   {dsnCtl, dsnCtl->GetValue()},
                                                   {descriptionCtl, descriptionCtl->GetValue()}};
  std::string text[4];
  for (int i = 0; i < 4; ++i) {
    // A text that FromWx cannot convert stops the save, with the focus on its field.
    std::optional<std::string> t = plat::gui::FromWx(fields[i].second);
    if (!t) return fail(plat::LoadString(IDS_BAD_CHARACTERS), fields[i].first->GetId());
    text[i] = *t;
  }
  // Checks run only with the create switch on; the description is converted but not checked.
  if (create->GetValue()) {
    std::string message;
    int control = 0;
    if (!m_page.CheckCreateSettings(text[0], text[1], text[2], message, control)) return fail(message, control);
  }
  // Every value is stored even with creation off, so the page keeps them while the switch is off.
  m_page.SetCreateDatabase(create->GetValue());
  if (auto* c = Find<wxCheckBox>(w, IDC_NO_HEADER)) m_page.SetHeader(!c->GetValue());
  if (auto* c = Find<wxRadioButton>(w, IDC_SYSTEM_DS)) m_page.SetSystem(c->GetValue());
  m_page.SetOutputDir(text[0]);
  m_page.SetTableName(text[1]);
  m_page.SetDSN(text[2]);
  m_page.SetDescription(text[3]);
  return true;
}
