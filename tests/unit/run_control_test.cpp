/*
 * Tests CRunControl, which starts, schedules, stops and ends runs, through FakeView. FakeView
 * replaces the pool, builder, timers, clock, dialogs and window hooks with fields and records each
 * action in events. Tests call the public entry points, end stages with FinishStage, and then run
 * the QueueUiDispatcher, because the end of a run is posted to the user-interface thread rather
 * than done at once. Later tests use a real CTransferPool with reporting or file-copying jobs to
 * check what workers leave in CServerResultList, the run log, standard error and the failure flag.
 */
#include "console/run_control.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_app.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/gui/ui_dispatcher.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/whole_file.h"
#include "platform/last_error.h"
#include "tests/support/late_copy_queue.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_result_list.h"
#include "transfer/transfer_pool.h"

namespace {

using testenv::Cp932;

// The real status bar, with the run control's calls recorded.
struct FakeStatusBar : CConsoleStatusBar {
  // Each override appends a short tag with its arguments, then calls the base, so the bar's own
  // state such as run mode and part texts can still be checked.
  std::vector<std::string> calls;
  void ShowScheduledStart(std::time_t t) override {
    calls.push_back("scheduled");
    CConsoleStatusBar::ShowScheduledStart(t);
  }
  void ShowCountdown(std::time_t start, std::time_t now) override {
    calls.push_back("countdown " + std::to_string(start - now));
    CConsoleStatusBar::ShowCountdown(start, now);
  }
  void RefreshMode() override {
    calls.push_back("refresh");
    CConsoleStatusBar::RefreshMode();
  }
  void Reset() override {
    calls.push_back("reset");
    CConsoleStatusBar::Reset();
  }
  void ShowStopping() override {
    calls.push_back("stopping");
    CConsoleStatusBar::ShowStopping();
  }
  void SetProfileItemCount(int n) override {
    calls.push_back("entries " + std::to_string(n));
    CConsoleStatusBar::SetProfileItemCount(n);
  }
  void SetMode(int count, int mode) override {
    calls.push_back("mode " + std::to_string(count) + " " + std::to_string(mode));
    CConsoleStatusBar::SetMode(count, mode);
  }
  void StepProgress() override {
    calls.push_back("step");
    CConsoleStatusBar::StepProgress();
  }
  void IncrementFinished() override {
    calls.push_back("finished");
    CConsoleStatusBar::IncrementFinished();
  }
  void ShowRunCounts(int progress, int finished) override {
    calls.push_back("counts " + std::to_string(progress) + " " + std::to_string(finished));
    CConsoleStatusBar::ShowRunCounts(progress, finished);
  }
};

// The view's side with a pretend pool and builder: a stage runs until the test ends it.
class FakeView : public CRunControl {
 public:
  // The status bar is set in the constructor, before any run, so every call is recorded.
  FakeView(CServerResultList& list, plat::gui::QueueUiDispatcher& d) : CRunControl(list, d), dispatcher(d) {
    SetStatusBar(&statusBar);
  }

  // What happened, in order: "transfer", "database", "cancel", "close".
  std::vector<std::string> events;
  // This clock only moves when a test moves it, and DriveToIdle adds one second per tick.
  std::time_t now = 1700000000;
  // These are the ids of armed start timers. SetStartTimerWindow requires a one-second period.
  std::set<int> timers;
  bool serverProfile = false, databaseProfile = false, frame = true, modal = false;
  int entries = 1, direction = 1;
  bool autoSave = false;
  std::string logDir;
  // This is the reply AskStop gives. IDYES confirms a stop.
  int answer = IDYES;
  // This runs inside AskStop, so a test can make things happen while the question is open.
  std::function<void()> duringQuestion;
  bool closeEnabled = true;
  int stage = 0;  // 0 none, 1 transfer, 2 database in progress
  bool poolCancelled = false;
  // Records the pages and paths passed to OpenProfile, in call order.
  std::vector<std::pair<Profile, std::string>> opened;
  FakeStatusBar statusBar;
  plat::gui::QueueUiDispatcher& dispatcher;

  // Ends the stage in progress as its engine would.
  void FinishStage() {
    if (stage == 1) {
      stage = 0;
      OnPoolFinished();
    } else if (stage == 2) {
      stage = 0;
      OnRunFinished();
    }
  }

 protected:
  std::time_t Now() const override { return now; }
  void SetStartTimerWindow(int id, int ms) override {
    EXPECT_EQ(ms, 1000);
    timers.insert(id);
  }
  void KillStartTimerWindow(int id) override { timers.erase(id); }
  bool IsModalOpen() const override { return modal; }
  BOOL StartPool() override {
    events.push_back("transfer");
    stage = 1;
    // OnPoolStarted tells the run control that the transfer is under way, as a pool that starts at
    // once would.
    OnPoolStarted();
    return TRUE;
  }
  void CancelPool() override {
    events.push_back("cancel");
    poolCancelled = true;
  }
  void ResetPool() override { poolCancelled = false; }
  BOOL StartBuilder() override {
    events.push_back("database");
    stage = 2;
    // BeginRun marks the database run as begun, so a later FinishStage can end it with
    // OnRunFinished.
    BeginRun();
    return TRUE;
  }
  void CancelBuilder() override {}
  bool HasServerProfile() const override { return serverProfile; }
  bool HasDatabaseProfile() const override { return databaseProfile; }
  int GetTransferEntryCount() const override { return entries; }
  int GetTransferDirection() const override { return direction; }
  bool GetLogAutoSave() const override { return autoSave; }
  std::string GetLogDirectory() const override { return logDir; }
  bool OpenProfile(Profile page, const std::string& path) override {
    opened.emplace_back(page, path);
    return true;
  }
  bool HasFrame() const override { return frame; }
  void EnableCloseWindow(BOOL enable) override { closeEnabled = enable != 0; }
  void CloseConsole() override { events.push_back("close"); }
  int AskStop() override {
    if (duringQuestion) duringQuestion();
    return answer;
  }
};

// Runs the console as the event loop would: posted calls, one tick a second, and every stage
// ends as soon as it has begun, except that Stop is answered Yes in stage stopIn.
void DriveToIdle(plat::gui::QueueUiDispatcher& d, FakeView& v, int stopIn) {
  // Each pass does one thing, in this priority: posted calls first, then the running stage
  // (stopped first when it is stage stopIn), then one timer tick with the clock moved a second.
  // The console is idle only when none of these applies. After 100 passes the test fails.
  for (int guard = 0; guard < 100; ++guard) {
    if (d.RunPending() > 0) continue;
    if (v.stage != 0) {
      // OnStop asks through AskStop. With the default IDYES answer the stop goes ahead before
      // FinishStage ends the stage.
      if (v.stage == stopIn) v.OnStop();
      v.FinishStage();
      continue;
    }
    if (!v.timers.empty()) {
      v.now += 1;
      v.OnTimer(*v.timers.begin());
      continue;
    }
    return;
  }
  FAIL() << "the console never became idle";
}

class RunControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The list's clock is fixed so that time cells do not depend on when the test runs.
    list.SetClock([] { return std::time_t(1700000000); });
    // Three rows make the tray tips and counts read out of 3.
    list.AppendRow(nullptr, "srv1");
    list.AppendRow(nullptr, "srv2");
    list.AppendRow(nullptr, "srv3");
  }
  plat::gui::QueueUiDispatcher dispatcher;
  CServerResultList list;
  FakeView view{list, dispatcher};
};

