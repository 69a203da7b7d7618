#pragma once
// The console view's run control without a window: the run flags, the run request and its
// one-second start timers, the scheduled start, the start and end of every run, Stop, the
// automatic chain of stages (transfer, then database, then the close) and the transfer
// callbacks that the pool and the server jobs report through.
//
// Threads: everything runs on the user-interface thread except the ITransferObserver and
// IDBBuilderObserver callbacks of the workers. They never wait for the user-interface thread:
// a row's cells go into the result list under its lock, counts into atomics, and the view
// shows them at a steady rate (RefreshRunView, at most kRefreshInterval apart while the
// refresh timer runs) and at once at the end of each server and of the run. The end of a run
// is posted after the workers' last changes, so it always shows them. No worker takes the
// view lock, and the user-interface thread never waits for a worker.
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "console/console_status_bar.h"
#include "console/console_wizard_host.h"
#include "database/db_builder.h"
#include "platform/win_types.h"
#include "transfer/server_result_list.h"
#include "transfer/transfer_observer.h"

class CConfigServer;
class CLogFolder;
class CStopSignals;
namespace plat::gui {
class DisplayLossScope;
class IUiDispatcher;
}

class CRunControl {
 public:
  // Bits of m_dwRunFlags.
  enum : DWORD {
    RUN_AUTO = 0x01,          // "-a"
    RUN_HIDDEN = 0x02,        // "-h"
    RUN_STAGE_TRANSFER = 0x08,
    RUN_STAGE_DATABASE = 0x10,
  };
  // Timer ids of an armed start.
  enum : int { TIMER_TRANSFER = 20, TIMER_DATABASE = 21 };
  static constexpr int kTimerInterval = 1000;
  // The shortest time between two refreshes of the view during a run, in milliseconds.
  static constexpr int kRefreshInterval = 100;
  // Run modes (status bar and result list).
  enum : int { MODE_SEND = 1, MODE_RECEIVE = 2, MODE_CONNECT = 3, MODE_COUNT = 4, MODE_INDEX = 5, MODE_CREATE = 6 };
  // Icon-table entries of the tray.
  enum : int {
    ICON_TRANSFER_CONSOLE = 0,
    ICON_CONNECT = 8,
    ICON_RECEIVE = 9,
    ICON_DATABASE_CONSOLE = 10,
    ICON_SEND = 11,
    ICON_STOPPING = 21,
    ICON_SCHEDULED = 23,
  };
  // The longest tray tip, in bytes, with its terminating zero.
  static constexpr std::size_t kTrayTipSize = 64;
  // The profile pages a console task file names.
  enum class Profile { General, Server, Transfer, Database };

  CRunControl(CServerResultList& list, plat::gui::IUiDispatcher& dispatcher);
  virtual ~CRunControl();
  CRunControl(const CRunControl&) = delete;
  CRunControl& operator=(const CRunControl&) = delete;

  // ---- Set-up, before the window exists or from the frame ----
  virtual void SetExitWhenDone();
  virtual void SetAutoRun(int value);
  virtual void SetStartHidden(const std::string& password);
  // Reads [Console] of a console task file (read once) into the pages; always 1. A task file or a
  // profile it names that cannot be read is reported (standard error; a message once the view
  // exists, unless the run is automatic), its stage does not run, and the run counts as failed.
  virtual int OpenDocument(const char* taskFile);
  // The end of the view window's creation: sets the stage bits from the profiles present and,
  // for an automatic run, requests the first stage.
  void OnViewCreated();
  // The frame is on the screen: the input files that could not be read are told in one message
  // (not in an automatic run, which says them on the standard error only).
  void ShowInputFailures();
  // The view window is closing: an armed start is dropped, and a stop signal no longer reaches
  // the view.
  void OnViewClosing();
  // SIGTERM, SIGINT or SIGHUP (user-interface thread): a run in progress stops as by Stop,
  // without a question, and the console closes after its logs are written, with 3 when a run or
  // a stage of an automatic run was cut short; an idle console closes at once.
  void OnStopSignal(int signo);
  // The X server went away (platform/gui/display_loss): tells so on standard error; the exit
  // code, 3 when a run or a stage still to come was cut off or a run failed, else 2.
  int OnDisplayLost();
  // A run is in progress, armed, requested or still to come as a stage of an automatic run.
  bool IsWorkUnfinished() const;

