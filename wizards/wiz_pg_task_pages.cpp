/*
 * Builds and drives four pages of the scheduling wizard: the console task file, the task's name
 * and kind, the run-as account, and the confirmation. Each page makes its controls in
 * CreateControls, moves values between boxes and members in DoDataExchange(save), and re-reads its
 * boxes in UpdateWizardButtons after each edit to enable Back and Next. OnWizardNext returns the
 * template id of the page to show, or kWizardStay to stay put; the main page picks a trigger page
 * through CWizShtTask::TriggerPageTemplate, and the account page's Back returns to that same page.
 * The confirmation page copies the task name and summary from the sheet whenever it is shown. Its
 * Finish registers the task and writes the console task path to win.ini, where the profile page
 * reads it back at its next init.
 */
#include "wizards/wiz_pg_task_pages.h"

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/file_dialog.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/path_text.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "wizards/task_page_layout.h"
#include "wizards/task_utils.h"
#include "wizards/wiz_sht_task.h"

namespace {
// Spacing unit for sizer borders; rows use half of it between radio buttons and twice it below the
// file row.
constexpr int kGap = 8;

// Dialog texts are UTF-8, so they are converted explicitly instead of through the locale's default
// conversion.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// Every edit box made here is capped at 64 characters, and wxTE_NOHIDESEL keeps its selection
// shown even while the box lacks focus.
wxTextCtrl* MakeEdit(wxWindow* parent, int id, long style = 0) {
  auto* edit = new wxTextCtrl(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, style | wxTE_NOHIDESEL);
  edit->SetMaxLength(64);
  return edit;
}
}  // namespace

// Sizes are in dialog units; the header's defaults give the common page size, and the confirmation
// page passes its own height.
CWizPgTaskPage::CWizPgTaskPage(unsigned templateId, unsigned titleId, int widthDu, int heightDu)
    : PropertyPage(templateId) {
  m_strTitle = plat::LoadString(titleId);
  SetTitle(m_strTitle);
  SetTemplateSize(widthDu, heightDu);
}

// Derived pages call this last, after setting their members. m_pSheet stays null if the sheet is
// not a CWizShtTask, and several handlers test it before use.
bool CWizPgTaskPage::OnInitDialog() {
  m_pSheet = dynamic_cast<CWizShtTask*>(GetSheet());
  return PropertyPage::OnInitDialog();
}

// ---- page 0: the console task file ----
CWizPgTaskProfile::CWizPgTaskProfile() : CWizPgTaskPage(IDD_WIZ_TASK_PROFILE, IDS_SCHEDULE_CAPTION) {}

// A drop-down combo (typing allowed) with a Browse button beside it; the combo takes the row's
// spare width.
void CWizPgTaskProfile::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginTaskPage(parent);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_PROFILE, IDT_HEADING));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* combo = new wxComboBox(parent, IDC_WIZ_PROFILE, wxString(), wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_DROPDOWN);
  row->Add(combo, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, kGap / 2);
  auto* browse = new wxButton(parent, IDC_WIZ_BROWSE, U(plat::DialogText(IDD_WIZ_TASK_PROFILE, IDC_WIZ_BROWSE)));
  row->Add(browse, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxEXPAND | wxBOTTOM, 2 * kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_PROFILE, IDT_NOTE));
  // Typing and picking a listed entry raise different events, so both re-evaluate Next.
  combo->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateWizardButtons(); });
  combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { UpdateWizardButtons(); });
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
}

// Reloads the recent list under the "ServerConsole" name and refills the combo from it.
bool CWizPgTaskProfile::OnInitDialog() {
  m_recentList = CRecentProfileList();
  m_recentList.SetName("ServerConsole");
  m_recentList.Load();
  if (auto* combo = dynamic_cast<wxComboBox*>(GetWindow()->FindWindow(IDC_WIZ_PROFILE))) {
    combo->Clear();
    // Entries are appended in list order, so a combo index equals a list index; DoDataExchange
    // relies on this when it selects by list index.
    for (int i = 0; i < m_recentList.GetCount(); ++i) combo->Append(plat::gui::ToWx(m_recentList.GetAt(i)));
  }
  // The confirmation page's Finish writes this key; when it was never written the default is empty
  // and the box starts empty.
  m_strPath = plat::GetPrivateProfileString("WizShtTask", "ProfileName", "", "win.ini");
  return CWizPgTaskPage::OnInitDialog();
}

