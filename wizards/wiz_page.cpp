/*
 * Implements the profile-choosing wizard page, the console-task first page and the Finish page. A
 * CWizPage keeps its choice (new or existing), its path and its hide flag in members and in
 * CDialogFields, so they outlast its window. Next validates the path, resets the bound live
 * CConfig page and, for an existing profile, opens it there. CWizTaskWelcome's Next reads the task
 * file and loads each bound page's profile from it. Finish reaches CWizTaskWelcome::SaveProfile,
 * which saves every bound page's new profile, then writes the task file and records it in the
 * recent list.
 */
#include "wizards/wiz_page.h"

#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/dialog_texts.h"
#include "platform/file_system.h"
#include "platform/gui/dialog_font.h"
#include "platform/gui/message_box.h"
#include "platform/gui/wx_text.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/path_text.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "platform/system_messages.h"
#include "profiles/config.h"
#include "profiles/config_page_window.h"
#include "profiles/dialog_controls_window.h"
#include "resources/resource_ids.h"
#include "wizards/console_task_file.h"
#include "wizards/task_page_layout.h"
#include "wizards/task_utils.h"

namespace {
// Border in pixels used throughout the frame; the wrap width also subtracts six of them, 42
// pixels.
constexpr int kGap = 7;

// Dialog texts and resource strings are UTF-8, so each goes through this before reaching a
// control.
wxString U(const char* utf8) { return wxString::FromUTF8(utf8); }

// The wizard's message that a profile could not be opened.
std::string CannotOpenText(const std::string& path) {
  return plat::FormatMessage(plat::LoadString(IDS_CANNOT_OPEN_PROFILE), {path});
}
}  // namespace

