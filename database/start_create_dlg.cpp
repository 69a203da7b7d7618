/*
 * Runs the start dialog of a database run. CStartSearchDlg adds the input folder and file to the
 * copy dialog and stores them in the database profile. CStartCreateDlg adds the output folder and
 * table name, and enables and checks them only when the profile creates a database. RunModal sets
 * the profile before the dialog shows, because loading, checking and the summary all need it. Each
 * DoDataExchange runs its base first, and a refused field goes through FailField.
 */
#include "database/start_create_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "database/config_db.h"
#include "database/config_db_window.h"
#include "database/db_window_support.h"
#include "platform/dialog_texts.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "profiles/config_page_window.h"
#include "resources/resource_ids.h"

namespace {
constexpr int kIconEntry = 26;  // icon 1068

using dbwin::Find;

wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_START_CREATE, control)); }

// The caption of w, or empty for a null window or a label that can't be converted.
std::string DialogCaption(wxWindow* w) { return w ? plat::gui::FromWx(w->GetLabel()).value_or(std::string()) : ""; }
}  // namespace

// ---- Input side ----

CStartSearchDlg::CStartSearchDlg(UINT templateId, wxWindow* parent) : CStartCopyDlg(templateId, parent) {
  m_nThreads = 1;
  m_nIconEntry = kIconEntry;
}

wxString CStartSearchDlg::ExitLabel() const { return Text(IDC_EXIT_WHEN_DONE); }

// Opens the details first so the control to focus is visible, then shows the message. Returns
// false so callers can return it directly.
bool CStartSearchDlg::FailField(int control, const std::string& message) {
  wxDialog* w = GetWindow();
  if (!w) return false;
  if (!m_bDetailsShown) {
    m_bDetailsShown = TRUE;
    if (auto* box = Find<wxCheckBox>(w, IDC_START_DETAILS)) box->SetValue(true);
    ShowDetails(TRUE);
  }
  if (wxWindow* c = w->FindWindow(control)) c->SetFocus();
  plat::gui::MessageBox(w, message, DialogCaption(w), MB_OK | MB_ICONERROR);
  return false;
}

void CStartSearchDlg::LoadFromProfile() {
  if (!m_pDBProfile) return;
  // The members take the profile values even before a window exists; the controls are updated only
  // when it does.
  m_strInputDir = m_pDBProfile->GetInputDir();
  m_strInputFile = m_pDBProfile->GetInputFile();
  if (wxDialog* w = GetWindow()) {
    if (auto* c = Find<wxStaticText>(w, IDC_KEY_COUNT)) c->SetLabel(wxString::Format("%d", m_pDBProfile->GetItemCount()));
    if (auto* c = Find<wxTextCtrl>(w, IDC_INPUT_DIR)) c->ChangeValue(plat::gui::ToWx(m_strInputDir));
    if (auto* c = Find<wxTextCtrl>(w, IDC_INPUT_FILE)) c->ChangeValue(plat::gui::ToWx(m_strInputFile));
  }
}

bool CStartSearchDlg::DoDataExchange(bool save) {
  if (!CStartCopyDlg::DoDataExchange(save)) return false;
  wxDialog* w = GetWindow();
  if (!save || !w || !m_pDBProfile) return true;
  for (auto [id, member] : {std::pair<int, std::string*>{IDC_INPUT_DIR, &m_strInputDir},
                            std::pair<int, std::string*>{IDC_INPUT_FILE, &m_strInputFile}}) {
    auto* edit = Find<wxTextCtrl>(w, id);
    // A missing edit counts as empty and so fails the emptiness checks below. Text that can't be
    // converted fails with IDS_BAD_CHARACTERS.
    std::optional<std::string> text = edit ? plat::gui::FromWx(edit->GetValue()) : std::string();
    if (!text) return FailField(id, plat::LoadString(IDS_BAD_CHARACTERS));
    *member = *text;
  }
  // Both fields are read before either is checked, and the profile changes only when both are
  // non-empty.
  if (m_strInputDir.empty()) return FailField(IDC_INPUT_DIR, plat::LoadString(IDS_NO_INPUT_DIR));
  if (m_strInputFile.empty()) return FailField(IDC_INPUT_FILE, plat::LoadString(IDS_NO_INPUT_FILE));
  m_pDBProfile->SetInputDir(m_strInputDir);
  m_pDBProfile->SetInputFile(m_strInputFile);
  return true;
}

