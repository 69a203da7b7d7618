/*
 * The database console's wizard pages. CWizDbWelcome owns the search page m_pgSearch, passes the
 * profile and the console host on to it, and relays the host's search start, step and end calls to
 * BeginProgress, StepProgress and EndSearch. CWizDBSearch starts a run by sending
 * ID_DB_INDEX_SEARCH to the host. While a run lasts, the page shows an animation in place of its
 * icon, moves its gauge, and swaps the wizard buttons for a stop button. Its state fields (status
 * text, range, position, animation id, button state) are kept even when no window exists, and the
 * control pointers are null then.
 */
#include "wizards/wiz_db_pages.h"

#include <wx/animate.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "console/command_ids.h"
#include "console/console_app.h"
#include "console/console_wizard_host.h"
#include "database/config_db.h"
#include "database/config_db_window.h"
#include "platform/cp932.h"
#include "platform/dialog_texts.h"
#include "platform/gui/property_sheet.h"
#include "platform/gui/wx_text.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "wizards/task_page_layout.h"

namespace {
constexpr int kGap = 7;

// Labels come from the dialog text table of IDD_WIZ_DB_SEARCH, keyed by control id.
wxString Text(int control) { return wxString::FromUTF8(plat::DialogText(IDD_WIZ_DB_SEARCH, control)); }

// The animation file beside the library.
wxString AnimationFile(int id) {
  // Example: id 5 gives "<module dir>/animations/anim_5.gif". The CP932 module directory is
  // converted lossily to UTF-8.
  return wxString::FromUTF8(plat::cp932::ToUtf8Lossy(g_strModuleDir)) + "/animations/anim_" + wxString::Format("%d", id) +
         ".gif";
}
}  // namespace

// ---- CWizDBSearch ----

CWizDBSearch::CWizDBSearch() : plat::gui::PropertyPage(IDD_WIZ_DB_SEARCH), m_strStatus(plat::LoadString(IDS_SEARCH_IDLE)) {
  // Both wizard pages use the same template size, taken from CWizPage.
  SetTemplateSize(CWizPage::kWidthDu, CWizPage::kHeightDu);
}

void CWizDBSearch::CreateControls(wxWindow* parent) {
  wxBoxSizer* column = BuildWizardPageFrame(parent, IDD_WIZ_DB_SEARCH, 0, IDC_STATUS);
  // The cast yields null when the control is not a static text, and SetStatus then only keeps the
  // text.
  m_status = dynamic_cast<wxStaticText*>(parent->FindWindow(IDC_STATUS));
  // The icon and the animation share their place at the top left, before the heading.
  m_icon = new wxStaticBitmap(parent, IDC_SEARCH_ICON, AppIconBitmap(IDI_SEARCH));
  m_animate = new wxAnimationCtrl(parent, IDC_ANIMATION, wxNullAnimation, wxDefaultPosition, wxSize(48, 48));
  m_animate->Hide();
  // The page sizer's first item is taken as the heading row. Inserting both at index 0 puts the
  // icon first and the animation after it. Only one of the two is visible at a time.
  if (wxSizer* top = parent->GetSizer()->GetItem(std::size_t{0})->GetSizer()) {
    top->Insert(0, m_animate, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, kGap * 2);
    top->Insert(0, m_icon, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, kGap * 2);
  }
  // The spacer pushes the buttons and the gauge to the bottom of the column.
  column->AddStretchSpacer();
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  auto* search = new wxButton(parent, IDC_DB_SEARCH, Text(IDC_DB_SEARCH));
  auto* stop = new wxButton(parent, IDC_STOP, Text(IDC_STOP));
  search->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSearch(); });
  stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnStop(); });
  buttons->Add(search);
  buttons->Add(stop);
  column->Add(buttons, 0, wxTOP, kGap);
  // The gauge starts with the current m_nRange (100 until a run reports its count).
  m_progress = new wxGauge(parent, IDC_SEARCH_PROGRESS, m_nRange, wxDefaultPosition, wxSize(-1, 16), wxGA_HORIZONTAL | wxGA_SMOOTH);
  column->Add(m_progress, 0, wxEXPAND | wxTOP | wxBOTTOM, kGap);
}

void CWizDBSearch::OnDestroyWindow() {
  // The control pointers are cleared when the window goes, so host calls that arrive later change
  // only the state fields.
  m_animate = nullptr;
  m_progress = nullptr;
  m_icon = nullptr;
  m_status = nullptr;
}

