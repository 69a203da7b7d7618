#include "console/run_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "console/console_app.h"
#include "console/stop_signals.h"
#include "console/system_helpers.h"
#include "database/catalog_registration.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/gui/display_loss.h"
#include "platform/gui/message_box.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/message_format.h"
#include "platform/numbered_file_name.h"
#include "platform/last_error.h"
#include "platform/share_connections.h"
#include "platform/smb_agent_client.h"
#include "platform/string_table.h"
#include "profiles/config_server.h"
#include "resources/resource_ids.h"
#include "transfer/page_log.h"
#include "transfer/server_result_list.h"

namespace {
constexpr int ICON_COUNTING = 25;
constexpr int ICON_CREATING = 26;

std::string FormatLocal(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  std::strftime(buf, sizeof buf, format, &tm);
  return buf;
}

// The share calls of the run log and its folder: after a stop, or from a stop signal on, they
// end within the stop's grace, whichever server has gone silent (as the rows' own logs do).
class AfterStopBound {
 public:
  AfterStopBound(const std::atomic<int>& signalled, bool afterStop)
      : m_stopped(afterStop ? 1 : 0),
        m_flag(afterStop ? &m_stopped : &signalled),
        m_grace(plat::fs::InterruptScope::AfterStop{plat::fs::InterruptScope::kWorkAfterStop}) {}

 private:
  std::atomic<int> m_stopped;
  plat::fs::InterruptScope m_flag;
  plat::fs::InterruptScope m_grace;
};

}  // namespace

CRunControl::CRunControl(CServerResultList& list, plat::gui::IUiDispatcher& dispatcher)
    : m_list(list), m_dispatcher(dispatcher) {
  m_strTip = plat::LoadString(IDS_READY);
}

CRunControl::~CRunControl() {
  // A watcher the console installed outlives the view: it calls into the view no more.
  if (m_stopSignals) m_stopSignals->Detach();
}

std::time_t CRunControl::Now() const { return std::time(nullptr); }

// ---- Set-up ----

void CRunControl::SetExitWhenDone() { m_bExitWhenDone = TRUE; }

void CRunControl::SetAutoRun(int /*value*/) {
  m_dwRunFlags |= RUN_AUTO;
  m_timeStart = Now();
}

void CRunControl::SetStartHidden(const std::string& password) {
  m_dwRunFlags |= RUN_HIDDEN;
  m_strHidePassword = password;
}

void CRunControl::OnViewCreated() {
  if (HasFrame() && !m_displayLoss)
    m_displayLoss = std::make_unique<plat::gui::DisplayLossScope>([this] { return OnDisplayLost(); });
  // A stage whose profiles could not all be read does not run on what was left of them.
  if (HasServerProfile() && !m_bTransferInputFailed) m_dwRunFlags |= RUN_STAGE_TRANSFER;
  if (HasDatabaseProfile() && !m_bDatabaseInputFailed) m_dwRunFlags |= RUN_STAGE_DATABASE;
  if (m_dwRunFlags & RUN_AUTO) {
    if (m_dwRunFlags & RUN_STAGE_TRANSFER) {
      m_dwRunFlags &= ~RUN_STAGE_TRANSFER;
      PostRunRequest(1, 0);
    } else if (m_dwRunFlags & RUN_STAGE_DATABASE) {
      m_dwRunFlags &= ~RUN_STAGE_DATABASE;
      PostRunRequest(1, 1);
    } else {
      // Nothing to run: an automatic run that did nothing failed, and an unattended console
      // closes instead of waiting for a run that never comes.
      if (!m_bInputFailed) ReportInputFailure(IDS_NOTHING_TO_RUN, m_strTaskFile, ERROR_SUCCESS);
      if (m_bExitWhenDone) PostRunRequest(0, 0);
    }
  }
  // The modal console (a frame of its own) takes the stop signals; a host's view leaves them to
  // the host. They are taken after the run request above: a signal that came while the console
  // started (its watcher is installed as the console library starts) stops the run it asked for.
  if (HasFrame() && !m_stopSignals) {
    m_stopSignals = CStopSignals::Installed();
    if (!m_stopSignals) {
      m_ownStopSignals = std::make_unique<CStopSignals>(nullptr);
      m_stopSignals = m_ownStopSignals.get();
    }
    m_stopSignals->Retarget([this](int signo) {
      m_nStopSignalled = 1;
      m_dispatcher.Post([this, signo] { OnStopSignal(signo); });
    });
  }
}