// An empty path is refused before any file-system call; attributes that cannot be read, for a
// missing file or one without access, count as no profile file.
bool IsProfileFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = plat::fs::GetFileAttributes(path);
  return attributes != plat::fs::INVALID_FILE_ATTRIBUTES && (attributes & plat::fs::FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Sizers are stacked as heading row, own-controls column and explanation group. Only the column
// has proportion 1, so it takes the spare height and pushes the group to the bottom.
wxBoxSizer* BuildWizardPageFrame(wxWindow* parent, int dialogId, int iconId, int headingId) {
  // Painted in full: a page shown where another was must not let the other show through.
  parent->SetBackgroundColour(parent->GetParent() ? parent->GetParent()->GetBackgroundColour()
                                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  // Texts wrap at the page's width (274 dialog units).
  const int wrap = parent->ConvertDialogToPixels(wxSize(CWizPage::kWidthDu, 0)).x - 6 * kGap;
  auto* page = new wxBoxSizer(wxVERTICAL);
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  // With an icon, the heading sits 14 pixels to its right.
  if (iconId) top->Add(new wxStaticBitmap(parent, wxID_ANY, AppIconBitmap(iconId)), 0, wxRIGHT, kGap * 2);
  auto* heading = new wxStaticText(parent, headingId, U(plat::DialogText(dialogId, IDT_HEADING)));
  // The heading wraps 48 pixels narrower than the body, with or without an icon.
  plat::gui::WrapText(heading, wrap - 48);
  top->Add(heading, 1, wxALIGN_CENTER_VERTICAL);
  page->Add(top, 0, wxEXPAND | wxALL, kGap);
  auto* column = new wxBoxSizer(wxVERTICAL);
  page->Add(column, 1, wxEXPAND | wxLEFT | wxRIGHT, kGap);
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, U(plat::DialogText(dialogId, IDT_ABOUT_GROUP)));
  // The body is a child of the static box, as wxStaticBoxSizer contents must be.
  auto* body = new wxStaticText(group->GetStaticBox(), wxID_ANY, U(plat::DialogText(dialogId, IDT_EXPLANATION)));
  plat::gui::WrapText(body, wrap);
  group->Add(body, 0, wxALL, kGap);
  page->Add(group, 0, wxEXPAND | wxALL, kGap);
  // The parent's sizer now holds every sizer made here; the returned column is valid as long as
  // that sizer is.
  parent->SetSizer(page);
  return column;
}

// ---- CWizPage ----

CWizPage::CWizPage(unsigned templateId, unsigned titleId)
    : plat::gui::PropertyPage(templateId), m_strTitle(plat::LoadString(titleId)) {
  SetTitle(m_strTitle);
  // Every page, including the Finish page, uses the same 274 by 267 dialog-unit size.
  SetTemplateSize(kWidthDu, kHeightDu);
}

CWizPage::~CWizPage() {
  if (m_pConfig) m_pConfig->SetHideInWizard(false);
}

// The pointer is stored even when null, which leaves the page unbound; kind, recent list, browse
// and save then fall back to empty or failing results.
void CWizPage::AttachConfigPage(plat::gui::PropertySheet& sheet, CConfig* pConfig) {
  m_pConfig = pConfig;
  if (!pConfig) return;
  sheet.AddPage(&PageOf(*pConfig));
  pConfig->ResetProfile();
}

std::string CWizPage::GetProfileKind() const { return m_pConfig ? m_pConfig->GetProfileKind() : std::string(); }

// OnSetActive reads m_bHidden and refuses activation for a hidden page.
void CWizPage::SetHideInWizard(bool bHide) {
  m_bHidden = bHide;
  if (m_pConfig) m_pConfig->SetHideInWizard(bHide);
}

// With no live page, or when its save fails, the result is false; an existing profile returns true
// without writing anything.
bool CWizPage::SaveProfile() {
  if (IsUseExisting()) return true;
  if (!m_pConfig || !m_pConfig->SaveProfile(m_strPath)) return false;
  // The live page goes on with the profile it wrote as with one it opened: the console's sheets
  // show its path at once.
  m_pConfig->OpenProfile(m_strPath);
  return true;
}

// A non-empty path switches the choice to existing even when opening fails. A path naming a folder
// returns false even if the live page opened it.
bool CWizPage::LoadProfile(const std::string& path) {
  if (path.empty()) {
    m_strPath.clear();
    if (m_pConfig) m_pConfig->OpenProfile(std::string());
    return false;
  }
  m_strPath = path;
  m_nChoice = IDC_EXISTING;
  // A profile file that is not there would open as an empty profile: it counts as not opened.
  const bool opened = m_pConfig && m_pConfig->OpenProfile(path);
  return opened && IsProfileFile(path);
}

std::vector<int> CWizPage::ChoiceButtons() const { return {IDC_NEW, IDC_EXISTING}; }

// Only ids inside the range are touched: the one equal to m_nChoice is checked, the others
// cleared.
void CWizPage::CheckChoice(int firstId, int lastId) {
  for (int id : ChoiceButtons())
    if (id >= firstId && id <= lastId) m_fields.SetCheck(id, id == m_nChoice ? 1 : 0);
}

// Covers IDC_NEW through IDC_EXISTING, so a choice button that ChoiceButtons adds outside that
// range is left as it is.
void CWizPage::UpdateChoice() { CheckChoice(IDC_NEW, IDC_EXISTING); }

// Index order of the live page's list; empty when the page is unbound.
std::vector<std::string> CWizPage::RecentProfiles() const {
  std::vector<std::string> out;
  if (!m_pConfig) return out;
  for (int i = 0; i < m_pConfig->GetRecentProfileCount(); ++i) out.push_back(m_pConfig->GetRecentProfile(i));
  return out;
}

// Called before the window exists, it only stores the list, and CreateControls appends it later.
// Afterwards it rebuilds the combo and restores the typed text with ChangeValue, which sends no
// text event.
void CWizPage::SetListedProfiles(std::vector<std::string> items) {
  m_aListed = std::move(items);
  if (!m_pCombo) return;
  const wxString text = m_pCombo->GetValue();
  m_pCombo->Clear();
  for (const std::string& item : m_aListed) m_pCombo->Append(plat::gui::ToWx(item));
  m_pCombo->ChangeValue(text);
}

int CWizPage::ShowPageMessage(const std::string& text, long style) const {
  return plat::gui::MessageBox(PageWindow(), text, m_strTitle, style);
}

void CWizPage::CreateControls(wxWindow* parent) {
  const int dialogId = static_cast<int>(GetTemplateId());
  const auto text = [dialogId](int control) { return U(plat::DialogText(dialogId, control)); };
  wxBoxSizer* column = BuildWizardPageFrame(parent, dialogId, PageIconId());
  auto* group = new wxStaticBoxSizer(wxVERTICAL, parent, text(IDT_PROFILE_GROUP));
  wxWindow* box = group->GetStaticBox();
  bool first = true;
  for (int id : ChoiceButtons()) {
    // Only the first radio carries wxRB_GROUP, so all the choice buttons form one exclusive group.
    auto* radio = new wxRadioButton(box, id, text(id), wxDefaultPosition, wxDefaultSize, first ? wxRB_GROUP : 0);
    first = false;
    group->Add(radio, 0, wxALL, 3);
    radio->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) { OnChoiceButton(id); });
  }
  group->Add(new wxCheckBox(box, IDC_HIDE_WIZARD, text(IDC_HIDE_WIZARD)), 0, wxLEFT | wxBOTTOM, 24);
  group->Add(new wxStaticText(box, IDC_PROFILE_LABEL, text(IDC_PROFILE_LABEL)), 0, wxLEFT | wxRIGHT, 3);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_pCombo = new wxComboBox(box, IDC_WIZ_PROFILE, wxString(), wxDefaultPosition, wxSize(300, -1));
  row->Add(m_pCombo, 1, wxRIGHT, kGap);
  auto* browse = new wxButton(box, IDC_WIZ_BROWSE, text(IDC_WIZ_BROWSE));
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  row->Add(browse, 0);
  group->Add(row, 0, wxEXPAND | wxALL, 3);
  column->Add(group, 0, wxEXPAND | wxTOP, kGap);
  column->AddStretchSpacer();
  AttachFields(m_fields, parent);
  // Items stored while the page had no window appear here.
  for (const std::string& item : m_aListed) m_pCombo->Append(plat::gui::ToWx(item));
}