  // ---- Run control ----
  virtual void PostRunRequest(int w, int l);
  // The run request: w = 0 closes the console, w = 1 arms a start (l = 0 transfer, 1 database);
  // anything else returns -1 and changes nothing.
  int OnRunRequest(int w, int l);
  // A tick of an armed start timer.
  void OnTimer(int id);
  virtual int CancelScheduledStart();
  virtual int StartTransfer();
  virtual int StartDatabaseCreation();
  virtual void BeginRun();
  virtual void OnRunFinished();
  // The Stop command.
  void OnStop();
  virtual void EnableClose(BOOL enable);
  // The console switch: 0 file transfer, 1 database.
  void SetConsoleMode(int mode);

  // ---- Tray tip (the data of the tray icon) ----
  // Takes a text shorter than 64 bytes (a longer one leaves the old tip); icon -1 keeps the icon.
  virtual void SetTrayTip(const char* text, int icon);
  virtual void SetTrayTipId(UINT id, int icon);
  std::string GetTrayTip() const;
  int GetTrayIcon() const;

  // ---- Transfer callbacks (the pool and the server jobs reach them through Observer()) ----
  BOOL IsRunning() const { return m_bRunning; }
  void OnPoolStarted();
  void OnPoolFinished();
  void OnServerStarted(int row);
  void OnServerFinished(int row, const CTransferOutcome& outcome);
  void OnServerEnded(int row);
  void OnServerStatusId(int row, UINT stringId);
  void OnServerSituation(int row, const std::string& text);
  void OnServerDetail(int row, const std::string& text);
  void OnServerDiskSpace(int row, const std::string& freeText, const std::string& totalText);
  void OnServerFolders(int row, const std::string& source, const std::string& destination);
  void OnServerTotals(int row, std::int64_t bytes, std::int64_t milliseconds, int copied);
  void OnServerFailed(int row, int failed);
  void OnServerSkipped(int row, int skipped);

  // What the pool and the server jobs are given as their observer.
  ITransferObserver& Observer() { return m_observer; }

  // ---- The view during a run (user-interface thread) ----
  // Shows what the workers have recorded since the last refresh: the changed rows in sight,
  // the status bar's counts, the tray tip, and what the view adds (the database pane).
  virtual void RefreshRunView();
  // A tick of the refresh timer.
  void OnRefreshTimer();

  // ---- Database builder callbacks (the builder reaches them through DatabaseObserver()) ----
  // User-interface thread, inside the builder's start.
  virtual void OnDatabaseCreationStarting();
  // The worker's: each hands its window work to the user-interface thread without waiting.
  void ShowFoundCount(int count);
  void OnCountingFiles();
  void OnCreatingDatabase();
  void OnFileStarted();
  virtual void OnRecordRead(const CCatalogRecord& record);
  virtual void OnFileFinished();
  // User-interface thread, after the worker has ended its run: registers the table of a
  // completed run, reports a failed one, and ends the run.
  virtual void OnDatabaseCreationFinished();
  IDBBuilderObserver& DatabaseObserver() { return m_dbObserver; }
  // The database wizard open now (null when none); it hears the database run's progress.
  void SetDatabaseWizard(IDatabaseWizardSink* wizard) { m_pDatabaseWizard = wizard; }
  IDatabaseWizardSink* GetDatabaseWizard() const { return m_pDatabaseWizard; }
  // The console's result (IDABORT, 3): a stage of the last run (or automatic chain) ended with a
  // failure (a row not done, a failed file, a failed database run), a log of it could not be
  // saved, or an input file could not be read. A run the user stopped is no failure.
  bool HasRunFailed() const { return m_bLastRunFailed || m_bLogSaveFailed || m_bInputFailed || m_bStoppedBySignal; }