void CRunControl::OnViewClosing() {
  if (m_stopSignals) m_stopSignals->Detach();
  m_displayLoss.reset();
  if (m_nStartTimer) {
    KillStartTimerWindow(m_nStartTimer);
    m_nStartTimer = 0;
  }
}

// ---- Run request and start timers ----

void CRunControl::PostRunRequest(int w, int l) {
  if (w == 1) ++m_nRunsRequested;
  m_dispatcher.Post([this, w, l] {
    if (w == 1) --m_nRunsRequested;
    OnRunRequest(w, l);
  });
}

int CRunControl::TransferRunMode() const {
  if (GetTransferEntryCount() == 0) return MODE_CONNECT;
  return GetTransferDirection() == 1 ? MODE_SEND : MODE_RECEIVE;
}

int CRunControl::OnRunRequest(int w, int l) {
  if (w == 0) {
    if (HasFrame()) CloseConsole();
    return 0;
  }
  if (w != 1 || (l != 0 && l != 1)) return -1;

  int pendingMode;
  if (l == 1) {
    SetConsoleMode(1);
    pendingMode = CreatesDatabase() ? MODE_CREATE : MODE_INDEX;
  } else {
    SetConsoleMode(0);
    pendingMode = TransferRunMode();
    // The share agents' set-up goes on while the start waits for its tick.
    plat::smb::StartAgentLauncher();
  }
  if (m_pStatusBar) {
    m_pStatusBar->SetRunMode(pendingMode);
    m_pStatusBar->ShowScheduledStart(m_timeStart);
  }
  EnableClose(FALSE);
  SetTrayTip(plat::FormatMessage(plat::LoadString(IDS_RUN_AT), {FormatLocal(m_timeStart, "%Y/%m/%d %H:%M")}).c_str(),
             ICON_SCHEDULED);
  const int id = l == 1 ? TIMER_DATABASE : TIMER_TRANSFER;
  if (m_nStartTimer && m_nStartTimer != id) KillStartTimerWindow(m_nStartTimer);  // one armed start at a time
  SetStartTimerWindow(id, kTimerInterval);
  m_nStartTimer = id;
  return 0;
}

void CRunControl::OnTimer(int id) {
  if (id != TIMER_TRANSFER && id != TIMER_DATABASE) return;
  if (id != m_nStartTimer) {  // a tick of a start that is no longer armed
    KillStartTimerWindow(id);
    return;
  }
  const std::time_t now = Now();
  if (now < m_timeStart) {
    if (m_pStatusBar) m_pStatusBar->ShowCountdown(m_timeStart, now);
    return;
  }
  // Due. Under an open dialog of the view, or while another run is in progress, the start stays
  // armed and comes at the first tick after the dialog has closed or the run has ended.
  if (IsModalOpen() || m_bRunning) return;
  KillStartTimerWindow(id);
  m_nStartTimer = 0;
  const int started = id == TIMER_TRANSFER ? StartTransfer() : StartDatabaseCreation();
  if (!started && !m_bRunning) {
    // Nothing started: the console goes back to idle instead of showing a start that never comes.
    if (m_pStatusBar) {
      m_pStatusBar->SetRunMode(0);
      m_pStatusBar->RefreshMode();
    }
    EnableClose(TRUE);
    SetConsoleTrayTip();
  }
}

int CRunControl::CancelScheduledStart() {
  if (m_nStartTimer == 0) return 0;
  KillStartTimerWindow(m_nStartTimer);
  m_nStartTimer = 0;
  if (m_pStatusBar) {
    m_pStatusBar->SetRunMode(0);
    m_pStatusBar->RefreshMode();
  }
  EnableClose(TRUE);
  SetConsoleTrayTip();
  return 1;
}