struct ChainCase {
  bool server, database, exit;
  int stopIn;
  std::vector<std::string> events;
};

TEST_F(RunControlTest, AutomaticChainOfStages) {
  // Each case gives the server profile, database profile, exit-when-done, the stage to stop in (0
  // for none) and the expected events. A stopped chain runs no later stage and does not close even
  // with exit set, because stopping clears exit-when-done.
  const ChainCase cases[] = {
      {true, true, true, 0, {"transfer", "database", "close"}},
      {true, true, false, 0, {"transfer", "database"}},
      {true, false, true, 0, {"transfer", "close"}},
      {false, true, true, 0, {"database", "close"}},
      {false, false, true, 0, {"close"}},  // nothing to run: an unattended console still ends
      {false, false, false, 0, {}},
      {true, true, true, 1, {"transfer", "cancel"}},
      {true, true, false, 1, {"transfer", "cancel"}},
      {true, true, true, 2, {"transfer", "database", "cancel"}},
  };
  for (const ChainCase& c : cases) {
    plat::gui::QueueUiDispatcher d;
    CServerResultList l;
    FakeView v(l, d);
    v.serverProfile = c.server;
    v.databaseProfile = c.database;
    v.SetCommandFlags(TRUE, FALSE);  // as the frame sets them at its start
    // The automatic flag makes OnViewCreated request the chain. Without it, nothing is requested.
    v.SetAutoRun(1);
    if (c.exit) v.SetExitWhenDone();
    v.OnViewCreated();
    DriveToIdle(d, v, c.stopIn);
    SCOPED_TRACE(::testing::Message() << "server " << c.server << " database " << c.database << " -e " << c.exit
                                      << " stop in " << c.stopIn);
    // Whatever path a case takes, the console ends idle: no armed timer, close enabled, commands
    // back on and Stop grayed.
    EXPECT_EQ(v.events, c.events);
    EXPECT_FALSE(v.IsRunning());
    EXPECT_FALSE(v.IsStopping());
    EXPECT_EQ(v.GetStartTimer(), 0);
    EXPECT_TRUE(v.closeEnabled);
    EXPECT_TRUE(v.AreCommandsEnabled());
    EXPECT_FALSE(v.IsStopEnabled());
  }
}

TEST_F(RunControlTest, EveryRunGraysTheCommandsAndEnablesStop) {
  // StartTransfer returns 1 when a run starts and 0 when a run is already in progress.
  EXPECT_EQ(view.StartTransfer(), 1);
  EXPECT_TRUE(view.IsRunning());
  EXPECT_FALSE(view.AreCommandsEnabled());
  EXPECT_TRUE(view.IsStopEnabled());
  EXPECT_FALSE(view.closeEnabled);
  EXPECT_TRUE(list.IsBusy());
  EXPECT_EQ(view.StartTransfer(), 0);  // refused during a run
  view.FinishStage();
  EXPECT_TRUE(view.IsRunning());  // the end waits for the user-interface thread
  dispatcher.RunPending();
  // Once the posted end has run, the list leaves its busy state and the close button comes back.
  EXPECT_FALSE(view.IsRunning());
  EXPECT_FALSE(list.IsBusy());
  EXPECT_TRUE(view.closeEnabled);
  // The tip is back to the idle text, which is the same text the status bar's first part shows
  // after a cancelled start.
  EXPECT_EQ(view.GetTrayTip(), plat::LoadString(181));
}

TEST_F(RunControlTest, ArmedStartThenCancel) {
  view.SetStartTime(view.now + 600);
  // With a start time ten minutes ahead, OnRunRequest(1, 0) arms the transfer start timer, 20, and
  // returns 0 without running anything. The close button stays off while the start is armed.
  EXPECT_EQ(view.OnRunRequest(1, 0), 0);
  EXPECT_EQ(view.GetStartTimer(), CRunControl::TIMER_TRANSFER);
  EXPECT_EQ(view.timers, std::set<int>{20});
  EXPECT_FALSE(view.closeEnabled);
  EXPECT_EQ(view.GetTrayIcon(), 23);
  std::tm tm{};
  const std::time_t start = view.GetStartTime();
  localtime_r(&start, &tm);
  char when[32];
  std::strftime(when, sizeof when, "%Y/%m/%d %H:%M", &tm);
  // The expected tip embeds the start time in local time as year/month/day hour:minute, filled
  // into string 144.
  EXPECT_EQ(view.GetTrayTip(), plat::FormatMessage(plat::LoadString(144), {std::string(when)}));
  EXPECT_EQ(view.statusBar.calls, std::vector<std::string>{"scheduled"});
  EXPECT_EQ(view.statusBar.GetRunMode(), 1);  // the pending mode; part 0 keeps the scheduled text
  EXPECT_EQ(view.statusBar.GetPartText(0), plat::FormatMessage(plat::LoadString(144), {std::string(when)}));

  // CancelScheduledStart returns 1 when it dropped an armed start and 0 when there was none.
  EXPECT_EQ(view.CancelScheduledStart(), 1);
  EXPECT_EQ(view.statusBar.GetRunMode(), 0);
  EXPECT_EQ(view.statusBar.GetPartText(0), plat::LoadString(181));
  EXPECT_EQ(view.statusBar.GetPartIcon(0), 0);
  EXPECT_TRUE(view.timers.empty());
  EXPECT_EQ(view.GetStartTimer(), 0);
  EXPECT_TRUE(view.closeEnabled);
  EXPECT_EQ(view.GetTrayTip(), plat::LoadString(181));
  EXPECT_EQ(view.GetTrayIcon(), 0);
  EXPECT_EQ(view.CancelScheduledStart(), 0);
  EXPECT_TRUE(view.events.empty());

  // A database start shows the database console and its tip when cancelled.
  EXPECT_EQ(view.OnRunRequest(1, 1), 0);
  EXPECT_EQ(view.timers, std::set<int>{21});
  EXPECT_EQ(view.GetConsoleMode(), 1);
  EXPECT_EQ(view.CancelScheduledStart(), 1);
  EXPECT_EQ(view.GetTrayTip(), plat::LoadString(182));
  EXPECT_EQ(view.GetTrayIcon(), 10);
}