  // ---- State ----
  DWORD GetRunFlags() const { return m_dwRunFlags; }
  int GetStartTimer() const { return m_nStartTimer; }
  std::time_t GetStartTime() const { return m_timeStart; }
  void SetStartTime(std::time_t t) { m_timeStart = t; }
  bool IsStopping() const { return m_bStopping != 0; }
  bool IsExitWhenDone() const { return m_bExitWhenDone != 0; }
  void SetExitWhenDoneFlag(BOOL exit) { m_bExitWhenDone = exit; }
  // The frame makes the commands available when it starts.
  void SetCommandFlags(BOOL commands, BOOL stop) {
    m_bCommandsEnabled = commands;
    m_bStopEnabled = stop;
  }
  bool AreCommandsEnabled() const { return m_bCommandsEnabled != 0; }
  bool IsStopEnabled() const { return m_bStopEnabled != 0; }
  int GetConsoleMode() const { return m_nConsoleMode; }
  int GetFinishedCount() const { return m_nFinished.load(); }
  int GetActiveCount() const { return m_nActive.load(); }
  const std::string& GetHidePassword() const { return m_strHidePassword; }
  void SetShowWhenFinished(BOOL show) { m_bShowWhenFinished = show; }
  void SetStatusBar(CConsoleStatusBar* statusBar) { m_pStatusBar = statusBar; }
  CServerResultList& ResultList() { return m_list; }
  std::recursive_mutex& ViewLock() { return m_csView; }

  // The run log's file name for a time: "%m%d%H%M.log".
  static std::string RunLogName(std::time_t t);
  // The run log's path in a folder at a time; a second log of the same minute gets "_2", "_3"...
  // (unless numbered is false: a folder that does not answer is not asked). Empty when no
  // folder is given.
  static std::string RunLogPath(const std::string& folder, std::time_t t, bool numbered = true);

