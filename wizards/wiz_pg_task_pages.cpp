#include "wizards/wiz_pg_task_pages.h"

#include <ctime>

#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wx_text.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "platform/task_scheduler.h"
#include "wizards/task_utils.h"
#include "wizards/wiz_sht_task.h"

namespace {
enum : int {
  IDC_TASK_PATH = 1262,
  IDC_TASK_NAME = 2502,
  IDC_TASK_KIND = 2503,
  IDC_TASK_DATE = 2608,
  IDC_TASK_TIME = 2601,
  IDC_TASK_USER = 3001,
  IDC_TASK_PASSWORD = 3002,
  IDC_TASK_CONFIRM = 3003,
  IDC_TASK_FIN_NAME = 3101,
  IDC_TASK_FIN_SCHEDULE = 3102,
};

wxString Utf8(const char* text) { return wxString::FromUTF8(text); }

// A label and a text box below it; returns the box.
wxTextCtrl* AddTextRow(wxWindow* parent, wxSizer* sizer, const char* labelUtf8, int id, long style = 0) {
  sizer->Add(new wxStaticText(parent, wxID_ANY, Utf8(labelUtf8)), 0, wxLEFT | wxRIGHT | wxTOP, 8);
  auto* box = new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
  sizer->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
  return box;
}

// Moves text between a member and a text box of the page's window.
bool Exchange(wxWindow* page, int id, std::string& member, bool save) {
  auto* box = page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(id)) : nullptr;
  if (!box) return true;
  if (!save) {
    box->ChangeValue(plat::gui::ToWx(member));
    return true;
  }
  auto text = plat::gui::FromWx(box->GetValue());
  if (!text) {
    plat::gui::MessageBox(page, plat::LoadString(50001), g_strAppTitle, MB_OK | MB_ICONERROR);
    box->SetFocus();
    return false;
  }
  member = *text;
  return true;
}

void FocusAll(wxWindow* page, int id) {
  auto* box = page ? dynamic_cast<wxTextCtrl*>(page->FindWindow(id)) : nullptr;
  if (!box) return;
  box->SetFocus();
  box->SelectAll();
}

std::string Now(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}
}  // namespace

CWizPgTaskPage::CWizPgTaskPage(unsigned templateId, unsigned titleId) : PropertyPage(templateId) {
  m_strTitle = plat::LoadString(titleId);
  SetTitle(m_strTitle);
}

bool CWizPgTaskPage::OnInitDialog() {
  m_pSheet = dynamic_cast<CWizShtTask*>(GetSheet());
  return PropertyPage::OnInitDialog();
}

// ---- page 0 ----
CWizPgTaskProfile::CWizPgTaskProfile() : CWizPgTaskPage(IDD_WIZ_TASK_PROFILE, 253) {}

bool CWizPgTaskProfile::OnInitDialog() {
  m_strPath = plat::GetPrivateProfileString("WizShtTask", "ProfileName", "", "win.ini");
  return CWizPgTaskPage::OnInitDialog();
}

void CWizPgTaskProfile::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddTextRow(parent, top, "コンソールタスクを選択してください(&F)", IDC_TASK_PATH, wxTE_NOHIDESEL);
  parent->SetSizer(top);
}

bool CWizPgTaskProfile::DoDataExchange(bool save) { return Exchange(GetWindow(), IDC_TASK_PATH, m_strPath, save); }

bool CWizPgTaskProfile::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  SetWizardButtons(PSWIZB_NEXT);
  return true;
}

long CWizPgTaskProfile::OnWizardNext() {
  if (!UpdateData(true)) return plat::gui::kWizardStay;
  const std::size_t dot = plat::cp932::ReverseFind(m_strPath, '.');
  if (dot != std::string::npos && plat::cp932::EqualsNoCase(m_strPath.substr(dot + 1), "vrj")) return IDD_WIZ_TASK_MAIN;
  plat::gui::MessageBox(GetWindow(), plat::LoadString(264), g_strAppTitle, MB_OK | MB_ICONERROR);
  FocusAll(GetWindow(), IDC_TASK_PATH);
  return plat::gui::kWizardStay;
}

// ---- page 1 ----
CWizPgTaskMain::CWizPgTaskMain() : CWizPgTaskPage(IDD_WIZ_TASK_MAIN, 245) {}

bool CWizPgTaskMain::OnInitDialog() {
  m_strName = plat::LoadString(252);
  return CWizPgTaskPage::OnInitDialog();
}

void CWizPgTaskMain::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddTextRow(parent, top, "タスク名を入力してください(&T)", IDC_TASK_NAME)->SetMaxLength(64);
  const wxString kinds[] = {Utf8("日単位(&D)"), Utf8("週単位(&W)"), Utf8("月単位(&M)"), Utf8("一回だけ実行(&O)"),
                            Utf8("今すぐ実行(&C)")};
  top->Add(new wxRadioBox(parent, IDC_TASK_KIND, Utf8("このタスクの実行:"), wxDefaultPosition, wxDefaultSize, 5, kinds, 1),
           0, wxEXPAND | wxALL, 8);
  parent->SetSizer(top);
}