// With no page or no combo, both directions report success so the wizard is not blocked.
bool CWizPgTaskProfile::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  auto* combo = page ? dynamic_cast<wxComboBox*>(page->FindWindow(IDC_WIZ_PROFILE)) : nullptr;
  if (!combo) return true;
  if (save) {
    // A failed read returns false, which makes UpdateData(true) fail and OnWizardNext stay on the
    // page.
    if (!ReadCp932(page, IDC_WIZ_PROFILE, m_strPath)) return false;
    // A name typed without a folder is taken in the folder the file dialog shows: the task runs
    // from another folder. The box shows the full path that is registered.
    const std::string full = plat::path::MakeAbsolute(m_strPath, theApp.m_strProfileDir);
    // Only a changed path is written back; ChangeValue sends no wxEVT_TEXT, so UpdateWizardButtons
    // is not re-entered from here.
    if (full != m_strPath) {
      m_strPath = full;
      combo->ChangeValue(plat::gui::ToWx(m_strPath));
    }
    return true;
  }
  // The entry that is the path, else the first that begins with it (ignoring case); else the
  // path as text. An empty path leaves the box empty.
  int match = -1;
  // Two passes: an exact match anywhere wins over a prefix match. With path "D:\\t" and entries
  // {"D:\\t\\a.vrj", "d:\\T"}, the first pass picks index 1; without "d:\\T" the second pass picks
  // index 0.
  if (!m_strPath.empty()) {
    for (int i = 0; i < m_recentList.GetCount() && match < 0; ++i)
      if (plat::cp932::EqualsNoCase(m_recentList.GetAt(i), m_strPath)) match = i;
    for (int i = 0; i < m_recentList.GetCount() && match < 0; ++i) {
      const std::string entry = m_recentList.GetAt(i);
      if (entry.size() >= m_strPath.size() && plat::cp932::EqualsNoCase(entry.substr(0, m_strPath.size()), m_strPath))
        match = i;
    }
  }
  // Selection is used only for an index the combo actually holds; otherwise, and when nothing
  // matched, the raw path is shown as text.
  if (match >= 0 && match < static_cast<int>(combo->GetCount()))
    combo->SetSelection(match);
  else
    combo->ChangeValue(plat::gui::ToWx(m_strPath));
  return true;
}

// Runs each time the page is shown so Next reflects the box's current text.
bool CWizPgTaskProfile::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  UpdateWizardButtons();
  return true;
}

// A value that fails conversion leaves m_strPath as it was. Only Next is offered because there is
// no earlier page; a path of spaces only disables it, but m_strPath itself keeps the spaces.
void CWizPgTaskProfile::UpdateWizardButtons() {
  wxWindow* page = GetWindow();
  if (auto* combo = page ? dynamic_cast<wxComboBox*>(page->FindWindow(IDC_WIZ_PROFILE)) : nullptr) {
    if (auto text = plat::gui::FromWx(combo->GetValue())) m_strPath = *text;
  }
  std::string trimmed = m_strPath;
  TrimSpaces(trimmed);
  SetWizardButtons(trimmed.empty() ? 0u : static_cast<unsigned>(PSWIZB_NEXT));
}

// The dialog starts in the profile folder, the same folder DoDataExchange uses to complete a bare
// file name.
void CWizPgTaskProfile::OnBrowse() {
  plat::gui::FileDialog dialog(true, "vrj", "", plat::LoadString(IDS_CONSOLE_TASK_FILTER), GetWindow());
  dialog.SetOverwritePrompt(false);
  dialog.SetInitialDir(theApp.m_strProfileDir);
  // Cancel leaves the path and the box unchanged.
  if (dialog.DoModal() != IDOK) return;
  m_strPath = dialog.GetPathName();
  if (auto* combo = dynamic_cast<wxComboBox*>(GetWindow()->FindWindow(IDC_WIZ_PROFILE)))
    combo->ChangeValue(plat::gui::ToWx(m_strPath));
  UpdateWizardButtons();
}

// Only the text after the last '.' decides: "a.VRJ" passes, "a.vrj.bak" and "a." fail, and a path
// with no dot fails.
bool CWizPgTaskProfile::HasConsoleTaskExtension(const std::string& path) {
  const std::size_t dot = plat::cp932::ReverseFind(path, '.');
  return dot != std::string::npos && plat::cp932::EqualsNoCase(path.substr(dot + 1), "vrj");
}

// The saved (possibly completed) path is checked; a wrong extension reports an error and selects
// the box text for retyping.
long CWizPgTaskProfile::OnWizardNext() {
  if (!UpdateData(true)) return plat::gui::kWizardStay;
  if (HasConsoleTaskExtension(m_strPath)) return IDD_WIZ_TASK_MAIN;
  plat::gui::MessageBox(GetWindow(), plat::LoadString(IDS_BAD_TASK_NAME), g_strAppTitle, MB_OK | MB_ICONERROR);
  FocusAndSelectAll(GetWindow(), IDC_WIZ_PROFILE);
  return plat::gui::kWizardStay;
}