 protected:
  // ---- What the view provides ----
  virtual std::time_t Now() const;
  virtual void SetStartTimerWindow(int id, int milliseconds) = 0;
  virtual void KillStartTimerWindow(int id) = 0;
  // A modal dialog of the view is open (an armed start waits until it has closed).
  virtual bool IsModalOpen() const { return false; }
  // Prepares the pool from the result list's rows and the transfer page, then starts it with
  // this object as observer; the pool's result.
  virtual BOOL StartPool() = 0;
  virtual void CancelPool() = 0;
  virtual void ResetPool() = 0;
  // Waits until the transfer run's workers have ended (their jobs stopped, their logs saved), at
  // most kWorkersAfterStop; only a lost display waits so (inside Xlib's error handler).
  static constexpr std::chrono::milliseconds kWorkersAfterStop{10000};
  virtual void WaitForTransferWorkers() {}
  // The database stage (the builder), none until the database console exists.
  virtual BOOL StartBuilder() { return FALSE; }
  virtual void CancelBuilder() {}
  virtual void ResetBuilder() {}
  // The end of a builder run on the user-interface thread: the profile is free again and, when
  // the run completed, its table is registered. False with the reason when the run failed or
  // the registration did.
  virtual bool FinishBuilderRun(DWORD& error) { return true; }
  // What the builder's last run has to tell besides its result (CDBBuilder::GetRunNotes).
  virtual std::vector<std::string> GetDatabaseRunNotes() { return {}; }
  // What it read otherwise than it stands or passed over as no inventory (CDBBuilder::GetRunWarnings).
  virtual std::vector<std::string> GetDatabaseRunWarnings() { return {}; }
  // The number of inventory files the builder has found.
  virtual int GetFoundFileCount() const { return 0; }
  virtual bool HasServerProfile() const = 0;
  // The server-list page (its path and the lines it did not read); null when there is none.
  virtual const CConfigServer* ServerList() const { return nullptr; }
  virtual bool HasDatabaseProfile() const { return false; }
  virtual bool CreatesDatabase() const { return false; }
  // The transfer profile: 0 entries gives connect only; 1 send, 0 receive.
  virtual int GetTransferEntryCount() const = 0;
  virtual int GetTransferDirection() const = 0;
  virtual bool GetLogAutoSave() const = 0;
  virtual std::string GetLogDirectory() const = 0;
  // Opens the profile on its page; false with the last error set when it cannot be read.
  virtual bool OpenProfile(Profile page, const std::string& path) = 0;
  // Shows the result list (0) or the database pane (1).
  virtual void ShowConsoleWindow(int mode) {}
  virtual bool HasFrame() const { return false; }
  virtual void EnableCloseWindow(BOOL enable) {}
  virtual void RefreshCommandBars() {}
  // Brings the frame forward and closes it a second later.
  virtual void CloseConsole() {}
  virtual int ShowHideWindow(BOOL hide, const char* password) { return 1; }
  // Stop's question: IDYES or IDNO.
  virtual int AskStop() = 0;
  // A message for the user of an interactive run (never shown in an unattended one).
  virtual void ShowRunError(const std::string& text) {}
  // A database run failed (or passed inventory over): headline says which, text says why, a
  // line each, as standard error tells it.
  virtual void OnDatabaseRunFailed(const std::string& headline, const std::string& text) {}
  // What a finished database run read otherwise than it stands or passed over as holding no
  // inventory, a line each, as standard error tells it (none: not called).
  virtual void OnDatabaseRunWarnings(const std::vector<std::string>& warnings) {}
  // The account and password of a server of the server list whose share is on the same server
  // as path; false when there is none (a log written to a share after the jobs disconnected).
  virtual bool CredentialsForShareOf(const std::string& path, std::optional<std::string>& password,
                                     std::optional<std::string>& account) const {
    return false;
  }
  // A log that could not be saved: a line on the standard error, and the run counts as failed.
  void ReportLogFailure(const std::string& text);
  // A server log's failure, or the log folder once when that was given up.
  void ReportServerLogFailure(const std::string& text);
  // Names the given-up log folder, once in a run; the failure counts every time.
  void ReportLogFolderGivenUp(CLogFolder& folder);
  // The tray icon shows the current tip and icon.
  virtual void ApplyTrayTip() {}
  // The repeating timer that calls OnRefreshTimer every kRefreshInterval during a run; false
  // when the view has none (then every refresh request is posted).
  virtual bool StartRefreshTimer() { return false; }
  virtual void StopRefreshTimer() {}
  // Any thread: asks for a refresh of the view. atOnce (the end of a server, a stage of a
  // database run) posts one unless a refresh is already posted; otherwise the refresh timer
  // shows the change. On the user-interface thread the view is refreshed here.
  void RequestRefresh(bool atOnce);