bool CWizPgTaskMain::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  if (auto* kind = w ? dynamic_cast<wxRadioBox*>(w->FindWindow(IDC_TASK_KIND)) : nullptr) {
    if (save)
      m_nKind = kind->GetSelection();
    else if (m_nKind >= 0)
      kind->SetSelection(m_nKind);
  }
  return Exchange(w, IDC_TASK_NAME, m_strName, save);
}

bool CWizPgTaskMain::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

long CWizPgTaskMain::OnWizardNext() {
  if (!UpdateData(true)) return plat::gui::kWizardStay;
  std::string trimmed = m_strName;
  TrimSpaces(trimmed);
  if (trimmed.empty() || m_nKind < 0) return plat::gui::kWizardStay;
  if (m_nKind <= 3) {
    if (m_pSheet && m_pSheet->TaskExists(trimmed + ".job")) {
      plat::gui::MessageBox(GetWindow(), plat::LoadString(266), g_strAppTitle, MB_OK | MB_ICONERROR);
      FocusAll(GetWindow(), IDC_TASK_NAME);
      return plat::gui::kWizardStay;
    }
    return CWizShtTask::TriggerPageTemplate(m_nKind);
  }
  if (plat::gui::MessageBox(GetWindow(), plat::LoadString(267), g_strAppTitle, MB_YESNO | MB_ICONINFORMATION) != IDYES)
    return plat::gui::kWizardStay;
  if (m_pSheet && m_pSheet->RunNow()) m_pSheet->EndDialog(IDCANCEL);
  return plat::gui::kWizardStay;
}

// ---- pages 2 to 5 ----
CWizPgTaskTrigger::CWizPgTaskTrigger(unsigned templateId, unsigned titleId) : CWizPgTaskPage(templateId, titleId) {
  m_strDate = Now("%Y/%m/%d");
  m_strTime = Now("%H:%M");
}

void CWizPgTaskTrigger::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, wxID_ANY, Utf8("このタスクを開始する日時を選択してください。")), 0, wxALL, 8);
  AddTextRow(parent, top, "開始日(&D):", IDC_TASK_DATE);
  AddTextRow(parent, top, "開始時刻(&T):", IDC_TASK_TIME);
  parent->SetSizer(top);
}

bool CWizPgTaskTrigger::DoDataExchange(bool save) {
  return Exchange(GetWindow(), IDC_TASK_DATE, m_strDate, save) && Exchange(GetWindow(), IDC_TASK_TIME, m_strTime, save);
}

bool CWizPgTaskTrigger::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

long CWizPgTaskTrigger::OnWizardNext() {
  if (!UpdateData(true)) return plat::gui::kWizardStay;
  if (!m_pSheet) return plat::gui::kWizardStay;
  TASK_TRIGGER& t = m_pSheet->m_trigger;
  t = TASK_TRIGGER{};
  ParseBeginDate(t, m_strDate);
  ParseStartTime(t, m_strTime);
  t.cbTriggerSize = sizeof(TASK_TRIGGER);
  switch (GetTemplateId()) {
    case IDD_WIZ_TASK_DAY:
      t.TriggerType = TASK_TIME_TRIGGER_DAILY;
      t.Type.Daily.DaysInterval = 1;
      break;
    case IDD_WIZ_TASK_WEEK:
      t.TriggerType = TASK_TIME_TRIGGER_WEEKLY;
      t.Type.Weekly.WeeksInterval = 1;
      t.Type.Weekly.rgfDaysOfTheWeek = TASK_MONDAY;
      break;
    case IDD_WIZ_TASK_MONTH:
      t.TriggerType = TASK_TIME_TRIGGER_MONTHLYDATE;
      t.Type.MonthlyDate.rgfDays = 1;
      t.Type.MonthlyDate.rgfMonths = TASK_ALL_MONTHS;
      break;
    default:
      t.TriggerType = TASK_TIME_TRIGGER_ONCE;
      break;
  }
  m_pSheet->m_strSummary = plat::FormatMessage(plat::LoadString(257), {m_strDate, m_strTime});
  return IDD_WIZ_TASK_ACCOUNT;
}

long CWizPgTaskTrigger::OnWizardBack() { return IDD_WIZ_TASK_MAIN; }