// ---- page 1: the task's name and kind ----
CWizPgTaskMain::CWizPgTaskMain() : CWizPgTaskPage(IDD_WIZ_TASK_MAIN, IDS_TASK_MAIN_TITLE) {}

// A name box, then five kind buttons whose ids run consecutively from IDC_TASK_DAILY in the order
// of m_nKind.
void CWizPgTaskMain::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginTaskPage(parent);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_MAIN, IDT_HEADING));
  wxTextCtrl* name = MakeEdit(parent, IDC_TASK_NAME);
  column->Add(name, 0, wxEXPAND | wxBOTTOM, kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_MAIN, IDT_RUN_LABEL));
  // A group's first radio button is always on: an unshown one stands for "no kind yet".
  auto* none = new wxRadioButton(parent, IDC_TASK_NO_KIND, wxString(), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  none->Hide();
  // The lambda captures kind, so a click stores the same 0 to 4 index that m_nKind documents.
  for (int kind = 0; kind < 5; ++kind) {
    const int id = IDC_TASK_DAILY + kind;
    auto* radio = new wxRadioButton(parent, id, U(plat::DialogText(IDD_WIZ_TASK_MAIN, id)));
    column->Add(radio, 0, wxLEFT | wxBOTTOM, kGap / 2);
    radio->Bind(wxEVT_RADIOBUTTON, [this, kind](wxCommandEvent&) {
      m_nKind = kind;
      UpdateWizardButtons();
    });
  }
  // Checking the hidden button leaves all five visible ones unchecked, matching m_nKind of -1.
  none->SetValue(true);
  name->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateWizardButtons(); });
}

// The default name is the application name; m_nKind keeps -1, so Next stays disabled until a kind
// is picked.
bool CWizPgTaskMain::OnInitDialog() {
  m_strName = plat::LoadString(IDS_APP_NAME);
  return CWizPgTaskPage::OnInitDialog();
}

// The kind is only loaded here, never saved: the radio handlers already keep m_nKind current.
bool CWizPgTaskMain::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  if (!page) return true;
  if (!save) {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(IDC_TASK_NAME))) edit->ChangeValue(plat::gui::ToWx(m_strName));
    if (auto* radio = dynamic_cast<wxRadioButton*>(page->FindWindow(m_nKind >= 0 ? IDC_TASK_DAILY + m_nKind : IDC_TASK_NO_KIND)))
      radio->SetValue(true);
    return true;
  }
  if (!ReadCp932(page, IDC_TASK_NAME, m_strName)) return false;
  TrimSpaces(m_strName);
  return true;
}

bool CWizPgTaskMain::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  UpdateWizardButtons();
  return true;
}