// ---- Start and end of a run ----

int CRunControl::StartTransfer() {
  if (m_bRunning) return 0;
  return StartPool();
}

int CRunControl::StartDatabaseCreation() {
  if (m_bRunning) return 0;
  return StartBuilder();
}

void CRunControl::BeginRun() {
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  EnableClose(FALSE);
  m_bRunning = TRUE;
  m_bCommandsEnabled = FALSE;
  m_bStopEnabled = TRUE;
  ++m_nRunSerial;
}

void CRunControl::OnStop() {
  if (!m_bRunning || m_bStopping) return;
  {
    std::lock_guard<std::recursive_mutex> lock(m_csView);
    const unsigned serial = m_nRunSerial;
    if (AskStop() == IDNO) return;
    // The question's own event loop may have ended the run (or ended it and begun the next one):
    // a late answer then finds nothing to stop and leaves no flag behind.
    if (!m_bRunning || m_bStopping || serial != m_nRunSerial) return;
    m_bExitWhenDone = FALSE;
    m_dwRunFlags &= ~RUN_AUTO;
    m_bStopping = TRUE;
    if (m_pStatusBar) m_pStatusBar->ShowStopping();
    SetTrayTipId(IDS_STOPPING, ICON_STOPPING);
  }
  // The pool takes the view lock inside its own when a run starts; its lock is therefore never
  // taken inside the view's.
  CancelPool();
  CancelBuilder();
}

std::string CRunControl::RunLogName(std::time_t t) { return FormatLocal(t, "%m%d%H%M") + ".log"; }

std::string CRunControl::RunLogPath(const std::string& folder, std::time_t t, bool numbered) {
  if (folder.empty()) return std::string();  // never the root folder
  std::string base = folder;
  const std::size_t last = plat::cp932::LastCharPos(base);
  const bool share = plat::fs::IsSharePath(base);
  if (last == std::string::npos || (base[last] != '/' && !(share && base[last] == '\\'))) base += share ? '\\' : '/';
  if (!numbered) return base + RunLogName(t);
  return plat::fs::NumberedFreeName(base + FormatLocal(t, "%m%d%H%M"), ".log");
}

void CRunControl::OnRunFinished() {
  if (m_bRefreshTimer.exchange(false)) StopRefreshTimer();
  m_bCommandsEnabled = TRUE;
  m_bStopEnabled = FALSE;
  if (HasFrame()) RefreshCommandBars();
  ResetPool();  // outside the view lock, as in Stop
  ResetBuilder();
  {
    std::lock_guard<std::recursive_mutex> lock(m_csView);
    const bool stopped = m_bStopping || m_bSignalled;
    m_bStopping = FALSE;
    m_bRunning = FALSE;
    if (m_pStatusBar) m_pStatusBar->Reset();
    EnableClose(TRUE);
    SetConsoleTrayTip();
    if (m_bShowWhenFinished) ShowHideWindow(FALSE, nullptr);
    SaveRunLog(stopped);
  }
  {
    // The logs that could not be saved, told once at the end of an interactive run.
    std::string texts;
    {
      std::lock_guard<std::mutex> lock(m_logFailureLock);
      texts = JoinLines(m_logFailures);
      m_logFailures.clear();
    }
    if (!texts.empty() && !(m_dwRunFlags & RUN_AUTO)) ShowRunError(texts);
  }
  if ((m_dwRunFlags & RUN_AUTO) && (m_dwRunFlags & RUN_STAGE_TRANSFER)) {
    m_dwRunFlags &= ~RUN_STAGE_TRANSFER;
    PostRunRequest(1, 0);
  } else if ((m_dwRunFlags & RUN_AUTO) && (m_dwRunFlags & RUN_STAGE_DATABASE)) {
    m_dwRunFlags &= ~RUN_STAGE_DATABASE;
    PostRunRequest(1, 1);
  } else if (m_bExitWhenDone) {
    PostRunRequest(0, 0);
  }
}