void CStartSearchDlg::OnProfileSettings() {
  if (!m_pDBProfile) return;
  DoDataExchange(true);  // a refused field still lets the sheet open
  plat::gui::PropertySheet sheet(IDS_DATABASE_CAPTION, GetWindow());
  sheet.SetPropertiesTitle();
  sheet.AddPage(&PageOf(*m_pDBProfile));
  AddDatabasePages(sheet, *m_pDBProfile);
  // Only a sheet that isn't cancelled reloads the fields from the profile, replacing what was
  // typed.
  if (sheet.DoModal() != IDCANCEL) LoadFromProfile();
}

// ---- Output side: the dialog the view runs ----

CStartCreateDlg::CStartCreateDlg(wxWindow* parent) : CStartSearchDlg(IDD, parent) {}

wxString CStartCreateDlg::Caption() const { return Text(IDT_CAPTION); }

BOOL CStartCreateDlg::RunModal(CConfigDB* profile) {
  // Without a profile, nothing is shown and FALSE is returned.
  if (!profile) return FALSE;
  m_pDBProfile = profile;
  return ShowDialog();
}

void CStartCreateDlg::AddSettingsGroup(wxWindow* details, wxSizer* inner) {
  auto* group = new wxStaticBoxSizer(wxVERTICAL, details, Text(IDT_DATABASE_GROUP));
  auto* count = new wxBoxSizer(wxHORIZONTAL);
  count->Add(new wxStaticText(details, wxID_ANY, Text(IDT_KEY_COUNT_LABEL)), 0, wxRIGHT, 4);
  // Shows 0 until LoadFromProfile writes the profile's item count.
  count->Add(new wxStaticText(details, IDC_KEY_COUNT, "0", wxDefaultPosition, wxSize(40, -1), wxALIGN_RIGHT), 0,
             wxRIGHT, 4);
  count->Add(new wxStaticText(details, wxID_ANY, Text(IDT_KEY_COUNT_UNIT)));
  group->Add(count, 0, wxALL, 4);
  auto* grid = new wxFlexGridSizer(2, 4, 4);
  grid->AddGrowableCol(1);
  // Each pair is a field id and its label id; the grid places label and field side by side.
  const std::pair<int, int> fields[] = {{IDC_INPUT_DIR, IDT_INPUT_DIR_LABEL},
                                        {IDC_INPUT_FILE, IDT_INPUT_FILE_LABEL},
                                        {IDC_DS_FOLDER, IDT_OUTPUT_DIR_LABEL},
                                        {IDC_CREATE_TABLE, IDT_TABLE_NAME_LABEL}};
  for (const auto& [id, label] : fields) {
    grid->Add(new wxStaticText(details, wxID_ANY, Text(label)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(details, id, wxEmptyString, wxDefaultPosition, wxSize(240, -1)), 1, wxEXPAND);
  }
  group->Add(grid, 0, wxEXPAND | wxALL, 4);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The transfer's number of servers and stop-on-error have no meaning here: kept hidden.
  auto* threads = new wxTextCtrl(details, IDC_START_THREADS, "1", wxDefaultPosition, wxSize(10, -1));
  auto* stop = new wxCheckBox(details, IDC_START_STOP_ON_ERROR, Text(IDC_START_STOP_ON_ERROR));
  row->Add(threads);
  row->Add(stop);
  row->AddStretchSpacer();
  row->Add(new wxButton(details, IDC_PROFILE_SETTINGS, Text(IDC_PROFILE_SETTINGS)));
  group->Add(row, 0, wxEXPAND | wxALL, 4);
  inner->Add(group, 0, wxEXPAND);
  threads->Hide();
  stop->Hide();
}

void CStartCreateDlg::OnInitDialog() {
  CStartCopyDlg::OnInitDialog();
  UpdateText();
}

void CStartCreateDlg::LoadFromProfile() {
  if (!m_pDBProfile) return;
  // The output members are set first; the base call then fills the input side and the key count.
  m_strOutputDir = m_pDBProfile->GetOutputDir();
  m_strTableName = m_pDBProfile->GetTableName();
  CStartSearchDlg::LoadFromProfile();
  if (wxDialog* w = GetWindow()) {
    if (auto* c = Find<wxTextCtrl>(w, IDC_DS_FOLDER)) c->ChangeValue(plat::gui::ToWx(m_strOutputDir));
    if (auto* c = Find<wxTextCtrl>(w, IDC_CREATE_TABLE)) c->ChangeValue(plat::gui::ToWx(m_strTableName));
  }
}

// The mode line, then at most one missing item: the first empty one among input folder, input file
// and, only when creating, output folder and table name. Example: a create profile with both
// inputs set and no output folder gives the create text, a newline, then
// IDS_NO_DATA_SOURCE_FOLDER.
std::string CStartCreateDlg::DescribeRun(const CConfigDB& profile) {
  const bool create = profile.IsCreateDatabase();
  std::string text = plat::LoadString(create ? IDS_CREATE : IDS_INDEX_SEARCH);
  UINT missing = 0;
  if (profile.GetInputDir().empty()) missing = IDS_NO_INPUT_DIR;
  else if (profile.GetInputFile().empty()) missing = IDS_NO_INPUT_FILE;
  else if (create && profile.GetOutputDir().empty()) missing = IDS_NO_DATA_SOURCE_FOLDER;
  else if (create && profile.GetTableName().empty()) missing = IDS_NO_TABLE;
  if (missing) text += "\n" + plat::LoadString(missing);
  return text;
}

void CStartCreateDlg::UpdateText() {
  wxDialog* w = GetWindow();
  if (!w || !m_pDBProfile) return;
  const bool create = m_pDBProfile->IsCreateDatabase();
  // The output folder and table name are used only when creating, so they are disabled otherwise.
  for (int id : {IDC_DS_FOLDER, IDC_CREATE_TABLE})
    if (wxWindow* c = w->FindWindow(id)) c->Enable(create);
  m_strText = DescribeRun(*m_pDBProfile);
  if (auto* c = Find<wxStaticText>(w, IDC_TEXT)) c->SetLabel(plat::gui::ToWx(m_strText));
  // Layout runs again because the new summary can change the label's size.
  w->Layout();
}

bool CStartCreateDlg::DoDataExchange(bool save) {
  if (!CStartSearchDlg::DoDataExchange(save)) return false;
  wxDialog* w = GetWindow();
  if (!save || !w || !m_pDBProfile) return true;
  // Both output fields are converted and stored in the profile in either mode; only creation
  // checks them.
  for (auto [id, member] : {std::pair<int, std::string*>{IDC_DS_FOLDER, &m_strOutputDir},
                            std::pair<int, std::string*>{IDC_CREATE_TABLE, &m_strTableName}}) {
    auto* edit = Find<wxTextCtrl>(w, id);
    std::optional<std::string> text = edit ? plat::gui::FromWx(edit->GetValue()) : std::string();
    if (!text) return FailField(id, plat::LoadString(IDS_BAD_CHARACTERS));
    *member = *text;
  }
  if (m_pDBProfile->IsCreateDatabase()) {
    if (m_strOutputDir.empty()) return FailField(IDC_DS_FOLDER, plat::LoadString(IDS_NO_DATA_SOURCE_FOLDER));
    if (m_strTableName.empty()) return FailField(IDC_CREATE_TABLE, plat::LoadString(IDS_NO_TABLE));
    // The page's checks too: a table name that leaves the folder, a folder that another data
    // source uses (deleting one would delete the other's table).
    std::string message;
    if (!CPageDBConfig::CheckTableName(m_strTableName, message)) return FailField(IDC_CREATE_TABLE, message);
    if (!m_pDBProfile->ConfigPage().CheckFolderNotUsed(m_strOutputDir, m_pDBProfile->GetDSN(), message))
      return FailField(IDC_DS_FOLDER, message);
  }
  m_pDBProfile->SetOutputDir(m_strOutputDir);
  m_pDBProfile->SetTableName(m_strTableName);
  return true;
}

void CStartCreateDlg::OnProfileSettings() {
  // The sheet can change the profile, including whether it creates, so the enabled fields and the
  // summary are recomputed.
  CStartSearchDlg::OnProfileSettings();
  UpdateText();
}