// Next needs both a chosen kind and a non-blank name; m_strName is trimmed as a side effect.
void CWizPgTaskMain::UpdateWizardButtons() {
  wxWindow* page = GetWindow();
  if (auto* edit = page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(IDC_TASK_NAME)) : nullptr) {
    if (auto text = plat::gui::FromWx(edit->GetValue())) m_strName = *text;
  }
  TrimSpaces(m_strName);
  SetWizardButtons(m_nKind >= 0 && !m_strName.empty() ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// Rejects "..", '/', '\\', control characters and DEL. A non-empty name whose conversion yields
// nothing is also refused. For example, "a/b", "x..y" and a name with a tab all fail.
bool CWizPgTaskMain::IsUsableTaskName(const std::string& name) {
  if (name.empty() || name.find("..") != std::string::npos) return false;
  const std::wstring wide = AnsiToWide(name);
  if (wide.empty()) return false;
  for (wchar_t c : wide)
    if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// Kinds 0 to 3 are checked and lead to a trigger page. Kind 4 never advances: it asks to run now
// and always returns kWizardStay.
long CWizPgTaskMain::OnWizardNext() {
  if (!UpdateData(true)) return plat::gui::kWizardStay;
  if (m_nKind < 0 || m_strName.empty()) return plat::gui::kWizardStay;
  if (m_nKind <= 3) {
    if (!IsUsableTaskName(m_strName)) {
      const std::string message = plat::FormatMessage(plat::LoadString(IDS_TASK_NAME_REFUSED), {m_strName});
      plat::gui::MessageBox(GetWindow(), message, g_strAppTitle, MB_OK | MB_ICONERROR);
      FocusAndSelectAll(GetWindow(), IDC_TASK_NAME);
      return plat::gui::kWizardStay;
    }
    // The duplicate test uses the task file name, so "Backup" is looked up as "Backup.job".
    if (m_pSheet && m_pSheet->TaskExists(m_strName + ".job")) {
      plat::gui::MessageBox(GetWindow(), plat::LoadString(IDS_TASK_NAME_EXISTS), g_strAppTitle, MB_OK | MB_ICONERROR);
      FocusAndSelectAll(GetWindow(), IDC_TASK_NAME);
      return plat::gui::kWizardStay;
    }
    // Maps the kind to the template id of its trigger page (daily, weekly, monthly or once).
    return CWizShtTask::TriggerPageTemplate(m_nKind);
  }
  if (plat::gui::MessageBox(GetWindow(), plat::LoadString(IDS_RUN_NOW_QUESTION), g_strAppTitle, MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return plat::gui::kWizardStay;
  // A failed run leaves the wizard open on this page; a successful one closes the sheet with
  // IDCANCEL instead of going through Finish.
  if (m_pSheet && m_pSheet->RunNow()) m_pSheet->EndDialog(IDCANCEL);
  return plat::gui::kWizardStay;
}

// ---- page 6: the run-as account ----
CWizPgTaskAccount::CWizPgTaskAccount() : CWizPgTaskPage(IDD_WIZ_TASK_ACCOUNT, IDS_TASK_ACCOUNT_TITLE) {}

// A two-column grid with labels beside boxes; column 1 grows, and both password boxes hide their
// text.
void CWizPgTaskAccount::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginTaskPage(parent);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_ACCOUNT, IDT_HEADING));
  column->AddSpacer(kGap / 2);
  // Each label beside its box: three rows fit the page's height.
  auto* grid = new wxFlexGridSizer(2, kGap / 2, kGap);
  grid->AddGrowableCol(1);
  const std::pair<int, int> rows[] = {{IDT_USER_LABEL, IDC_TASK_USER},
                                      {IDT_PASSWORD_LABEL, IDC_TASK_PASSWORD},
                                      {IDT_CONFIRM_LABEL, IDC_TASK_CONFIRM}};
  for (const auto& [label, id] : rows) {
    grid->Add(new wxStaticText(parent, wxID_ANY, U(plat::DialogText(IDD_WIZ_TASK_ACCOUNT, label))), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(MakeEdit(parent, id, id == IDC_TASK_USER ? 0 : wxTE_PASSWORD), 1, wxEXPAND);
  }
  column->Add(grid, 0, wxEXPAND | wxBOTTOM, kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_ACCOUNT, IDT_NOTE));
  // The boxes were just created under these ids, so FindWindow reaches each of them to bind its
  // text event.
  for (int id : {IDC_TASK_USER, IDC_TASK_PASSWORD, IDC_TASK_CONFIRM})
    parent->FindWindow(id)->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateWizardButtons(); });
}

// The user box starts with the workstation's user name; both password members start empty.
bool CWizPgTaskAccount::OnInitDialog() {
  m_strUser = WorkstationUserName();
  return CWizPgTaskPage::OnInitDialog();
}

// Only the user name is trimmed on save; passwords are stored exactly as typed so CanGoOn compares
// them unaltered.
bool CWizPgTaskAccount::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  if (!page) return true;
  std::string* members[3] = {&m_strUser, &m_strPassword, &m_strConfirm};
  const int ids[3] = {IDC_TASK_USER, IDC_TASK_PASSWORD, IDC_TASK_CONFIRM};
  for (int i = 0; i < 3; ++i) {
    if (save) {
      if (!ReadCp932(page, ids[i], *members[i])) return false;
      if (i == 0) TrimSpaces(m_strUser);  // the name Next was enabled for is the one registered
    } else if (auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(ids[i]))) {
      edit->ChangeValue(plat::gui::ToWx(*members[i]));
    }
  }
  return true;
}

bool CWizPgTaskAccount::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  UpdateWizardButtons();
  return true;
}

// Two empty passwords count as matching; only the user name must be non-blank.
bool CWizPgTaskAccount::CanGoOn() const {
  std::string user = m_strUser;
  TrimSpaces(user);
  return !user.empty() && m_strPassword == m_strConfirm;
}