CWizPgTaskDay::CWizPgTaskDay() : CWizPgTaskTrigger(IDD_WIZ_TASK_DAY, 246) {}
CWizPgTaskWeek::CWizPgTaskWeek() : CWizPgTaskTrigger(IDD_WIZ_TASK_WEEK, 247) {}
CWizPgTaskMonth::CWizPgTaskMonth() : CWizPgTaskTrigger(IDD_WIZ_TASK_MONTH, 248) {}
CWizPgTaskOnce::CWizPgTaskOnce() : CWizPgTaskTrigger(IDD_WIZ_TASK_ONCE, 249) {}

// ---- page 6 ----
CWizPgTaskAccount::CWizPgTaskAccount() : CWizPgTaskPage(IDD_WIZ_TASK_ACCOUNT, 250) {}

bool CWizPgTaskAccount::OnInitDialog() {
  // The logged-on user; tasks run under the account that owns the crontab.
  if (auto user = plat::cp932::FromUtf8(plat::CurrentUserName())) m_strUser = *user;
  return CWizPgTaskPage::OnInitDialog();
}

void CWizPgTaskAccount::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  AddTextRow(parent, top, "ユーザー名(&A):", IDC_TASK_USER)->SetMaxLength(64);
  AddTextRow(parent, top, "パスワード(&P):", IDC_TASK_PASSWORD, wxTE_PASSWORD)->SetMaxLength(64);
  AddTextRow(parent, top, "パスワードの確認入力(&C):", IDC_TASK_CONFIRM, wxTE_PASSWORD)->SetMaxLength(64);
  parent->SetSizer(top);
}

bool CWizPgTaskAccount::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  return Exchange(w, IDC_TASK_USER, m_strUser, save) && Exchange(w, IDC_TASK_PASSWORD, m_strPassword, save) &&
         Exchange(w, IDC_TASK_CONFIRM, m_strConfirm, save);
}

bool CWizPgTaskAccount::OnSetActive() {
  CWizPgTaskPage::OnSetActive();
  SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  return true;
}

long CWizPgTaskAccount::OnWizardNext() {
  if (!UpdateData(true)) return plat::gui::kWizardStay;
  std::string user = m_strUser;
  TrimSpaces(user);
  if (user.empty() || !plat::cp932::EqualsNoCase(m_strPassword, m_strConfirm)) return plat::gui::kWizardStay;
  return IDD_WIZ_TASK_FIN;
}

long CWizPgTaskAccount::OnWizardBack() {
  const unsigned page = m_pSheet ? CWizShtTask::TriggerPageTemplate(m_pSheet->m_pgMain.m_nKind) : 0;
  return page ? static_cast<long>(page) : plat::gui::kWizardGoOn;
}

// ---- page 7 ----
CWizPgTaskFin::CWizPgTaskFin() : CWizPgTaskPage(IDD_WIZ_TASK_FIN, 251) {}

void CWizPgTaskFin::CreateControls(wxWindow* parent) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new wxStaticText(parent, wxID_ANY, Utf8("スケジュールされたタスク:")), 0, wxALL, 8);
  top->Add(new wxStaticText(parent, IDC_TASK_FIN_NAME, wxEmptyString), 0, wxLEFT | wxRIGHT, 16);
  top->Add(new wxStaticText(parent, wxID_ANY, Utf8("このタスクの実行予定時間は次のとおりです:")), 0, wxALL, 8);
  top->Add(new wxStaticText(parent, IDC_TASK_FIN_SCHEDULE, wxEmptyString), 0, wxLEFT | wxRIGHT, 16);
  top->Add(new wxStaticText(parent, wxID_ANY, Utf8("[完了]をクリックすると、このタスクがスケジュールに追加されます。")), 0,
           wxALL, 8);
  parent->SetSizer(top);
}

bool CWizPgTaskFin::DoDataExchange(bool save) {
  wxWindow* w = GetWindow();
  if (!save && w) {
    if (auto* name = w->FindWindow(IDC_TASK_FIN_NAME)) name->SetLabel(plat::gui::ToWx(m_strTaskName));
    if (auto* schedule = w->FindWindow(IDC_TASK_FIN_SCHEDULE)) schedule->SetLabel(plat::gui::ToWx(m_strSchedule));
  }
  return true;
}

bool CWizPgTaskFin::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  if (m_pSheet) {
    m_strTaskName = m_pSheet->GetTaskName();
    m_strSchedule = m_pSheet->m_strSummary;
  }
  UpdateData(false);
  return true;
}

long CWizPgTaskFin::OnWizardBack() { return IDD_WIZ_TASK_ACCOUNT; }

bool CWizPgTaskFin::OnWizardFinish() {
  if (!m_pSheet) return false;
  if (!m_pSheet->RegisterTask()) {
    plat::gui::MessageBox(GetWindow(), g_strTaskError, g_strAppTitle, MB_OK | MB_ICONERROR);
    return false;
  }
  plat::WritePrivateProfileString("WizShtTask", "ProfileName", m_pSheet->GetConsoleTaskPath().c_str(), "win.ini");
  return true;
}