bool CWizDBSearch::OnInitDialog() {
  plat::gui::PropertyPage::OnInitDialog();
  // Passing 0 shows the stored text, which is the idle string from the constructor until a run
  // changes it.
  SetStatus(0);
  EnableWizardButtons(true);
  return true;
}

bool CWizDBSearch::IsViewWindow() const { return m_pConsoleWnd && m_pConsoleWnd->GetWnd(); }

void CWizDBSearch::SetStatus(unsigned stringId) {
  // A 0 id keeps the current text. The layout is redone because the label's length changes.
  if (stringId) m_strStatus = plat::LoadString(stringId);
  if (m_status) {
    m_status->SetLabel(plat::gui::ToWx(m_strStatus));
    if (wxWindow* page = GetWindow()) page->Layout();
  }
}

void CWizDBSearch::PlayAnimation(int id) {
  StopAnimation();
  // The id is recorded before the window check, so GetPlayingAnimation reports it even without
  // controls. A file that fails to load still shows the empty animation control.
  m_nAnimation = id;
  if (!m_animate) return;
  wxAnimation animation;
  if (animation.LoadFile(AnimationFile(id))) {
    m_animate->SetAnimation(animation);
    m_animate->Play();
  }
  m_icon->Hide();
  m_animate->Show();
  GetWindow()->Layout();
}

void CWizDBSearch::StopAnimation() {
  m_nAnimation = 0;
  if (!m_animate) return;
  m_animate->Stop();
  m_animate->SetAnimation(wxNullAnimation);
}

void CWizDBSearch::EnableWizardButtons(bool bEnable) {
  m_bButtonsEnabled = bEnable;
  // Enabled means Back, Next and the search button. Disabled means no wizard buttons and the stop
  // button, with the sheet's close disabled too, so a running search can only be stopped.
  SetWizardButtons(bEnable ? PSWIZB_BACK | PSWIZB_NEXT : 0);
  if (wxWindow* page = GetWindow()) {
    if (wxWindow* search = page->FindWindow(IDC_DB_SEARCH)) search->Show(bEnable);
    if (wxWindow* stop = page->FindWindow(IDC_STOP)) stop->Show(!bEnable);
    page->Layout();
  }
  if (GetSheet()) GetSheet()->SetCloseEnabled(bEnable);
}

bool CWizDBSearch::OnSetActive() {
  // A hidden page returns false, so the sheet skips it. m_bForward is false at first, and is set
  // only by this page's Next, so arriving from the page before starts a search and coming back
  // from later pages does not.
  if (m_bHidden) return false;
  if (!m_bForward) OnSearch();
  return plat::gui::PropertyPage::OnSetActive();
}

void CWizDBSearch::OnSearch() {
  // Without the host and its window the call does nothing, and the buttons stay as they are.
  if (!IsViewWindow()) return;
  SetStatus(IDS_COUNTING_FILES);
  PlayAnimation(IDR_ANIM_COUNTING);
  EnableWizardButtons(false);
  m_bSearching = true;
  // The host may end the run inside this call through OnSearchEnd, which already clears
  // m_bSearching.
  m_pConsoleWnd->OnCommand(ID_DB_INDEX_SEARCH);
  // A run that could not start ends nothing later: the page goes back to idle at once.
  if (m_bSearching && !m_pConsoleWnd->IsRunning()) EndSearch();
}

void CWizDBSearch::BeginProgress(int files) {
  SetStatus(IDS_CHECKING_INDEX);
  PlayAnimation(IDR_ANIM_READING);
  // The gauge gets at least 1 as its range. m_nRange stays 0 for no files, so StepProgress then
  // never moves.
  m_nRange = files > 0 ? files : 0;  // the whole count: no 16-bit wrap
  m_nPos = 0;
  if (m_progress) {
    m_progress->SetRange(m_nRange > 0 ? m_nRange : 1);
    m_progress->SetValue(0);
  }
}

void CWizDBSearch::StepProgress() {
  // Steps beyond the range are dropped. Example: range 3 and five steps leave the position at 3.
  if (m_nPos < m_nRange) ++m_nPos;
  if (m_progress) m_progress->SetValue(m_nPos);
}

void CWizDBSearch::EndSearch() {
  SetStatus(IDS_SEARCH_IDLE);
  StopAnimation();
  // The icon returns only when the controls exist; both pointers are cleared together.
  if (m_animate) {
    m_animate->Hide();
    m_icon->Show();
  }
  m_bSearching = false;
  m_nPos = 0;
  if (m_progress) m_progress->SetValue(0);
  EnableWizardButtons(true);
}