TEST_F(RunControlTest, TickBeforeAndAtTheStartTime) {
  // The start is 61 seconds ahead. The first tick shows a countdown of 61. After 60 more seconds,
  // one second remains and nothing starts. One more second makes the start due.
  view.SetStartTime(view.now + 61);
  view.OnRunRequest(1, 0);
  view.statusBar.calls.clear();
  view.OnTimer(20);
  EXPECT_EQ(view.statusBar.calls, std::vector<std::string>{"countdown 61"});
  EXPECT_TRUE(view.events.empty());
  view.now += 60;
  view.OnTimer(20);
  EXPECT_TRUE(view.events.empty());
  view.OnTimer(99);  // not a start timer
  view.now += 1;
  view.OnTimer(20);
  EXPECT_EQ(view.events, std::vector<std::string>{"transfer"});
  // A start that has fired kills its own timer.
  EXPECT_TRUE(view.timers.empty());
  EXPECT_EQ(view.GetStartTimer(), 0);
}

TEST_F(RunControlTest, ADueStartWaitsForAnOpenDialogAndARunInProgress) {
  view.SetStartTime(view.now);
  view.OnRunRequest(1, 0);
  view.modal = true;
  // The start is due at once, but an open modal dialog holds it back. The timer stays armed and
  // fires on the first tick after the dialog closes.
  view.OnTimer(20);
  view.OnTimer(20);
  EXPECT_TRUE(view.events.empty());
  EXPECT_EQ(view.GetStartTimer(), 20);
  view.modal = false;
  view.OnTimer(20);
  EXPECT_EQ(view.events, std::vector<std::string>{"transfer"});

  // A start that comes due during a run is kept until the run has ended.
  view.OnRunRequest(1, 0);
  // The start was armed again while the first transfer runs, so its due tick is ignored. After the
  // posted end runs, the tray icon is back to 0 and the next tick starts the second transfer.
  view.OnTimer(20);
  EXPECT_EQ(view.events.size(), 1u);
  EXPECT_EQ(view.GetStartTimer(), 20);
  view.FinishStage();
  dispatcher.RunPending();
  EXPECT_EQ(view.GetTrayIcon(), 0);
  view.OnTimer(20);
  EXPECT_EQ(view.events, (std::vector<std::string>{"transfer", "transfer"}));
}

TEST_F(RunControlTest, InvalidRunRequestsChangeNothing) {
  const std::string tip = view.GetTrayTip();
  const int requests[][2] = {{2, 0}, {1, 2}, {1, -1}, {-1, 0}};
  // OnRunRequest refuses each of these four pairs with -1 and leaves the timers, the tip and the
  // status bar untouched.
  for (const auto& r : requests) EXPECT_EQ(view.OnRunRequest(r[0], r[1]), -1) << r[0] << "," << r[1];
  EXPECT_TRUE(view.timers.empty());
  EXPECT_EQ(view.GetTrayTip(), tip);
  EXPECT_TRUE(view.statusBar.calls.empty());
  // The close request does nothing without a frame.
  view.frame = false;
  // OnRunRequest(0, 0) is the close request. Without a frame it returns 0 and closes nothing.
  EXPECT_EQ(view.OnRunRequest(0, 0), 0);
  EXPECT_TRUE(view.events.empty());
  view.frame = true;
  // PostRunRequest only queues the request. The close happens when the dispatcher runs it.
  view.PostRunRequest(0, 0);
  EXPECT_TRUE(view.events.empty());
  dispatcher.RunPending();
  EXPECT_EQ(view.events, std::vector<std::string>{"close"});
}

TEST_F(RunControlTest, StopAnsweredNoLeavesTheRun) {
  view.SetAutoRun(1);
  view.SetExitWhenDone();
  view.StartTransfer();
  view.answer = IDNO;
  // Answering No leaves the run as it was: no cancel, and both exit-when-done and RUN_AUTO are
  // kept.
  view.OnStop();
  EXPECT_FALSE(view.IsStopping());
  EXPECT_FALSE(view.poolCancelled);
  EXPECT_TRUE(view.IsExitWhenDone());
  EXPECT_TRUE(view.GetRunFlags() & CRunControl::RUN_AUTO);
}

TEST_F(RunControlTest, StopConfirmed) {
  view.SetAutoRun(1);
  view.SetExitWhenDone();
  view.StartTransfer();
  view.statusBar.calls.clear();
  // This stop is confirmed by the default IDYES. The pool is cancelled and both exit-when-done and
  // RUN_AUTO are cleared, so the end of this run neither chains on nor closes.
  view.OnStop();
  EXPECT_TRUE(view.IsStopping());
  EXPECT_TRUE(view.poolCancelled);
  EXPECT_FALSE(view.IsExitWhenDone());
  EXPECT_FALSE(view.GetRunFlags() & CRunControl::RUN_AUTO);
  EXPECT_EQ(view.GetTrayTip(), Cp932("処理を停止中..."));
  EXPECT_EQ(view.GetTrayIcon(), 21);
  EXPECT_EQ(view.statusBar.calls, std::vector<std::string>{"stopping"});
  view.events.clear();
  view.OnStop();  // once stopping, Stop does nothing
  EXPECT_TRUE(view.events.empty());
  // After the end runs, the stopping state is cleared and ResetPool has undone the cancel.
  view.FinishStage();
  dispatcher.RunPending();
  EXPECT_FALSE(view.IsStopping());
  EXPECT_FALSE(view.poolCancelled);
}

TEST_F(RunControlTest, ALateYesFindsTheRunEndedAndLeavesNoFlags) {
  view.SetExitWhenDone();
  view.StartTransfer();
  view.duringQuestion = [&] {
    view.FinishStage();         // the last server ends while the question is open...
    dispatcher.RunPending();    // ...and the dialog's loop carries out the end of the run
  };
  // OnStop comes back from the question and finds no run. The Yes is then dropped: no cancel is
  // made and exit-when-done survives, which is why the end inside the question closed the console.
  view.OnStop();
  EXPECT_FALSE(view.IsRunning());
  EXPECT_FALSE(view.IsStopping());
  EXPECT_FALSE(view.poolCancelled);
  EXPECT_TRUE(view.IsExitWhenDone());
  EXPECT_EQ(view.GetTrayTip(), plat::LoadString(181));
  EXPECT_EQ(view.events, (std::vector<std::string>{"transfer", "close"}));
}