void CRunControl::SaveRunLog(bool afterStop) {
  const AfterStopBound bound(m_nStopSignalled, afterStop);
  std::shared_ptr<CLogFolder> logFolder;
  {
    std::lock_guard<std::mutex> lock(m_logFolderLock);
    logFolder = std::move(m_logFolder);  // the run's folder ends with its run log
  }
  const std::string folder = GetLogDirectory();
  if (!GetLogAutoSave() || folder.empty()) return;
  if (!logFolder || logFolder->Path() != folder) logFolder = std::make_shared<CLogFolder>(folder);
  const std::string text = m_list.FormatRunLog(DroppedServerLines());
  std::string path;
  if (logFolder->Answers()) {
    // Every job has disconnected: a log folder on a share gets a connection for the look at
    // its names and the write.
    std::optional<std::string> password, account;
    CredentialsForShareOf(folder, password, account);
    const plat::shares::ConnectionForWrite connection(folder, password, account);
    path = RunLogPath(folder, Now());
    if (logFolder->WriteFile(path, text)) return;
  }
  if (!logFolder->Answers()) {
    ReportLogFolderGivenUp(*logFolder);
    return;
  }
  ReportLogFailure(
      plat::FormatMessage(plat::LoadString(IDS_RUN_LOG_SAVE_FAILED), {path, ErrorReasonText(plat::GetLastError())}));
}

void CRunControl::PrepareRunLogFolder() {
  const std::string folder = GetLogDirectory();
  std::shared_ptr<CLogFolder> logFolder;
  if (GetLogAutoSave() && !folder.empty()) {
    const AfterStopBound bound(m_nStopSignalled, m_bSignalled);
    logFolder = std::make_shared<CLogFolder>(folder);
    std::optional<std::string> password, account;
    CredentialsForShareOf(folder, password, account);
    if (!logFolder->Prepare(password, account)) ReportLogFolderGivenUp(*logFolder);
  }
  std::lock_guard<std::mutex> lock(m_logFolderLock);
  m_logFolder = std::move(logFolder);
}

std::shared_ptr<CLogFolder> CRunControl::CurrentLogFolder() const {
  std::lock_guard<std::mutex> lock(m_logFolderLock);
  return m_logFolder;
}

bool CRunControl::IsWorkUnfinished() const {
  return m_bRunning || m_nStartTimer != 0 || m_nRunsRequested > 0 ||
         ((m_dwRunFlags & RUN_AUTO) && (m_dwRunFlags & (RUN_STAGE_TRANSFER | RUN_STAGE_DATABASE)));
}

int CRunControl::OnDisplayLost() {
  const char* display = std::getenv("DISPLAY");
  const bool cutShort = IsWorkUnfinished();
  TellStandardError(plat::FormatMessage(plat::LoadString(cutShort ? IDS_DISPLAY_LOST_MID_RUN : IDS_DISPLAY_LOST),
                                        {display ? display : ""}));
  // A transfer run ends as a stop by signal ends it, without a window: its jobs stop and save
  // their logs, then the run log is written (files need no display).
  if (m_bRunning && m_nRunMode != 0) {
    CancelPool();
    WaitForTransferWorkers();
    MarkRowsNotStarted();
    if (CheckFinishedRows()) m_bLastRunFailed = true;
    SaveRunLog(true);
  }
  return cutShort || HasRunFailed() ? 3 : 2;
}