void CWizDBSearch::OnStop() {
  if (IsViewWindow()) m_pConsoleWnd->OnCommand(ID_STOP);
}

long CWizDBSearch::OnWizardNext() {
  m_bForward = true;
  // Next adds every key found by the run to the profile before leaving the page.
  if (m_pConfigDB) m_pConfigDB->AddAllDiscoveredKeys();
  return plat::gui::kWizardGoOn;
}

long CWizDBSearch::OnWizardBack() {
  m_bForward = false;
  return plat::gui::kWizardGoOn;
}

void CWizDBSearch::OnCancel() {
  if (IsViewWindow()) m_pConsoleWnd->OnCommand(ID_STOP);
  // The end of the run arrives as a message: the wait handles messages, so it ends as soon as
  // the run has ended and the windows stay alive meanwhile.
  const wxLongLong deadline = wxGetLocalTimeMillis() + kCancelWaitSteps * 500;
  while (m_bSearching && wxGetLocalTimeMillis() < deadline) {
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) {
      while (loop->Pending()) loop->Dispatch();
    }
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    if (m_bSearching) wxMilliSleep(10);
  }
}

// ---- CWizDbWelcome ----

CWizDbWelcome::CWizDbWelcome() : CWizPage(IDD_WIZ_DB_WELCOME, IDS_DB_TITLE) {}

CWizDbWelcome::~CWizDbWelcome() {
  // The destructor clears all four page flags on the profile, whatever the wizard set.
  if (CConfigDB* db = Database()) {
    db->SetDeletePageDisabled(false);
    db->SetHideInWizard(false);
    db->SetConfigPageDisabled(false);
    db->SetInputPageDisabled(false);
  }
}

CConfigDB* CWizDbWelcome::Database() const { return static_cast<CConfigDB*>(m_pConfig); }

int CWizDbWelcome::PageIconId() const { return IDI_DATABASE; }

void CWizDbWelcome::AttachConfigPage(plat::gui::PropertySheet& sheet, CConfig* pConfig) {
  auto* db = static_cast<CConfigDB*>(pConfig);
  // Without a profile only the search page and the base class's pages are added, and the search
  // page receives a null profile.
  if (db) AddDatabaseInputPages(sheet, *db);
  sheet.AddPage(&m_pgSearch);
  m_pgSearch.SetDatabaseConfig(db);
  CWizPage::AttachConfigPage(sheet, pConfig);
  if (db) AddDatabaseConfigPage(sheet, *db);
}

void CWizDbWelcome::SetHideInWizard(bool bHide) {
  CWizPage::SetHideInWizard(bHide);
  if (CConfigDB* db = Database()) {
    // The delete page stays disabled whatever bHide is.
    db->SetDeletePageDisabled(true);  // the installed-database page is never shown in the wizard
    db->SetConfigPageDisabled(bHide);
    db->SetInputPageDisabled(bHide);
  }
  m_pgSearch.SetHideInWizard(bHide);
}

void CWizDbWelcome::SetConsoleWnd(IConsoleWizardHost* pView) {
  CWizPage::SetConsoleWnd(pView);
  // The search page needs the host itself to send its search and stop commands.
  m_pgSearch.SetConsoleWnd(pView);
}

long CWizDbWelcome::OnWizardNext() {
  m_bBack = false;
  // Failed validation keeps the wizard on this page.
  if (!DoDataExchange(true)) return plat::gui::kWizardStay;
  CConfigDB* db = Database();
  if (!db) return plat::gui::kWizardGoOn;
  // The profile is reset before either branch, so the branch's choice applies to a fresh profile.
  db->ResetProfile();
  db->SetDeletePageDisabled(true);
  if (IsUseExisting()) {
    // An existing profile that cannot be opened keeps the wizard here. After it opens, the search
    // page is always hidden and the other pages follow m_bHideWizard.
    if (!OpenExistingProfile()) return plat::gui::kWizardStay;
    db->SetHideInWizard(m_bHideWizard);
    db->SetConfigPageDisabled(m_bHideWizard);
    db->SetInputPageDisabled(m_bHideWizard);
    m_pgSearch.SetHideInWizard(true);
  } else {
    // A new profile shows every page, the search page included.
    db->SetHideInWizard(false);
    db->SetInputPageDisabled(false);
    db->SetConfigPageDisabled(false);
    m_pgSearch.SetHideInWizard(false);
  }
  return plat::gui::kWizardGoOn;
}