TEST_F(RunControlTest, StopWithoutARunDoesNothing) {
  view.OnRunRequest(1, 0);
  bool asked = false;
  view.duringQuestion = [&] { asked = true; };
  // An armed start is not a run, so OnStop neither asks nor drops the timer.
  view.OnStop();
  EXPECT_FALSE(asked);
  EXPECT_EQ(view.GetStartTimer(), 20);
}

// The jobs of a run take the descrambler the application bound, and its key, from the view.
TEST_F(RunControlTest, JobsAreHandedTheApplicationsDescramblerAndKey) {
  const VrnTranslateFn boundBefore = g_pfnTranslate;
  const auto keyBefore = g_programKey;
  g_pfnTranslate = &VrnTranslate;
  g_programKey.fill(0x5A);
  // The context takes the translate function and the key from the globals.
  const CEngineContext context = view.Observer().GetEngineContext();
  EXPECT_EQ(context.pfnTranslate, &VrnTranslate);
  EXPECT_EQ(context.programKey, g_programKey);
  g_pfnTranslate = nullptr;
  // The nullptr read after the change shows that GetEngineContext reads the globals at each call.
  // The globals are restored afterwards because other tests share them.
  EXPECT_EQ(view.Observer().GetEngineContext().pfnTranslate, nullptr);
  g_pfnTranslate = boundBefore;
  g_programKey = keyBefore;
}

TEST_F(RunControlTest, RunModeAndTrayTipOfATransferRun) {
  // Entries above zero give mode 1 with direction 1 and mode 2 with direction 0. Zero entries give
  // mode 3. The tip counts finished rows out of the three rows from SetUp, and SetMode receives
  // that count, 3, before the mode.
  const struct {
    int entries, direction, mode, icon;
    const char* text;
  } cases[] = {
      {2, 1, 1, 11, "ファイルの送信中...(0/3)"},
      {2, 0, 2, 9, "ファイルの受信中...(0/3)"},
      {0, 1, 3, 8, "サーバーと接続中...(0/3)"},
  };
  for (const auto& c : cases) {
    view.entries = c.entries;
    view.direction = c.direction;
    view.statusBar.calls.clear();
    view.StartTransfer();
    EXPECT_EQ(list.GetRunMode(), c.mode);
    EXPECT_EQ(list.GetProfileItemCount(), c.entries);
    EXPECT_EQ(view.GetTrayTip(), Cp932(c.text));
    EXPECT_EQ(view.GetTrayIcon(), c.icon);
    EXPECT_EQ(view.statusBar.calls,
              (std::vector<std::string>{"entries " + std::to_string(c.entries), "mode 3 " + std::to_string(c.mode)}));
    // Each case ends its run before the next case, so StartTransfer is not refused.
    view.FinishStage();
    dispatcher.RunPending();
  }
}

// A server job as the pool runs it: reports its row's cells on its worker.
class ReportingJob : public ITransferJob {
 public:
  // The job keeps the observer by reference, and the view that owns it outlives every job in these
  // tests.
  ReportingJob(ITransferObserver& o, std::string status) : observer(o), status(std::move(status)) {}
  void SetRow(int r) override { row = r; }
  int GetRow() const override { return row; }
  void SetCancel(int) override {}
  // This runs on a pool worker. Each report goes to the observer from that thread, with bytes and
  // 2000 passed for the totals.
  BOOL Run(CConfigDest*) override {
    observer.OnServerStatusId(row, 181);
    observer.OnServerTotals(row, bytes, 2000, 3);
    observer.OnServerSituation(row, "s" + std::to_string(row));
    observer.OnServerDetail(row, status);
    return TRUE;
  }
  // The job ends done with three files copied, so the row ends with the done icon.
  CTransferOutcome GetOutcome() const override {
    CTransferOutcome o;
    o.state = CTransferOutcome::State::kDone;
    o.copied = 3;
    return o;
  }
  ITransferObserver& observer;
  std::string status;
  int row = -1;
  std::int64_t bytes = 1000000;
};

class PoolView : public FakeView {
 public:
  using FakeView::FakeView;
  std::vector<ITransferJob*> jobs;
  CTransferPool pool;

 protected:
  BOOL StartPool() override {
    events.push_back("transfer");
    // A real pool runs the jobs on its own threads and reports to the view's observer. StartPool
    // fails if either Prepare or Start fails.
    return pool.Prepare(jobs, nullptr, 2) && pool.Start(&Observer());
  }
  void CancelPool() override { pool.Cancel(); }
  void ResetPool() override { pool.Reset(); }
};

TEST_F(RunControlTest, WorkersReportEveryRowBeforeTheEndOfTheRun) {
  plat::gui::QueueUiDispatcher d;
  CServerResultList l;
  PoolView v(l, d);
  std::vector<std::unique_ptr<ReportingJob>> jobs;
  for (int i = 0; i < 3; ++i) {
    l.AppendRow(nullptr, "srv" + std::to_string(i));
    jobs.push_back(std::make_unique<ReportingJob>(v.Observer(), "done" + std::to_string(i)));
    v.jobs.push_back(jobs.back().get());
  }
  ASSERT_EQ(v.StartTransfer(), 1);
  EXPECT_EQ(v.GetTrayTip(), Cp932("ファイルの送信中...(0/3)"));
  // RunUntil runs posted calls until the run has ended.
  d.RunUntil([&] { return !v.IsRunning(); });
  // The end ran after every row's last report.
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(l.GetCellText(r, CServerResultList::COL_DETAIL), "done" + std::to_string(r));
    // The expected speed is the byte count times four in whole millions: 1000000 × 4 = 4000000,
    // shown as 4M.
    EXPECT_EQ(l.GetCellText(r, CServerResultList::COL_SPEED), "4M");
    EXPECT_FALSE(l.GetCellText(r, CServerResultList::COL_END).empty());
    EXPECT_EQ(l.GetRowImage(r), CServerResultList::ICON_DONE);
  }
  EXPECT_EQ(v.GetFinishedCount(), 3);
  EXPECT_EQ(v.GetActiveCount(), 0);
  EXPECT_FALSE(l.IsBusy());
  EXPECT_EQ(v.GetTrayTip(), plat::LoadString(181));
  // The status bar was shown the counts (never per file), the full ones before the end.
  const auto& calls = v.statusBar.calls;
  // The last two status-bar calls are the full counts and then the reset. No per-file step was
  // ever sent.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2], "counts 3 3");
  EXPECT_EQ(calls.back(), "reset");
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "step"), 0);
}