void CRunControl::OnStopSignal(int signo) {
  if (m_bSignalled) return;  // a second signal ends the process in the handler
  m_bSignalled = true;
  const bool cutShort = IsWorkUnfinished();
  if (cutShort) {
    m_bStoppedBySignal = true;
    TellStandardError(plat::FormatMessage(plat::LoadString(IDS_STOPPED_BY_SIGNAL), {CStopSignals::Name(signo)}));
  }
  // Nobody is asked anything from here on, no further stage starts, and the console closes.
  m_dwRunFlags = (m_dwRunFlags | RUN_AUTO) & ~(RUN_STAGE_TRANSFER | RUN_STAGE_DATABASE);
  m_bExitWhenDone = TRUE;
  if (m_bRunning) {
    if (m_bStopping) return;  // already stopping: its end closes the console
    {
      std::lock_guard<std::recursive_mutex> lock(m_csView);
      m_bStopping = TRUE;
      if (m_pStatusBar) m_pStatusBar->ShowStopping();
      SetTrayTipId(IDS_STOPPING, ICON_STOPPING);
    }
    CancelPool();
    CancelBuilder();
    return;
  }
  const bool transferDue = m_nStartTimer == TIMER_TRANSFER;
  CancelScheduledStart();
  if (transferDue) EndTransferNotStarted();
  PostRunRequest(0, 0);
}

void CRunControl::EndTransferNotStarted() {
  BeginRunOutcome();
  PrepareRunLogFolder();
  TellDroppedServerLines();
  m_nRunMode = TransferRunMode();
  {
    std::lock_guard<std::mutex> lock(m_outcomeLock);
    m_rowOutcomes.assign(static_cast<std::size_t>(m_list.GetRowCount()), CTransferOutcome{});
  }
  MarkRowsNotStarted();
  if (CheckFinishedRows()) m_bLastRunFailed = true;
  if (CheckServerList()) m_bLastRunFailed = true;
  m_nRunMode = 0;
  SaveRunLog(true);
}

void CRunControl::EnableClose(BOOL enable) {
  if (HasFrame()) EnableCloseWindow(enable);
}

void CRunControl::SetConsoleMode(int mode) {
  m_nConsoleMode = mode;
  if (m_pStatusBar) m_pStatusBar->SetConsoleMode(mode);
  ShowConsoleWindow(mode);
  if (m_nStartTimer == 0 && !m_bRunning) SetConsoleTrayTip();
}

// ---- Tray tip ----

void CRunControl::SetTrayTip(const char* text, int icon) {
  {
    std::lock_guard<std::mutex> lock(m_tipLock);
    if (text && std::strlen(text) < kTrayTipSize) m_strTip = text;
    if (icon != -1) m_nTipIcon = icon;
  }
  ApplyTrayTip();
}

void CRunControl::SetTrayTipId(UINT id, int icon) { SetTrayTip(plat::LoadString(id).c_str(), icon); }

std::string CRunControl::GetTrayTip() const {
  std::lock_guard<std::mutex> lock(m_tipLock);
  return m_strTip;
}

int CRunControl::GetTrayIcon() const {
  std::lock_guard<std::mutex> lock(m_tipLock);
  return m_nTipIcon;
}

void CRunControl::SetConsoleTrayTip() {
  if (m_nConsoleMode == 1) {
    SetTrayTipId(IDS_DATABASE_CONSOLE, ICON_DATABASE_CONSOLE);
  } else {
    SetTrayTipId(IDS_TRANSFER_CONSOLE, ICON_TRANSFER_CONSOLE);
  }
}

void CRunControl::SetTransferProgressTip() {
  UINT id = IDS_SENDING;
  int icon = ICON_SEND;
  if (m_nRunMode == MODE_RECEIVE) {
    id = IDS_RECEIVING;
    icon = ICON_RECEIVE;
  } else if (m_nRunMode == MODE_CONNECT) {
    id = IDS_CONNECTING_SERVER;
    icon = ICON_CONNECT;
  }
  const std::string tip =
      plat::LoadString(id) + plat::FormatMessage(plat::LoadString(IDS_PROGRESS), {std::int64_t(m_nFinished.load()),
                                                                                  std::int64_t(m_nRunRows)});
  SetTrayTip(tip.c_str(), icon);
}

// ---- Transfer callbacks ----

void CRunControl::OnUiThread(const std::function<void()>& fn) { m_dispatcher.Send(fn); }

// ---- Refreshing the view during a run ----