  // The transfer run mode of the current profile (1, 2 or 3).
  int TransferRunMode() const;
  void SetConsoleTrayTip();
  // The tray tip of a transfer run: mode text and "(finished/rows)".
  void SetTransferProgressTip();
  // Runs on the user-interface thread (inline there, else by Send).
  void OnUiThread(const std::function<void()>& fn);
  // The counts of the run in progress, reset at its start: servers (or inventory files) begun.
  std::atomic<int> m_nStarted{0};
  // The database run's mode (6 creation, 5 index check) and its tray tip.
  int DatabaseRunMode() const;
  void SetDatabaseRunTip();
  // A database run that failed: tray tip and a line on the standard error.
  // The end of a failed database run on standard error and in the tray tip: the failure (unless
  // the run completed and only passed inventory over) and each of the run's notes.
  void ReportDatabaseFailure(bool completed, DWORD error, const std::vector<std::string>& notes);
  // A file the console could not read: a line on the standard error, kept for the message of an
  // interactive console; the run counts as failed.
  void ReportInputFailure(UINT messageId, const std::string& path, DWORD error);
  // A line on the standard error (the job log of a scheduled run): "ostrel2: " and the text.
  static void TellStandardError(const std::string& text);
  // Messages for one box, a line each.
  // The standard-error line naming a row's failed files.
  static std::string FailedFilesLine(const std::string& name, const CTransferOutcome& outcome);
  static std::string JoinLines(const std::vector<std::string>& texts);
  // The start of a run: outside an automatic chain the failures of earlier runs are forgotten.
  void BeginRunOutcome();
  // The end of a transfer run: true when a row's outcome is not done (connected, for a run that
  // only connects) or holds a failed file; in an automatic run each such row is told on the
  // standard error.
  bool CheckFinishedRows();
  void MarkRowsNotStarted();
  // A transfer start that a stop signal kept from coming: its rows say they never started, and
  // the run log is written, as for a run stopped before its first row.
  void EndTransferNotStarted();
  // The server list's lines that named no server the run could reach, on the standard error at
  // the start of a transfer run.
  void TellDroppedServerLines();
  // The end of a transfer run: true when the server list gave no row, or dropped lines.
  bool CheckServerList();
  // The dropped lines as the run log's lines after the rows.
  std::vector<CServerResultList::RunLogLine> DroppedServerLines() const;
  // The start of a run that saves logs: the log folder is made, or given up with its reason
  // told once. After a stop, or once a stop signal comes, within the stop's grace.
  void PrepareRunLogFolder();
  // The run's log folder (any thread); null between runs.
  std::shared_ptr<CLogFolder> CurrentLogFolder() const;
  // Writes the run log at the end of a run; after a stop (afterStop), or once a stop signal
  // comes, its share calls end within the stop's grace (fs::InterruptScope::kWorkAfterStop).
  void SaveRunLog(bool afterStop);

  // Members, as the view declares them.
  BOOL m_bCommandsEnabled = FALSE;
  BOOL m_bStopEnabled = FALSE;
  BOOL m_bExitWhenDone = FALSE;
  DWORD m_dwRunFlags = 0;
  std::string m_strHidePassword;
  int m_nConsoleMode = 0;
  std::time_t m_timeStart = 0;
  int m_nStartTimer = 0;
  BOOL m_bShowWhenFinished = FALSE;
  std::atomic<BOOL> m_bStopping{FALSE};
  std::atomic<int> m_nFinished{0};
  std::atomic<int> m_nActive{0};
  std::atomic<BOOL> m_bRunning{FALSE};
  std::recursive_mutex m_csView;

 private:
  // Forwards the observer's calls to the run control.
  class TransferObserver : public ITransferObserver {
   public:
    explicit TransferObserver(CRunControl& rc) : m_rc(rc) {}
    bool IsRunning() const override { return m_rc.IsRunning() != 0; }
    // The descrambler the application bound at start and its key.
    CEngineContext GetEngineContext() const override;
    void OnPoolStarted() override { m_rc.OnPoolStarted(); }
    void OnPoolFinished() override { m_rc.OnPoolFinished(); }
    void OnServerStarted(int row) override { m_rc.OnServerStarted(row); }
    void OnServerFinished(int row, const CTransferOutcome& o) override { m_rc.OnServerFinished(row, o); }
    void OnServerEnded(int row) override { m_rc.OnServerEnded(row); }
    void OnServerStatusId(int row, UINT id) override { m_rc.OnServerStatusId(row, id); }
    void OnServerSituation(int row, const std::string& t) override { m_rc.OnServerSituation(row, t); }
    void OnServerDetail(int row, const std::string& t) override { m_rc.OnServerDetail(row, t); }
    void OnServerLogFailed(int, const std::string& t) override { m_rc.ReportServerLogFailure(t); }
    void OnServerDiskSpace(int row, const std::string& f, const std::string& t) override {
      m_rc.OnServerDiskSpace(row, f, t);
    }
    void OnServerFolders(int row, const std::string& s, const std::string& d) override {
      m_rc.OnServerFolders(row, s, d);
    }
    void OnServerTotals(int row, std::int64_t b, std::int64_t ms, int n) override { m_rc.OnServerTotals(row, b, ms, n); }
    void OnServerFailed(int row, int n) override { m_rc.OnServerFailed(row, n); }
    void OnServerSkipped(int row, int n) override { m_rc.OnServerSkipped(row, n); }