// A row's size past 32 bits reaches its cells whole through the run control.
TEST_F(RunControlTest, ARowsSizePastFourGiBIsShownWhole) {
  plat::gui::QueueUiDispatcher d;
  CServerResultList l;
  PoolView v(l, d);
  l.AppendRow(nullptr, "big");
  ReportingJob job(v.Observer(), "done");
  // 4 × 2^30 + 4097 = 4294971393, which is beyond the 4294967295 that 32 bits hold. The size cell
  // must show it exactly, and the speed is 4294971393 × 4 = 17179885572, cut down to 17179M.
  job.bytes = (4LL << 30) + 4097;
  v.jobs.push_back(&job);
  ASSERT_EQ(v.StartTransfer(), 1);
  d.RunUntil([&] { return !v.IsRunning(); });
  EXPECT_EQ(l.GetCellText(0, CServerResultList::COL_SIZE), "4294971393");
  EXPECT_EQ(l.GetCellText(0, CServerResultList::COL_SPEED), "17179M");
}

// The user-interface thread is busy elsewhere during the whole run: the workers run every
// server to its end all the same, their cells are in the list, and what they leave for the
// user-interface thread is a refresh and the end, not a call per report.
TEST_F(RunControlTest, WorkersNeverWaitForTheUserInterfaceThread) {
  plat::gui::QueueUiDispatcher d;
  CServerResultList l;
  PoolView v(l, d);
  std::vector<std::unique_ptr<ReportingJob>> jobs;
  for (int i = 0; i < 8; ++i) {
    l.AppendRow(nullptr, "srv" + std::to_string(i));
    jobs.push_back(std::make_unique<ReportingJob>(v.Observer(), "done" + std::to_string(i)));
    v.jobs.push_back(jobs.back().get());
  }
  ASSERT_EQ(v.StartTransfer(), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // No posted call runs here. The pool is polled every 5 ms for up to 20 seconds, so a worker that
  // waited for the user-interface thread would keep the pool from going idle.
  while (!v.pool.IsIdle() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(v.pool.IsIdle()) << "a worker waited for the user-interface thread";
  while (d.PendingCount() < 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the end is posted after the count
  EXPECT_EQ(d.PendingCount(), 2u);  // one refresh, the end
  // The detail cells are filled before any posted call has run, so the workers write them into the
  // list themselves.
  for (int r = 0; r < 8; ++r) EXPECT_EQ(l.GetCellText(r, CServerResultList::COL_DETAIL), "done" + std::to_string(r));
  // The end is only queued, so the run stays open until the dispatcher executes it.
  EXPECT_TRUE(v.IsRunning());
  d.RunUntil([&] { return !v.IsRunning(); });
  EXPECT_EQ(v.GetFinishedCount(), 8);
  EXPECT_EQ(l.GetRowImage(7), CServerResultList::ICON_DONE);
}

TEST_F(RunControlTest, TheLastServerLeavesTheFullCountInTheTip) {
  view.StartTransfer();
  for (int r = 0; r < 3; ++r) {
    view.OnServerStarted(r);
    view.OnServerFinished(r, {});
  }
  // Three starts and finishes without the dispatcher already bring the tip to 3/3.
  EXPECT_EQ(view.GetTrayTip(), Cp932("ファイルの送信中...(3/3)"));
  // While stopping the tip keeps the stopping text.
  view.OnStop();
  view.OnServerFinished(0, {});
  EXPECT_EQ(view.GetTrayTip(), Cp932("処理を停止中..."));
}

TEST_F(RunControlTest, RunLogAtTheEndOfARun) {
  const std::string dir = testenv::MakeTempDir("logs");
  view.autoSave = true;
  // The folder is converted to code page 932 before it is handed to the view.
  view.logDir = *plat::cp932::FromUtf8(dir);
  const std::string name = CRunControl::RunLogName(view.now);
  // The name comes from the run's clock. Its 12 characters are eight before ".log", as the second
  // run's name shows.
  EXPECT_EQ(name.size(), 12u);
  view.StartTransfer();
  view.FinishStage();
  dispatcher.RunPending();
  const std::string first = testenv::ReadFileBytes(dir + "/" + name);
  EXPECT_EQ(first, list.FormatRunLog());
  // A second run in the same minute keeps the first run's log.
  list.SetStatus(0, "second");
  view.StartTransfer();
  view.FinishStage();
  dispatcher.RunPending();
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/" + name), first);
  // The second log name is the same eight-character stem with _2.log added.
  const std::string second = dir + "/" + name.substr(0, 8) + "_2.log";
  EXPECT_EQ(testenv::ReadFileBytes(second), list.FormatRunLog());
}

TEST(RunLogPath, Rules) {
  const std::time_t t = 1700000000;
  const std::string name = CRunControl::RunLogName(t);
  EXPECT_EQ(CRunControl::RunLogPath("", t), "");  // never the root folder
  EXPECT_EQ(CRunControl::RunLogPath("/var/log/x", t), "/var/log/x/" + name);
  // A trailing slash is not doubled.
  EXPECT_EQ(CRunControl::RunLogPath("/var/log/x/", t), "/var/log/x/" + name);
}

TEST_F(RunControlTest, NoRunLogWithoutAFolderOrWithoutAutomaticSaving) {
  view.autoSave = true;
  view.logDir = "";
  // With saving on but no folder there is no log path, yet the run still ends normally.
  view.StartTransfer();
  view.FinishStage();
  dispatcher.RunPending();
  EXPECT_FALSE(view.IsRunning());
}

TEST_F(RunControlTest, OpenDocumentReadsTheConsoleSection) {
  const std::string dir = testenv::MakeTempDir("task");
  const std::string file = dir + "/task.ini";
  // The file uses CRLF lines and names no transfer profile.
  testenv::WriteFileBytes(file,
                          "[Console]\r\nServerProfile=/p/s.txt\r\nGeneralProfile=/p/g.ini\r\n"
                          "DatabaseProfile=/p/d.ini\r\n");
  EXPECT_EQ(view.OpenDocument(file.c_str()), 1);
  using P = CRunControl::Profile;
  // The pages open in the order General, Server, Transfer, Database. The Transfer page gets an
  // empty path because the section names none.
  EXPECT_EQ(view.opened, (std::vector<std::pair<P, std::string>>{
                             {P::General, "/p/g.ini"}, {P::Server, "/p/s.txt"}, {P::Transfer, ""}, {P::Database, "/p/d.ini"}}));
  view.opened.clear();
  // With no file, or with an empty name, the first three pages open empty, the Database page is
  // not opened, and each call still returns 1.
  EXPECT_EQ(view.OpenDocument(nullptr), 1);
  EXPECT_EQ(view.opened, (std::vector<std::pair<P, std::string>>{{P::General, ""}, {P::Server, ""}, {P::Transfer, ""}}));
  view.opened.clear();
  EXPECT_EQ(view.OpenDocument(""), 1);
  EXPECT_EQ(view.opened.size(), 3u);
}

// The console's result: a transfer run fails when a row's job did not end done (or, connecting
// only, connected) or a file failed; a run the user stopped does not; in an automatic chain a
// failed stage stays failed whatever the next stage does. Only the jobs' outcomes count: every
// row's texts say done without a failed file.
TEST(RunOutcome, ARowNotDoneOrAFailedFileFailsTheRun) {
  struct Row {
    UINT status;  // 0: no status
    int failed;
  };
  struct Case {
    const char* name;
    int entries;
    std::vector<Row> rows;
    bool stop, database, failed;
  };
  // entries 0 makes a connect-only run. stop answers Yes in the transfer stage. database adds a
  // database stage after the transfer.
  const Case cases[] = {
      {"all done", 1, {{IDS_DONE, 0}, {IDS_DONE, 0}}, false, false, false},
      {"a connect error", 1, {{IDS_DONE, 0}, {IDS_CONNECT_ERROR, 0}}, false, false, true},
      {"an error", 1, {{IDS_ERROR, 0}, {IDS_DONE, 0}}, false, false, true},
      {"done with a failed file", 1, {{IDS_DONE, 0}, {IDS_DONE, 2}}, false, false, true},
      {"connected but not done", 1, {{IDS_CONNECTED, 0}}, false, false, true},
      {"a row without a status", 1, {{0, 0}}, false, false, true},
      {"connecting only", 0, {{IDS_CONNECTED, 0}, {IDS_CONNECTED, 0}}, false, false, false},
      {"stopped", 1, {{IDS_CANCELLED, 0}, {IDS_DONE, 0}}, true, false, false},
      {"a failed stage before a database stage", 1, {{IDS_ERROR, 0}}, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::gui::QueueUiDispatcher d;
    CServerResultList l;
    FakeView v(l, d);
    for (std::size_t r = 0; r < c.rows.size(); ++r) l.AppendRow(nullptr, "srv" + std::to_string(r));
    v.entries = c.entries;
    v.serverProfile = true;
    v.databaseProfile = c.database;
    v.SetCommandFlags(TRUE, FALSE);
    v.SetAutoRun(1);
    v.SetExitWhenDone();
    v.OnViewCreated();
    // The clock is ticked until the transfer stage is running, for at most 10 passes.
    for (int guard = 0; guard < 10 && v.stage != 1; ++guard) {
      if (d.RunPending() > 0) continue;
      v.now += 1;
      if (!v.timers.empty()) v.OnTimer(*v.timers.begin());
    }
    ASSERT_EQ(v.stage, 1);
    for (std::size_t r = 0; r < c.rows.size(); ++r) {
      l.SetStatusId(static_cast<int>(r), IDS_DONE);
      l.SetFailed(static_cast<int>(r), 0);
      CTransferOutcome outcome;
      outcome.state = CTransferOutcome::StateOfStatus(c.rows[r].status);
      outcome.failed = c.rows[r].failed;
      // Rows whose status is 0 get no OnServerFinished at all, so they end without an outcome.
      if (c.rows[r].status) v.OnServerFinished(static_cast<int>(r), outcome);
    }
    // Stopped cases are stopped during the transfer stage.
    DriveToIdle(d, v, c.stop ? 1 : 0);
    EXPECT_EQ(v.HasRunFailed(), c.failed);
    // A failed transfer still lets the database stage run and the console close, and the failure
    // stays.
    if (c.database) {
      EXPECT_EQ(v.events, (std::vector<std::string>{"transfer", "database", "close"}));
    }
  }
}

// A task file or a profile it names that cannot be read is a failure of the run, and its stage
// does not run; an automatic run that has nothing to run fails too.
TEST(RunOutcome, UnreadableInputsFailTheRunAndDropTheirStage) {
  const std::string dir = testenv::MakeTempDir("inputs");
  const std::string servers = dir + "/servers.txt";
  const std::string transfer = dir + "/transfer.ini";
  testenv::WriteFileBytes(servers, "S1\t\\\\h\\s\t\t\r\n");
  testenv::WriteFileBytes(transfer, "[Generic]\r\n");
  int tasks = 0;
  auto task = [&](const std::string& transferPath) {
    // Each task file gets its own number, so no case reads another case's file.
    const std::string file = dir + "/task" + std::to_string(++tasks) + ".vrj";
    // The transfer profile path goes under DestributeProfile. A missing file there fails the run.
    testenv::WriteFileBytes(file, "[Console]\r\nServerProfile=" + servers + "\r\nDestributeProfile=" + transferPath +
                                      "\r\n");
    return file;
  };
  const std::string fifo = dir + "/fifo.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string binary = dir + "/binary.ini";
  testenv::WriteFileBytes(binary, std::string("[Generic]\0\x7f", 11));
  const std::string huge = dir + "/huge.ini";
  testenv::WriteFileBytes(huge, "");
  // This makes the file one byte past kMaxTextFileBytes without writing its contents.
  std::filesystem::resize_file(huge, plat::kMaxTextFileBytes + 1);
  struct Case {
    const char* name;
    std::string taskFile;
    bool failed;
  };
  const Case cases[] = {
      {"readable", task(transfer), false},
      {"missing transfer profile", task(dir + "/gone.ini"), true},
      {"missing task file", dir + "/gone.vrj", true},
      {"task file is a folder", dir, true},
      {"task file is a pipe", fifo, true},
      {"task file holds NUL bytes", binary, true},
      {"task file too large", huge, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::gui::QueueUiDispatcher d;
    CServerResultList l;
    FakeView v(l, d);
    v.serverProfile = true;  // the fake's pages always open
    v.SetCommandFlags(TRUE, FALSE);
    v.SetAutoRun(1);
    v.SetExitWhenDone();
    v.OpenDocument(c.taskFile.c_str());
    v.OnViewCreated();
    DriveToIdle(d, v, 0);
    EXPECT_EQ(v.HasRunFailed(), c.failed);
    // A failed input drops every stage, yet the console still closes because exit-when-done is
    // set.
    const std::vector<std::string> expected =
        c.failed ? std::vector<std::string>{"close"} : std::vector<std::string>{"transfer", "close"};
    EXPECT_EQ(v.events, expected);
  }
  // Nothing to run in an automatic run.
  plat::gui::QueueUiDispatcher d;
  CServerResultList l;
  FakeView v(l, d);
  v.SetAutoRun(1);
  v.SetExitWhenDone();
  // With no profile at all in an automatic run, only the close happens and the run counts as
  // failed.
  v.OnViewCreated();
  DriveToIdle(d, v, 0);
  EXPECT_TRUE(v.HasRunFailed());
}

TEST_F(RunControlTest, SetUpFlags) {
  view.now = 1234;
  // SetAutoRun sets RUN_AUTO and takes the start time from the clock, 1234 here.
  view.SetAutoRun(7);
  // SetStartHidden adds RUN_HIDDEN and keeps the password.
  view.SetStartHidden("pw");
  EXPECT_EQ(view.GetRunFlags(), CRunControl::RUN_AUTO | CRunControl::RUN_HIDDEN);
  EXPECT_EQ(view.GetStartTime(), 1234);
  EXPECT_EQ(view.GetHidePassword(), "pw");
  EXPECT_FALSE(view.IsExitWhenDone());
  view.SetExitWhenDone();
  EXPECT_TRUE(view.IsExitWhenDone());
  // Without "-a" the stage bits are set but nothing is requested.
  CServerResultList l;
  plat::gui::QueueUiDispatcher d;
  FakeView v(l, d);
  v.serverProfile = v.databaseProfile = true;
  // OnViewCreated sets a stage bit for each profile present, but posts no request without the
  // automatic flag.
  v.OnViewCreated();
  EXPECT_EQ(v.GetRunFlags(), CRunControl::RUN_STAGE_TRANSFER | CRunControl::RUN_STAGE_DATABASE);
  EXPECT_EQ(d.PendingCount(), 0u);
}


// A pool of real server jobs (shares in local folders, copies in a LateCopyQueue) with a profile.
class JobsView : public FakeView {
 public:
  using FakeView::FakeView;
  std::vector<ITransferJob*> jobs;
  CConfigDest* profile = nullptr;
  CTransferPool pool;

 protected:
  BOOL StartPool() override {
    events.push_back("transfer");
    // The profile given to Prepare is the one the jobs copy by.
    return pool.Prepare(jobs, profile, 1) && pool.Start(&Observer());
  }
  void CancelPool() override { pool.Cancel(); }
  void ResetPool() override { pool.Reset(); }
};

// How a job can end, each as the result list, the server log, an unattended run's standard
// error and the console's exit code show it (3 when the run failed, else 2).
TEST(JobEnds, EachEndAsTheRowTheLogStandardErrorAndTheExitCodeShowIt) {
  const std::string root = testenv::MakeTempDir("ends");
  const std::string src = root + "/src";
  // The comma operator creates the folder before the path is formed, so the write lands in it.
  testenv::WriteFileBytes((std::filesystem::create_directories(src), src + "/a.txt"), "a");
  testenv::WriteFileBytes(src + "/b.txt", "b");
  using jobtest::Failing;
  using Setup = std::function<void(jobtest::LateServer&, CConfigDest&)>;
  // Every copy whose destination contains a.txt fails with ERROR_ACCESS_DENIED, and the other
  // copies succeed.
  const auto failA = [](jobtest::LateServer& s, CConfigDest&) {
    s.script.outcomeOf = [](const std::string& to) {
      return to.find("a.txt") != std::string::npos ? Failing(ERROR_ACCESS_DENIED) : plat::fs::CopyOutcome{};
    };
  };
  const std::string failedA = "S1 で転送できなかったファイル (1 個): " + src + "/a.txt";
  const struct Case {
    const char* name;
    Setup setup;
    UINT status;
    std::vector<std::string> lastLines;  // the log's events before TERMINATE
    std::vector<std::string> said;       // standard error, after "ostrel2: サーバー "
    int exitCode;
  } cases[] = {
      {"a connection error",
       [](jobtest::LateServer& s, CConfigDest&) {
         // The connection fails before any copy is made.
         s.connect = [] { return plat::Fail(ERROR_BAD_NETPATH); };
       },
       IDS_CONNECT_ERROR, {"STARTED", "CONNECT"}, {"S1 の転送は完了しませんでした: 接続エラー (失敗 0)"}, 3},
      {"a failed copy, going on", failA, IDS_DONE, {"COPY", "COPIED"}, {failedA}, 3},
      {"a failed copy, stop on errors",
       [&](jobtest::LateServer& s, CConfigDest& p) {
         failA(s, p);
         // With stop on the first error, the job ends in error right after the failed COPY.
         p.SetContinueOnError(false);
       },
       IDS_ERROR, {"CONNECTED", "COPY"}, {"S1 の転送は完了しませんでした: エラー (失敗 1)", failedA}, 3},
      {"a stop while connecting",
       [](jobtest::LateServer& s, CConfigDest&) {
         // The cancel is set from inside connect, as a Stop arriving at that moment would set it.
         s.connect = [&s] {
           s.SetCancel(1);
           return plat::Fail(ERROR_CANCELLED);
         };
       },
       IDS_CANCELLED, {"STARTED", "CANCELLED"}, {"S1 の転送は完了しませんでした: 中止 (失敗 0)"}, 3},
      {"a stop mid-file",
       [](jobtest::LateServer& s, CConfigDest&) {
         // The cancel is set while b.txt is being copied, and that copy reports itself cancelled.
         s.script.outcomeOf = [&s](const std::string& to) {
           if (to.find("b.txt") == std::string::npos) return plat::fs::CopyOutcome{};
           s.SetCancel(1);
           return Failing(ERROR_CANCELLED);
         };
       },
       IDS_CANCELLED, {"COPIED", "CANCELLED"}, {"S1 の転送は完了しませんでした: 中止 (失敗 0)"}, 3},
      {"a stop between files",
       [](jobtest::LateServer& s, CConfigDest&) {
         // The cancel is set during the a.txt copy, which still succeeds. The job records the
         // cancel after that copy.
         s.script.outcomeOf = [&s](const std::string& to) {
           if (to.find("a.txt") != std::string::npos) s.SetCancel(1);
           return plat::fs::CopyOutcome{};
         };
       },
       IDS_CANCELLED, {"COPIED", "CANCELLED"}, {"S1 の転送は完了しませんでした: 中止 (失敗 0)"}, 3},
      {"done", [](jobtest::LateServer&, CConfigDest&) {}, IDS_DONE, {"COPIED", "COPIED"}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    plat::gui::QueueUiDispatcher d;
    CServerResultList l;
    JobsView v(l, d);
    // The profile has one entry, copying src to /in.
    CConfigDest profile{CProfileContext::None()};
    jobtest::InitProfile(profile, 1);
    jobtest::AddEntry(profile, src, "/in");
    jobtest::LateServer server;
    server.SetName("S1");
    server.SetValue(testenv::MakeTempDir("share"));
    // Reports go to the view's observer, as a pool job's reports would.
    server.SetOwner(&v.Observer());
    c.setup(server, profile);
    l.AppendRow(&server, "S1");
    v.jobs = {&server};
    v.profile = &profile;
    v.SetAutoRun(1);
    ::testing::internal::CaptureStderr();
    // Standard error is captured until the posted end has run, since the end writes the lines.
    ASSERT_EQ(v.StartTransfer(), 1);
    d.RunUntil([&] { return !v.IsRunning(); });
    const std::string said = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(l.GetCellText(0, CServerResultList::COL_STATUS), plat::LoadString(c.status));
    const std::vector<std::string> events = jobtest::LogEventNames(server);
    const auto terminate = std::find(events.begin(), events.end(), "TERMINATE");
    // At least two events must come before TERMINATE for the last-two comparison to hold.
    ASSERT_GE(terminate - events.begin(), 2);
    EXPECT_EQ(std::vector<std::string>(terminate - 2, terminate), c.lastLines);
    std::string expected;
    for (const std::string& line : c.said) expected += "ostrel2: サーバー " + line + "\n";
    EXPECT_EQ(said, expected);
    // Even a failed copy on a row that says done fails the run and gives 3.
    EXPECT_EQ(v.HasRunFailed() ? 3 : 2, c.exitCode);
  }
}

// A stopped run's rows that never started say so, in the list, the run log and standard error.
TEST(JobEnds, RowsThatNeverStartedSaySo) {
  plat::gui::QueueUiDispatcher d;
  CServerResultList l;
  FakeView v(l, d);
  l.AppendRow(nullptr, "S1");
  l.AppendRow(nullptr, "S2");
  v.SetAutoRun(1);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(v.StartTransfer(), 1);
  // Running the posted start comes first. Row 0 then starts and is cancelled, and row 1 never
  // starts.
  d.RunPending();
  CTransferOutcome stopped;
  stopped.state = CTransferOutcome::State::kCancelled;
  v.OnServerStarted(0);
  v.OnServerFinished(0, stopped);
  v.FinishStage();
  d.RunPending();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(l.GetCellText(0, CServerResultList::COL_STATUS), plat::LoadString(IDS_CANCELLED));
  EXPECT_EQ(l.GetCellText(1, CServerResultList::COL_STATUS), Cp932("未実行"));
  EXPECT_NE(l.FormatRunLog().find(Cp932("未実行")), std::string::npos) << l.FormatRunLog();
  EXPECT_NE(said.find("サーバー S2 の転送は完了しませんでした: 未実行 (失敗 0)"), std::string::npos) << said;
}

}  // namespace

// A stop signal (SIGTERM, SIGINT, SIGHUP): a run in progress stops as by Stop but without the
// question, its end closes the console, and the result is a failure (the work was not done); an
// idle console closes at once and keeps its result.
TEST_F(RunControlTest, AStopSignalStopsTheRunWithoutAQuestionAndCloses) {
  view.answer = IDNO;  // a question would have kept the run going
  view.duringQuestion = [] { FAIL() << "a stop signal asks nothing"; };
  view.StartTransfer();
  // SIGTERM during a run stops it without asking and sets exit-when-done, which this test never
  // set itself.
  view.OnStopSignal(SIGTERM);
  EXPECT_TRUE(view.IsStopping());
  EXPECT_TRUE(view.poolCancelled);
  EXPECT_TRUE(view.IsExitWhenDone());
  view.FinishStage();
  dispatcher.RunPending();
  EXPECT_FALSE(view.IsRunning());
  // The cancel comes from the stop and the close from the end of the run.
  EXPECT_EQ(view.events, (std::vector<std::string>{"transfer", "cancel", "close"}));
  EXPECT_TRUE(view.HasRunFailed());
}

// A scheduled run that a stop signal cuts before its first tick: its rows say they never
// started, on standard error and in the run log, and the run failed.
TEST_F(RunControlTest, AStopSignalBeforeTheFirstTickWritesTheRunLogOfRowsNotStarted) {
  const std::string dir = testenv::MakeTempDir("cutlogs");
  view.autoSave = true;
  view.logDir = *plat::cp932::FromUtf8(dir);
  view.serverProfile = true;
  view.SetAutoRun(1);
  view.SetExitWhenDone();
  view.OnViewCreated();
  // Running the request OnViewCreated posted arms start timer 20, due now but not yet ticked.
  dispatcher.RunPending();
  ASSERT_EQ(view.GetStartTimer(), 20);
  ::testing::internal::CaptureStderr();
  // The signal comes before the first tick, so no stage ever starts.
  view.OnStopSignal(SIGTERM);
  dispatcher.RunPending();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(view.events, std::vector<std::string>{"close"});
  EXPECT_TRUE(view.HasRunFailed());
  for (const char* row : {"srv1", "srv2", "srv3"})
    EXPECT_NE(said.find(std::string("サーバー ") + row + " の転送は完了しませんでした: 未実行"), std::string::npos) << said;
  // No tick moved the clock, so the log is named from the clock at the cut.
  const std::string runLog = testenv::ReadFileBytes(dir + "/" + CRunControl::RunLogName(view.now));
  EXPECT_EQ(runLog, list.FormatRunLog());
  EXPECT_NE(runLog.find(Cp932("未実行")), std::string::npos) << runLog;
}

TEST_F(RunControlTest, AStopSignalClosesAnIdleConsoleAndDropsAnArmedStart) {
  // An idle console only closes, and since no run was cut the result is not a failure.
  view.OnStopSignal(SIGTERM);
  dispatcher.RunPending();
  EXPECT_EQ(view.events, std::vector<std::string>{"close"});
  EXPECT_FALSE(view.HasRunFailed());

  plat::gui::QueueUiDispatcher d;
  CServerResultList l;
  FakeView armed(l, d);
  armed.SetStartTime(armed.now + 600);
  armed.OnRunRequest(1, 0);
  // An armed start counts as cut work: the timer is dropped, the console closes, and the run is
  // failed.
  armed.OnStopSignal(SIGHUP);
  d.RunPending();
  EXPECT_EQ(armed.GetStartTimer(), 0);
  EXPECT_EQ(armed.events, std::vector<std::string>{"close"});
  EXPECT_TRUE(armed.HasRunFailed());
}