namespace {
std::int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void CRunControl::RequestRefresh(bool atOnce) {
  if (m_dispatcher.IsUiThread()) {
    RefreshRunView();
    return;
  }
  // With the timer running, the next tick shows a change; the end of a server is shown at once
  // unless the view was refreshed within the interval (then the next tick comes sooner).
  if (m_bRefreshTimer && (!atOnce || SteadyMilliseconds() - m_nLastRefreshMs.load() < kRefreshInterval)) return;
  if (m_bRefreshPosted.exchange(true)) return;
  m_dispatcher.Post([this] {
    m_bRefreshPosted = false;
    // With the timer running, a refresh that has just been made is not repeated: the next tick
    // comes within the interval.
    if (m_bRefreshTimer && SteadyMilliseconds() - m_nLastRefreshMs < kRefreshInterval) return;
    RefreshRunView();
  });
}

void CRunControl::OnRefreshTimer() {
  if (m_bRefreshTimer) RefreshRunView();
}

void CRunControl::RefreshRunView() {
  m_nLastRefreshMs = SteadyMilliseconds();
  m_list.FlushChangedRows();
  const int started = m_nStarted.load();
  const int finished = m_nFinished.load();
  const int found = m_nFound.load();
  if (found >= 0 && found != m_nShownFound) {
    m_nShownFound = found;
    if (m_pStatusBar) m_pStatusBar->SetFoundCount(found);
  }
  if (started == m_nShownStarted && finished == m_nShownFinished) return;
  const int steps = started - std::max(0, m_nShownStarted);
  m_nShownStarted = started;
  m_nShownFinished = finished;
  if (m_pStatusBar) m_pStatusBar->ShowRunCounts(started, finished);
  if (m_nRunMode != 0) {
    // A transfer run: the tip has the count of finished servers, unless it says "stopping".
    if (!m_bStopping) SetTransferProgressTip();
  } else if (m_pDatabaseWizard) {
    for (int i = 0; i < steps; ++i) m_pDatabaseWizard->OnSearchStep();
  }
}

// ---- Transfer callbacks ----

void CRunControl::OnPoolStarted() {
  OnUiThread([this] {
    BeginRun();
    BeginRunOutcome();
    PrepareRunLogFolder();
    TellDroppedServerLines();
    m_nFinished.exchange(0);
    m_nActive.exchange(0);
    m_nStarted.exchange(0);
    m_nShownStarted = m_nShownFinished = 0;
    std::lock_guard<std::recursive_mutex> lock(m_csView);
    const int entries = GetTransferEntryCount();
    m_nRunMode = TransferRunMode();
    m_nRunRows = m_list.GetRowCount();
    {
      std::lock_guard<std::mutex> outcomes(m_outcomeLock);
      m_rowOutcomes.assign(static_cast<std::size_t>(m_nRunRows), CTransferOutcome{});
    }
    if (m_pStatusBar) {
      m_pStatusBar->SetProfileItemCount(entries);
      m_pStatusBar->SetMode(m_nRunRows, m_nRunMode);
    }
    m_list.SetProfileItemCount(entries);
    m_list.BeginBusy(m_nRunRows, m_nRunMode);
    SetTransferProgressTip();
    m_bRefreshTimer = StartRefreshTimer();
  });
}

void CRunControl::OnPoolFinished() {
  // The last worker hands the end over and returns; the end shows every change the workers
  // made before it.
  m_dispatcher.Post([this] {
    RefreshRunView();
    m_list.EndBusy();
    MarkRowsNotStarted();
    if (CheckFinishedRows()) m_bLastRunFailed = true;
    if (CheckServerList()) m_bLastRunFailed = true;
    m_nRunMode = 0;
    OnRunFinished();
  });
}

// A stopped run's rows that never started say so (in the list and the run log).
void CRunControl::MarkRowsNotStarted() {
  std::lock_guard<std::mutex> lock(m_outcomeLock);
  for (std::size_t row = 0; row < m_rowOutcomes.size(); ++row) {
    if (m_rowOutcomes[row].state == CTransferOutcome::State::kNotRun)
      m_list.SetStatusId(static_cast<int>(row), static_cast<int>(IDS_NOT_STARTED));
  }
}

// The workers' reports go straight into the result list (its lock) and the counts; the view
// shows them at its next refresh.
void CRunControl::OnServerStarted(int row) {
  ++m_nActive;
  m_list.MarkStarted(row);
  ++m_nStarted;
  RequestRefresh(false);
}

void CRunControl::OnServerEnded(int row) { m_list.MarkEnded(row); }

void CRunControl::OnServerFinished(int row, const CTransferOutcome& outcome) {
  {
    std::lock_guard<std::mutex> lock(m_outcomeLock);
    if (row >= 0 && static_cast<std::size_t>(row) < m_rowOutcomes.size())
      m_rowOutcomes[static_cast<std::size_t>(row)] = outcome;
  }
  m_list.MarkFinished(row, outcome);
  ++m_nFinished;
  --m_nActive;
  RequestRefresh(true);
}

void CRunControl::OnServerStatusId(int row, UINT stringId) { m_list.SetStatusId(row, static_cast<int>(stringId)); }
void CRunControl::OnServerSituation(int row, const std::string& text) { m_list.SetSituation(row, text); }
void CRunControl::OnServerDetail(int row, const std::string& text) { m_list.SetDetail(row, text); }
void CRunControl::OnServerDiskSpace(int row, const std::string& freeText, const std::string& totalText) {
  m_list.SetDiskSpace(row, freeText, totalText);
}
void CRunControl::OnServerFolders(int row, const std::string& source, const std::string& destination) {
  m_list.SetFolders(row, source, destination);
}
void CRunControl::OnServerTotals(int row, std::int64_t bytes, std::int64_t milliseconds, int copied) {
  m_list.SetTotals(row, bytes, milliseconds, copied);
}
void CRunControl::OnServerFailed(int row, int failed) { m_list.SetFailed(row, failed); }
void CRunControl::OnServerSkipped(int row, int skipped) { m_list.SetSkipped(row, skipped); }

// ---- Database builder callbacks ----

int CRunControl::DatabaseRunMode() const { return CreatesDatabase() ? MODE_CREATE : MODE_INDEX; }

void CRunControl::SetDatabaseRunTip() {
  if (CreatesDatabase()) {
    SetTrayTipId(IDS_CREATING_DATABASE, ICON_CREATING);
  } else {
    SetTrayTipId(IDS_CHECKING_INDEX, ICON_COUNTING);
  }
}

void CRunControl::OnDatabaseCreationStarting() {
  BeginRun();
  BeginRunOutcome();
  PrepareRunLogFolder();
  std::lock_guard<std::recursive_mutex> lock(m_csView);
  m_nFinished.exchange(0);
  m_nStarted.exchange(0);
  m_nFound.exchange(-1);
  m_nShownStarted = m_nShownFinished = 0;
  m_nShownFound = -1;
  m_nRunMode = 0;
  if (m_pStatusBar) m_pStatusBar->SetMode(GetFoundFileCount(), DatabaseRunMode());
  SetDatabaseRunTip();
  m_bRefreshTimer = StartRefreshTimer();
}

void CRunControl::ShowFoundCount(int count) {
  m_nFound = count;
  RequestRefresh(false);
}

void CRunControl::OnCountingFiles() {
  m_dispatcher.Post([this] {
    if (m_pStatusBar) m_pStatusBar->SetMode(0, MODE_COUNT);
    SetTrayTipId(IDS_COUNTING_FILES, ICON_COUNTING);
  });
}

void CRunControl::OnCreatingDatabase() {
  const int found = GetFoundFileCount();
  m_dispatcher.Post([this, found] {
    RefreshRunView();  // the last found count
    if (m_pStatusBar) m_pStatusBar->SetMode(found, DatabaseRunMode());
    if (!m_bStopping) SetDatabaseRunTip();
    if (m_pDatabaseWizard) m_pDatabaseWizard->OnSearchStart(found);
    m_nShownStarted = m_nShownFinished = 0;  // the bar starts again at 0
  });
}

void CRunControl::OnFileStarted() {
  ++m_nStarted;
  RequestRefresh(false);
}

// The database pane takes the records; until it exists there is nothing to show them in.
void CRunControl::OnRecordRead(const CCatalogRecord& /*record*/) {}

void CRunControl::OnFileFinished() {
  ++m_nFinished;
  RequestRefresh(false);
}

void CRunControl::DBObserver::PostDatabaseCreationFinished() {
  m_rc.m_dispatcher.Post([rc = &m_rc] { rc->OnDatabaseCreationFinished(); });
}

void CRunControl::OnDatabaseCreationFinished() {
  RefreshRunView();  // the worker's last counts
  DWORD error = ERROR_SUCCESS;
  const bool completed = FinishBuilderRun(error);
  const std::vector<std::string> notes = GetDatabaseRunNotes();
  // A run that was stopped is no failure: the user asked for it. A run that passed over
  // inventory completed without it, which an unattended run must report as a failure.
  const bool failed = (!completed || !notes.empty()) && !m_bStopping;
  if (failed) m_bLastRunFailed = true;  // a transfer stage's failure stays with the chain
  if (m_pDatabaseWizard) m_pDatabaseWizard->OnSearchEnd();
  OnRunFinished();
  // Told, but no failure: the run read everything it could.
  const std::vector<std::string> warnings = GetDatabaseRunWarnings();
  for (const std::string& warning : warnings) TellStandardError(warning);
  if (failed) ReportDatabaseFailure(completed, error, notes);
  if (!warnings.empty() && !m_bStopping) OnDatabaseRunWarnings(warnings);
}

void CRunControl::ReportServerLogFailure(const std::string& text) {
  // A log that failed because the run's log folder was given up is told by naming the folder.
  const std::shared_ptr<CLogFolder> folder = CurrentLogFolder();
  if (folder && !folder->Answers()) ReportLogFolderGivenUp(*folder);
  else ReportLogFailure(text);
}

void CRunControl::ReportLogFolderGivenUp(CLogFolder& folder) {
  if (folder.TakeGivenUpNotice()) ReportLogFailure(folder.UnusableText());
  else m_bLogSaveFailed = true;
}

void CRunControl::ReportLogFailure(const std::string& text) {
  m_bLogSaveFailed = true;
  TellStandardError(text);
  std::lock_guard<std::mutex> lock(m_logFailureLock);
  m_logFailures.push_back(text);
}

void CRunControl::ReportDatabaseFailure(bool completed, DWORD error, const std::vector<std::string>& notes) {
  const std::string text = plat::LoadString(completed ? IDS_INVENTORY_PASSED_OVER : IDS_DATABASE_FAILED);
  SetTrayTip(text.c_str(), ICON_STOPPING);
  // The headline with the reason, then the other notes; code page 932, each on one line without
  // trailing blanks.
  std::vector<std::string> lines{text};
  std::size_t firstNote = 0;
  if (!completed) {
    // The reason: the installer's or the driver's own words (UTF-8) when the registration
    // failed, else the run's first note; the error code only when nothing else tells why.
    const std::string detail = TakeRegistrationFailure();
    const std::optional<std::string> words = plat::cp932::FromUtf8(detail);
    if (!detail.empty()) lines[0] += " " + (words ? *words : detail);
    else if (!notes.empty()) lines[0] += " " + notes[firstNote++];
    else lines[0] += " [" + std::to_string(error) + "] " + FormatSystemError(error);
  }
  lines.insert(lines.end(), notes.begin() + static_cast<std::ptrdiff_t>(firstNote), notes.end());
  for (std::string& line : lines) {
    std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    DropTrailingBlanks(line);
  }
  // A run that only passed inventory over tells the notes alone on standard error.
  for (std::size_t i = completed ? 1 : 0; i < lines.size(); ++i) TellStandardError(lines[i]);
  OnDatabaseRunFailed(text, JoinLines(lines));
}

CEngineContext CRunControl::TransferObserver::GetEngineContext() const {
  CEngineContext context;
  context.pfnTranslate = g_pfnTranslate;
  context.programKey = g_programKey;
  context.logFolder = m_rc.CurrentLogFolder();
  return context;
}