   private:
    CRunControl& m_rc;
  };

  // Forwards the builder's calls to the run control.
  class DBObserver : public IDBBuilderObserver {
   public:
    explicit DBObserver(CRunControl& rc) : m_rc(rc) {}
    void OnDatabaseCreationStarting() override { m_rc.OnDatabaseCreationStarting(); }
    void ShowFoundCount(int count) override { m_rc.ShowFoundCount(count); }
    void OnCountingFiles() override { m_rc.OnCountingFiles(); }
    void OnCreatingDatabase() override { m_rc.OnCreatingDatabase(); }
    void OnFileStarted() override { m_rc.OnFileStarted(); }
    void OnRecordRead(const CCatalogRecord& record) override { m_rc.OnRecordRead(record); }
    void OnFileFinished() override { m_rc.OnFileFinished(); }
    void PostDatabaseCreationFinished() override;

   private:
    CRunControl& m_rc;
  };

  TransferObserver m_observer{*this};
  DBObserver m_dbObserver{*this};
  std::atomic<bool> m_bLastRunFailed{false};
  // A stop signal cut a run (or a pending stage) short.
  std::atomic<bool> m_bStoppedBySignal{false};
  std::atomic<int> m_nRunsRequested{0};  // run requests posted and not yet handled
  bool m_bSignalled = false;
  // Set by the stop signals' watcher as a signal comes (any thread): the run log's share calls
  // waiting then end within the stop's grace.
  std::atomic<int> m_nStopSignalled{0};
  // The watcher of the stop signals: the one the console installed as it started, else the view's own.
  CStopSignals* m_stopSignals = nullptr;
  std::unique_ptr<CStopSignals> m_ownStopSignals;
  std::unique_ptr<plat::gui::DisplayLossScope> m_displayLoss;  // from the view's creation to its closing
  // The log folder of the run in progress.
  mutable std::mutex m_logFolderLock;
  std::shared_ptr<CLogFolder> m_logFolder;
  // Input files (task file, profiles) that could not be read, and the stages they cancel.
  std::atomic<bool> m_bInputFailed{false};
  bool m_bTransferInputFailed = false;
  bool m_bDatabaseInputFailed = false;
  std::vector<std::string> m_inputFailures;
  std::string m_strTaskFile;  // the console task file given at start
  // Logs of this run (or automatic chain) that could not be saved, and why.
  std::atomic<bool> m_bLogSaveFailed{false};
  std::mutex m_logFailureLock;
  std::vector<std::string> m_logFailures;
  CServerResultList& m_list;
  plat::gui::IUiDispatcher& m_dispatcher;
  CConsoleStatusBar* m_pStatusBar = nullptr;
  IDatabaseWizardSink* m_pDatabaseWizard = nullptr;  // user-interface thread only
  // The tray tip, rewritten from several places; serialised by its own lock.
  mutable std::mutex m_tipLock;
  std::string m_strTip;
  int m_nTipIcon = ICON_TRANSFER_CONSOLE;
  // Refresh requests: one posted refresh at a time; the refresh timer runs.
  std::atomic<bool> m_bRefreshPosted{false};
  std::atomic<bool> m_bRefreshTimer{false};
  // When the view was last refreshed (steady clock), and what it showed (user-interface thread).
  std::atomic<std::int64_t> m_nLastRefreshMs{0};
  int m_nShownStarted = -1;
  int m_nShownFinished = -1;
  int m_nShownFound = -1;
  // The database builder's found count, recorded by its worker.
  std::atomic<int> m_nFound{-1};
  int m_nRunMode = 0;      // mode of the transfer run in progress
  int m_nRunRows = 0;      // rows of that run
  // How each row's job of the transfer run ended, as the pool reported it (kNotRun until then).
  mutable std::mutex m_outcomeLock;
  std::vector<CTransferOutcome> m_rowOutcomes;
  unsigned m_nRunSerial = 0;  // counts runs, so a late answer to Stop's question finds its run gone
};
