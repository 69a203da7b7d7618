// What the run control asks of the console view: the window's timers, the runners and the
// profiles they run on, the frame, the Stop question and the close at the end of a run.
#include "console/copy_console_wnd.h"

#include <wx/iconbndl.h>

#include "console/console_app.h"
#include "console/console_view_window.h"
#include "console/copy_frame.h"
#include "platform/gui/message_box.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "transfer/server_item.h"

namespace {
// Delay in milliseconds between CloseConsole and the first attempt to close the frame.
constexpr int kCloseDelay = 1000;
// The close and refresh timers are handled in OnWindowTimer; every other id goes on to OnTimer.
constexpr int kCloseTimerId = 22;
constexpr int kRefreshTimerId = 24;
// While a modal dialog is open, the close timer fires again every 200 ms. A dialog open for one
// second costs about five retries before the frame is closed.
constexpr int kCloseRetry = 200;
}  // namespace

// ---- Timers ----

void CCopyConsoleWnd::SetStartTimerWindow(int id, int milliseconds) {
  // Without the view window there is no timer, so the start request is dropped silently.
  if (m_pWindow) m_pWindow->Timer(id).Start(milliseconds);
}

void CCopyConsoleWnd::KillStartTimerWindow(int id) {
  if (m_pWindow) m_pWindow->Timer(id).Stop();
}

// Returns false when the view window is missing; otherwise returns whether the timer started.
bool CCopyConsoleWnd::StartRefreshTimer() {
  if (!m_pWindow) return false;
  return m_pWindow->Timer(kRefreshTimerId).Start(kRefreshInterval);
}

void CCopyConsoleWnd::StopRefreshTimer() {
  if (m_pWindow) m_pWindow->Timer(kRefreshTimerId).Stop();
}

void CCopyConsoleWnd::OnWindowTimer(int id) {
  if (id == kRefreshTimerId) {
    OnRefreshTimer();
    return;
  }
  if (id == kCloseTimerId) {
    // A password prompt of the hidden console gives way to the close; any other open dialog is
    // waited for, so the console never goes from under it.
    m_tray.CancelPasswordPrompt();
    // The close timer is one-shot, so it must be re-armed on each retry. Without this the close
    // would be lost once the dialog shut.
    if (GetOpenModalCount() > 0) {
      if (m_pWindow) m_pWindow->Timer(kCloseTimerId).StartOnce(kCloseRetry);
      return;
    }
    // PostClose only queues Close(false) on the event loop. The frame's close handler still vetoes
    // it while a run is going, and after a profile save fails.
    if (m_pFrame) m_pFrame->PostClose();
    return;
  }
  OnTimer(id);
}

// Uses the same test as the close timer, so callers see the dialog that holds up the close.
bool CCopyConsoleWnd::IsModalOpen() const { return GetOpenModalCount() > 0; }

// ---- The runners and the profiles ----

BOOL CCopyConsoleWnd::StartPool() {
  // The list's entries are passed in row order, one per row. An empty list hands StartTransfer an
  // empty vector.
  std::vector<ITransferJob*> rows;
  for (int row = 0; row < m_listModel.GetRowCount(); ++row) rows.push_back(m_listModel.GetRowEntry(row));
  return m_profiles.StartTransfer(rows, Observer());
}

void CCopyConsoleWnd::CancelPool() { m_profiles.CancelTransfer(); }
void CCopyConsoleWnd::ResetPool() { m_profiles.ResetTransfer(); }
// Blocks until the transfer workers end, bounded by kWorkersAfterStop.
void CCopyConsoleWnd::WaitForTransferWorkers() { m_profiles.WaitTransfer(kWorkersAfterStop); }

BOOL CCopyConsoleWnd::StartBuilder() { return m_profiles.StartDatabase(DatabaseObserver()); }
void CCopyConsoleWnd::CancelBuilder() { m_profiles.CancelDatabase(); }
void CCopyConsoleWnd::ResetBuilder() { m_profiles.ResetDatabase(); }
bool CCopyConsoleWnd::FinishBuilderRun(DWORD& error) { return m_profiles.FinishDatabaseRun(error); }
int CCopyConsoleWnd::GetFoundFileCount() const { return m_profiles.Builder().GetFoundFileCount(); }
std::vector<std::string> CCopyConsoleWnd::GetDatabaseRunNotes() { return m_profiles.Builder().GetRunNotes(); }
std::vector<std::string> CCopyConsoleWnd::GetDatabaseRunWarnings() { return m_profiles.Builder().GetRunWarnings(); }

// HasProfilePath gives a non-bool value, so it is compared with zero.
bool CCopyConsoleWnd::HasDatabaseProfile() const { return m_profiles.Database().HasProfilePath() != 0; }
bool CCopyConsoleWnd::CreatesDatabase() const { return m_profiles.Database().IsCreateDatabase(); }