// Unlike the other pages, a box whose text fails conversion empties its member here.
void CWizPgTaskAccount::UpdateWizardButtons() {
  wxWindow* page = GetWindow();
  std::string* members[3] = {&m_strUser, &m_strPassword, &m_strConfirm};
  const int ids[3] = {IDC_TASK_USER, IDC_TASK_PASSWORD, IDC_TASK_CONFIRM};
  for (int i = 0; i < 3 && page; ++i) {
    auto* edit = dynamic_cast<wxTextCtrl*>(page->FindWindow(ids[i]));
    if (!edit) continue;
    auto text = plat::gui::FromWx(edit->GetValue());
    *members[i] = text ? *text : std::string();
  }
  TrimSpaces(m_strUser);
  SetWizardButtons(CanGoOn() ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// Rechecks with the saved values, because a save can differ from what UpdateWizardButtons last
// read.
long CWizPgTaskAccount::OnWizardNext() {
  if (!UpdateData(true) || !CanGoOn()) return plat::gui::kWizardStay;
  return IDD_WIZ_TASK_FIN;
}

// Returns to the trigger page for the kind chosen on the main page; a zero template id, or no
// sheet, returns kWizardGoOn instead.
long CWizPgTaskAccount::OnWizardBack() {
  const unsigned page = m_pSheet ? CWizShtTask::TriggerPageTemplate(m_pSheet->m_pgMain.m_nKind) : 0;
  return page ? static_cast<long>(page) : plat::gui::kWizardGoOn;
}

// ---- page 7: confirmation ----
CWizPgTaskFin::CWizPgTaskFin() : CWizPgTaskPage(IDD_WIZ_TASK_FIN, IDS_TASK_FIN_TITLE, kTaskPageWidthDu, 135) {}

// An icon beside the task name, then a schedule text box that is one column wide (less a gap) and
// 48 DIP tall.
void CWizPgTaskFin::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BeginTaskPage(parent);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_FIN, IDT_HEADING));
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(parent, IDC_TASK_FIN_ICON, AppIconBitmap(IDI_TRANSFER)), 0, wxRIGHT, kGap);
  row->Add(new wxStaticText(parent, IDC_TASK_FIN_NAME, wxString()), 1, wxALIGN_CENTER_VERTICAL);
  column->Add(row, 0, wxEXPAND | wxBOTTOM, kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_FIN, IDT_SCHEDULE_LABEL));
  auto* schedule = new wxStaticText(parent, IDC_TASK_FIN_SCHEDULE, wxString(), wxDefaultPosition,
                                    wxSize(TaskColumnWidth(parent) - kGap, parent->FromDIP(48)));
  column->Add(schedule, 0, wxEXPAND | wxLEFT | wxBOTTOM, kGap);
  AddLabel(parent, column, plat::DialogText(IDD_WIZ_TASK_FIN, IDT_NOTE));
}

// Display only: a save stores nothing. The schedule is rewrapped to the column width on each load
// so a long summary breaks inside its box.
bool CWizPgTaskFin::DoDataExchange(bool save) {
  wxWindow* page = GetWindow();
  if (save || !page) return true;
  if (auto* name = page->FindWindow(IDC_TASK_FIN_NAME)) name->SetLabel(plat::gui::ToWx(m_strTaskName));
  if (auto* schedule = dynamic_cast<wxStaticText*>(page->FindWindow(IDC_TASK_FIN_SCHEDULE))) {
    schedule->SetLabel(plat::gui::ToWx(m_strSchedule));
    plat::gui::WrapText(schedule, TaskColumnWidth(page) - kGap);
  }
  return true;
}

// The members are filled from the sheet before UpdateData(false), so the controls show this run's
// name and summary rather than the last ones.
bool CWizPgTaskFin::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  if (m_pSheet) {
    m_strTaskName = m_pSheet->GetTaskName();
    m_strSchedule = m_pSheet->m_strSummary;
  }
  UpdateData(false);
  return true;
}

// The confirmation page always goes back to the account page.
long CWizPgTaskFin::OnWizardBack() { return IDD_WIZ_TASK_ACCOUNT; }

// Returning false keeps the wizard open; every refusal below also reports why or moves to the page
// to correct.
bool CWizPgTaskFin::OnWizardFinish() {
  if (!m_pSheet) return false;
  // A one-time start that went by while the wizard was open would never run: back to its time.
  if (m_pSheet->m_trigger.TriggerType == TASK_TIME_TRIGGER_ONCE && m_pSheet->m_pgOnce.RefusePassedStart(m_pSheet->m_trigger))
    return false;
  // RegisterTask fills error with the text shown to the user when it fails.
  std::string error;
  if (!m_pSheet->RegisterTask(error)) {
    plat::gui::MessageBox(GetWindow(), error, g_strAppTitle, MB_OK | MB_ICONERROR);
    return false;
  }
  // Stored only after a successful registration, so the next wizard run preselects this file.
  plat::WritePrivateProfileString("WizShtTask", "ProfileName", m_pSheet->GetConsoleTaskPath().c_str(), "win.ini");
  return true;
}