void CWizPage::OnChoiceButton(int id) {
  if (id == IDC_NEW) OnNewProfile();
  else if (id == IDC_EXISTING) OnUseExisting();
}

// Dropping the combo pointer makes later SetListedProfiles calls only store the list; the members
// keep the page's data.
void CWizPage::OnDestroyWindow() {
  m_fields.Detach();
  m_pCombo = nullptr;
}

// The newest recent profile and the hide check go into the controls first; DoDataExchange(false)
// then writes m_strPath and m_bHideWizard to the same two controls.
bool CWizPage::OnInitDialog() {
  SetListedProfiles(RecentProfiles());
  if (IsUseExisting() && !m_aListed.empty()) {
    m_fields.SetText(IDC_WIZ_PROFILE, m_aListed.front());
    m_fields.SetCheck(IDC_HIDE_WIZARD, 1);
  }
  UpdateChoice();
  return DoDataExchange(false);
}

// Loading (false) only copies the members into the controls and always succeeds. Saving refuses
// unreadable text, then makes the path absolute. For example, "a.ini" with BrowseFolder "D:\p" is
// taken in D:\p.
bool CWizPage::DoDataExchange(bool bSaveAndValidate) {
  if (!bSaveAndValidate) {
    m_fields.SetText(IDC_WIZ_PROFILE, m_strPath);
    m_fields.SetCheck(IDC_HIDE_WIZARD, m_bHideWizard ? 1 : 0);
    return true;
  }
  std::string path;
  if (!m_fields.GetText(IDC_WIZ_PROFILE, path)) {
    m_fields.Focus(IDC_WIZ_PROFILE);
    ShowPageMessage(plat::LoadString(IDS_BAD_CHARACTERS), MB_OK | MB_ICONERROR);
    return false;
  }
  // A typed name without a folder is taken in the folder the page's file dialog shows, and the
  // field shows the full path that the task file and the recent lists get.
  m_strPath = plat::path::MakeAbsolute(path, BrowseFolder());
  if (m_strPath != path) m_fields.SetText(IDC_WIZ_PROFILE, m_strPath);
  m_bHideWizard = m_fields.GetCheck(IDC_HIDE_WIZARD) != 0;
  // m_bBack is set only by OnWizardBack and cleared by OnWizardNext, so an empty path passes only
  // on a Back.
  if (!m_bBack && m_strPath.empty()) {
    m_fields.Focus(IDC_WIZ_PROFILE);
    ShowPageMessage(plat::LoadString(IDS_NO_PROFILE_PATH), MB_OK | MB_ICONERROR);
    return false;
  }
  return true;
}

// Buttons are set on each activation because the sheet's buttons are shared by all pages.
bool CWizPage::OnSetActive() {
  if (m_bHidden) return false;
  SetWizardButtons(m_nButtons);
  UpdateChoice();
  return plat::gui::PropertyPage::OnSetActive();
}