bool CCopyConsoleWnd::HasServerProfile() const { return m_profiles.Server().HasProfilePath() != 0; }
const CConfigServer* CCopyConsoleWnd::ServerList() const { return &m_profiles.Server(); }
int CCopyConsoleWnd::GetTransferEntryCount() const { return m_profiles.Transfer().GetItemCount(); }
int CCopyConsoleWnd::GetTransferDirection() const { return m_profiles.Transfer().GetDirection(); }
bool CCopyConsoleWnd::GetLogAutoSave() const { return m_profiles.Transfer().GetLogAutoSave() != 0; }
std::string CCopyConsoleWnd::GetLogDirectory() const { return m_profiles.Transfer().GetLogDirectory(); }

bool CCopyConsoleWnd::OpenProfile(Profile page, const std::string& path) { return m_profiles.Open(page, path); }

// Looks the share's credentials up in the open server profile. The two optionals are the outputs,
// filled by CServerItem.
bool CCopyConsoleWnd::CredentialsForShareOf(const std::string& path, std::optional<std::string>& password,
                                            std::optional<std::string>& account) const {
  return CServerItem::CredentialsForShareOf(&m_profiles.Server(), path, password, account);
}

// ---- The frame ----

bool CCopyConsoleWnd::HasFrame() const { return m_pFrame != nullptr && m_pFrame->GetHandle() != nullptr; }

// Does nothing when no frame is attached.
void CCopyConsoleWnd::EnableCloseWindow(BOOL enable) {
  if (m_pFrame) m_pFrame->EnableClose(enable);
}

void CCopyConsoleWnd::RefreshCommandBars() {
  if (m_pFrame) m_pFrame->UpdateCommandBars();
}

// Without a live frame and the view window there is nothing to close, and no timer is started.
void CCopyConsoleWnd::CloseConsole() {
  if (!HasFrame() || !m_pWindow) return;
  // The flag keeps IsUnattended true between the end of an unattended run and the close itself.
  if (m_dwRunFlags & RUN_AUTO) m_bClosingUnattended = TRUE;
  if (!m_pFrame->IsConsoleHidden()) m_pFrame->BringToFront();  // a hidden console stays hidden
  // Closing through the timer lets this return at once. It also routes the close through the wait
  // for open dialogs in OnWindowTimer.
  m_pWindow->Timer(kCloseTimerId).StartOnce(kCloseDelay);  // a second later, without blocking
}

namespace {
// Entries of theApp.m_aIcons used for the two console looks.
constexpr int kTransferConsoleIcon = 8;
constexpr int kDatabaseConsoleIcon = 26;

// Does nothing without a created frame. Only valid icons are added, and if neither is valid the
// frame keeps its current icons. The title is set whenever the frame exists.
void SetFrameLook(CCopyFrame* frame, int iconEntry, UINT titleId) {
  if (frame == nullptr || frame->GetHandle() == nullptr) return;
  const APPICON& icon = theApp.m_aIcons[iconEntry];
  wxIconBundle icons;
  if (icon.hIcon.IsOk()) icons.AddIcon(icon.hIcon);
  if (icon.hIconSmall.IsOk()) icons.AddIcon(icon.hIconSmall);
  if (!icons.IsEmpty()) frame->SetIcons(icons);
  frame->SetTitle(wxString::FromUTF8(plat::LoadStringUtf8(titleId)));
}
}  // namespace

// The console shown, and the frame's title and icons with it: the commands and a run request
// (an unattended database task) switch here.
void CCopyConsoleWnd::ShowConsoleWindow(int mode) {
  // Mode 0 shows the result list and mode 1 the database pane. Any other value hides both, takes
  // the transfer look and updates no status.
  if (m_wndResultList) m_wndResultList->Show(mode == 0);
  if (m_wndDatabasePane) m_wndDatabasePane->Show(mode == 1);
  if (mode == 1) {
    SetFrameLook(m_pFrame, kDatabaseConsoleIcon, IDS_DATABASE_TITLE);
  } else {
    SetFrameLook(m_pFrame, kTransferConsoleIcon, IDS_TRANSFER_TITLE);
  }
  if (mode == 0) UpdateTransferStatus();
  if (mode == 1) UpdateDatabaseStatus();
}

// ---- Messages ----

void CCopyConsoleWnd::ShowRunError(const std::string& text) {
  // Modal error box with only an OK button, owned by the view window.
  plat::gui::MessageBox(m_pWindow, text, MessageCaption(), MB_OK | MB_ICONERROR);
}

// Returns the message box's result for the yes/no question, which the caller compares to decide
// whether to stop.
int CCopyConsoleWnd::AskStop() {
  return plat::gui::MessageBox(m_pWindow, plat::LoadString(IDS_STOP_QUESTION), MessageCaption(),
                               MB_YESNO | MB_ICONQUESTION);
}