// Back never validates; it only lets an empty path through later.
long CWizPage::OnWizardBack() {
  m_bBack = true;
  return plat::gui::kWizardGoOn;
}

// The live page is reset before any open, so a failed open leaves it empty rather than holding the
// previous profile. A new profile always clears the live page's hide flag.
long CWizPage::OnWizardNext() {
  m_bBack = false;
  if (!DoDataExchange(true)) return plat::gui::kWizardStay;
  if (!m_pConfig) return plat::gui::kWizardGoOn;
  m_pConfig->ResetProfile();
  if (IsUseExisting()) {
    if (!OpenExistingProfile()) return plat::gui::kWizardStay;
    m_pConfig->SetHideInWizard(m_bHideWizard);
  } else {
    m_pConfig->SetHideInWizard(false);
  }
  return plat::gui::kWizardGoOn;
}

bool CWizPage::OpenExistingProfile() {
  if (LoadProfile(m_strPath)) return true;
  // Not taken silently: the user chooses another file or a new profile.
  if (m_pConfig) m_pConfig->ResetProfile();
  m_fields.Focus(IDC_WIZ_PROFILE);
  ShowPageMessage(CannotOpenText(m_strPath), MB_OK | MB_ICONERROR);
  return false;
}

void CWizPage::OnNewProfile() {
  m_fields.SetText(IDC_WIZ_PROFILE, std::string());
  m_fields.Enable(IDC_HIDE_WIZARD, false);
  m_nChoice = IDC_NEW;
}

void CWizPage::OnUseExisting() {
  m_fields.Enable(IDC_HIDE_WIZARD, true);
  m_nChoice = IDC_EXISTING;
}

// The live page's file-dialog folder: its save request for a new profile, its open request for an
// existing one. Empty when unbound.
std::string CWizPage::BrowseFolder() const {
  return m_pConfig ? m_pConfig->MakeFileDialogRequest(!IsUseExisting()).strInitialDir : std::string();
}

// An existing profile gets an open dialog and a new one a save dialog; the field changes only when
// a file was chosen.
void CWizPage::OnBrowse() {
  if (!m_pConfig) return;
  std::string path;
  const BOOL chosen = IsUseExisting() ? m_pConfig->BrowseOpenFile(path) : m_pConfig->BrowseSaveFile(path);
  if (chosen) m_fields.SetText(IDC_WIZ_PROFILE, path);
}

// ---- CWizTaskWelcome ----

CWizTaskWelcome::CWizTaskWelcome() : CWizPage(IDD_WIZ_TASK_WELCOME, IDS_TASK_TITLE) { m_nButtons = PSWIZB_NEXT; }

// Comes from the page's own named list, not from a bound live page.
std::vector<std::string> CWizTaskWelcome::RecentProfiles() const {
  std::vector<std::string> out;
  for (int i = 0; i < m_recent.GetCount(); ++i) out.push_back(m_recent.GetAt(i));
  return out;
}

// The list is rebuilt from storage on each window creation. Any stored entry selects the newest
// task as existing with hiding on, setting members and controls alike without a DoDataExchange.
bool CWizTaskWelcome::OnInitDialog() {
  m_recent = CRecentProfileList();
  m_recent.SetName(m_strRecentName);
  m_recent.Load();
  SetListedProfiles(RecentProfiles());
  if (!GetListedProfiles().empty()) {
    // The newest task, taken as it stands: the members follow the controls.
    m_strPath = GetListedProfiles().front();
    m_nChoice = IDC_EXISTING;
    m_bHideWizard = true;
    Fields().SetText(IDC_WIZ_PROFILE, m_strPath);
    Fields().SetCheck(IDC_HIDE_WIZARD, 1);
  }
  UpdateChoice();
  return true;
}

std::string CWizTaskWelcome::BrowseFolder() const { return ProfileContext().Resources().GetLocalProfileDir(); }

void CWizTaskWelcome::OnBrowse() {
  CFileDialogRequest request;
  request.bOpen = IsUseExisting();
  request.strDefaultExt = "vrj";
  request.strFilter = plat::LoadString(IDS_CONSOLE_TASK_FILTER);
  request.strInitialDir = BrowseFolder();
  std::string path;
  if (ProfileContext().Ui().BrowseFile(WindowParent(PageWindow()), request, path)) Fields().SetText(IDC_WIZ_PROFILE, path);
}

// This fixed order is used both to load the profiles and to write the task file.
std::vector<CWizPage*> CWizTaskWelcome::BoundPages() const {
  std::vector<CWizPage*> pages;
  for (CWizPage* p : {m_pgServer, m_pgGeneral, m_pgDest, m_pgDatabase})
    if (p) pages.push_back(p);
  return pages;
}

// Validation fails as in the base page. An existing task must load as an ini file, and its pages
// are all hidden when the hide box is checked. Loading stops at the first failure. For example,
// with four pages where general fails, server stays hidden and loaded, while general, transfer and
// database are shown and transfer and database load nothing.
long CWizTaskWelcome::LoadConsoleTask() {
  m_bBack = false;
  if (!DoDataExchange(true)) return plat::gui::kWizardStay;
  const bool existing = IsUseExisting();
  if (existing) {
    // An existing task that cannot be read (not there, no plain file, no access) is said with the
    // system's reason; the user chooses another.
    plat::IniFile task;
    if (!task.Load(m_strPath)) {
      // The reason is read straight after the failed load, before other calls can change the last
      // error; an empty reason adds no line.
      const std::string reason = plat::SystemMessageText(plat::GetLastError());
      Fields().Focus(IDC_WIZ_PROFILE);
      ShowPageMessage(CannotOpenText(m_strPath) + (reason.empty() ? "" : "\n" + reason), MB_OK | MB_ICONERROR);
      return plat::gui::kWizardStay;
    }
  }
  const std::vector<CWizPage*> pages = BoundPages();
  for (CWizPage* page : pages) page->SetHideInWizard(existing && m_bHideWizard);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const std::string path = console_task::ReadProfilePath(m_strPath, pages[i]->GetProfileKind());
    if (pages[i]->LoadProfile(path)) continue;
    if (existing) {
      // An existing task that names no usable profile here: said, and this page and the ones
      // after it are shown so that the user chooses them.
      ShowPageMessage(CannotOpenText(path.empty() ? m_strPath + " : " + pages[i]->GetProfileKind() : path),
                      MB_OK | MB_ICONERROR);
      for (std::size_t j = i; j < pages.size(); ++j) pages[j]->SetHideInWizard(false);
    }
    break;
  }
  return plat::gui::kWizardGoOn;
}

// Any page's failed save stops everything before the task file is touched. The task file's own
// write failure gets its message here.
bool CWizTaskWelcome::SaveProfile() {
  if (m_strPath.empty()) return false;
  std::vector<std::pair<std::string, std::string>> entries;
  for (CWizPage* page : BoundPages()) {
    if (!page->SaveProfile()) return false;  // the live page has said why
    entries.emplace_back(page->GetProfileKind(), page->GetProfilePath());
  }
  if (!console_task::WriteProfiles(m_strPath, entries)) {
    plat::gui::MessageBox(PageWindow(), CannotOpenText(m_strPath), plat::LoadString(IDS_SAVE_PROFILE),
                          MB_OK | MB_ICONERROR);
    return false;
  }
  CRecentProfileList recent;  // as stored now, whatever this page loaded earlier
  recent.SetName(m_strRecentName);
  recent.Load();
  // The recent list is reloaded first, so entries stored since this page's init are kept; m_recent
  // is then replaced by the saved list.
  recent.Add(m_strPath);
  recent.Save();
  m_recent = recent;
  return true;
}

// ---- CWizSrvComplete ----

CWizSrvComplete::CWizSrvComplete()
    : plat::gui::PropertyPage(IDD_WIZ_SRV_COMPLETE), m_strTitle(plat::LoadString(IDS_COMPLETE_TITLE)) {
  SetTitle(m_strTitle);
  SetTemplateSize(CWizPage::kWidthDu, CWizPage::kHeightDu);
}

void CWizSrvComplete::CreateControls(wxWindow* parent) {
  // Only the frame, with no heading id; the spacer fills the empty column.
  BuildWizardPageFrame(parent, IDD_WIZ_SRV_COMPLETE, IDI_INSTALLER)->AddStretchSpacer();
}

bool CWizSrvComplete::OnSetActive() {
  SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
  return plat::gui::PropertyPage::OnSetActive();
}

// Finish succeeds only with a bound task page whose save succeeds; otherwise the wizard is not
// finished.
bool CWizSrvComplete::OnWizardFinish() { return m_pTaskPage && m_pTaskPage->SaveProfile(); }
