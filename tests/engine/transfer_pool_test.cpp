#include "transfer/transfer_pool.h"

#include <atomic>
#include <condition_variable>
#include <algorithm>
#include <functional>
#include <map>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "resources/resource_ids.h"
#include "transfer/transfer_observer.h"

namespace {

// Records the pool's callbacks in order and lets a test wait for the end of a run.
class RecordingObserver : public ITransferObserver {
 public:
  bool IsRunning() const override { return false; }
  void OnPoolStarted() override { Add("pool-started"); }
  void OnPoolFinished() override {
    std::lock_guard<std::mutex> g(m_);
    events_.push_back("pool-finished");
    ++finished_;
    cv_.notify_all();
  }
  void OnServerStarted(int row) override { Add("started " + std::to_string(row)); }
  void OnServerFinished(int row, const CTransferOutcome& outcome) override {
    Add("finished " + std::to_string(row));
    std::lock_guard<std::mutex> g(m_);
    outcome_[row] = outcome;
  }
  void OnServerStatusId(int row, UINT id) override {
    std::lock_guard<std::mutex> g(m_);
    status_[row] = id;
  }
  void OnServerSituation(int, const std::string&) override {}
  void OnServerDetail(int row, const std::string& text) override {
    std::lock_guard<std::mutex> g(m_);
    detail_[row] = text;
  }
  UINT Status(int row) {
    std::lock_guard<std::mutex> g(m_);
    return status_.count(row) ? status_[row] : 0u;
  }
  std::string Detail(int row) {
    std::lock_guard<std::mutex> g(m_);
    return detail_[row];
  }
  CTransferOutcome Outcome(int row) {
    std::lock_guard<std::mutex> g(m_);
    return outcome_[row];
  }
  void OnServerDiskSpace(int, const std::string&, const std::string&) override {}
  void OnServerFolders(int, const std::string&, const std::string&) override {}
  void OnServerTotals(int, std::int64_t, std::int64_t, int) override {}
  void OnServerFailed(int, int) override {}
  void OnServerSkipped(int, int) override {}

  void WaitFinished() {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return finished_ > 0; });
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> g(m_);
    return events_;
  }
  int FinishedCount() {
    std::lock_guard<std::mutex> g(m_);
    return finished_;
  }

 private:
  void Add(std::string e) {
    std::lock_guard<std::mutex> g(m_);
    events_.push_back(std::move(e));
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::string> events_;
  std::map<int, UINT> status_;
  std::map<int, std::string> detail_;
  std::map<int, CTransferOutcome> outcome_;
  int finished_ = 0;
};

// A gate the jobs wait at until the test opens it, counting who arrived.
class Gate {
 public:
  void Arrive() {
    std::unique_lock<std::mutex> l(m_);
    ++arrived_;
    cv_.notify_all();
    cv_.wait(l, [&] { return open_; });
  }
  void WaitArrived(int n) {
    std::unique_lock<std::mutex> l(m_);
    cv_.wait(l, [&] { return arrived_ >= n; });
  }
  void Open() {
    std::lock_guard<std::mutex> g(m_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  int arrived_ = 0;
  bool open_ = false;
};

// A server whose job only records that it ran, optionally waiting at a gate or throwing.
class FakeJob : public ITransferJob {
 public:
  void SetRow(int row) override { row_ = row; }
  int GetRow() const override { return row_; }
  void SetCancel(int cancel) override {
    if (cancel) ++cancelRequests;
    cancel_ = cancel;
    if (!cancel && onHandOver) onHandOver();
  }
  BOOL Run(CConfigDest* profile) override {
    ranWithCancel = cancel_.load();
    seenProfile = profile;
    if (gate) gate->Arrive();
    ++runs;
    if (throws) throw std::runtime_error("job failed");
    // A stop request is honoured and cleared by the job.
    stopped = cancel_.exchange(0) != 0;
    return stopped ? FALSE : TRUE;
  }
  CTransferOutcome GetOutcome() const override {
    CTransferOutcome o;
    o.state = stopped ? CTransferOutcome::State::kCancelled : CTransferOutcome::State::kDone;
    o.copied = row_ + 1;
    return o;
  }

  Gate* gate = nullptr;
  bool throws = false;
  std::function<void()> onHandOver;  // when the pool hands the server to a worker
  std::atomic<int> runs{0};
  std::atomic<int> cancelRequests{0};
  std::atomic<int> ranWithCancel{-1};
  std::atomic<bool> stopped{false};
  CConfigDest* seenProfile = nullptr;

 private:
  std::atomic<int> row_{-1};
  std::atomic<int> cancel_{0};
};

struct Servers {
  explicit Servers(int n) : jobs(n) {
    for (auto& j : jobs) rows.push_back(&j);
  }
  std::vector<FakeJob> jobs;
  std::vector<ITransferJob*> rows;
};

CConfigDest* const kProfile = reinterpret_cast<CConfigDest*>(0x1000);

TEST(TransferPoolTest, EmptyListReportsStartAndEndOnly) {
  RecordingObserver obs;
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare({}, kProfile, 5));
  EXPECT_EQ(pool.GetWorkerCount(), 1);
  ASSERT_TRUE(pool.Start(&obs));
  obs.WaitFinished();
  EXPECT_EQ(obs.Events(), (std::vector<std::string>{"pool-started", "pool-finished"}));
}

TEST(TransferPoolTest, MoreThreadsThanServersStartsOneWorkerPerServer) {
  RecordingObserver obs;
  Servers s(2);
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 5));
  EXPECT_EQ(pool.GetWorkerCount(), 2);
  ASSERT_TRUE(pool.Start(&obs));
  obs.WaitFinished();
  for (auto& j : s.jobs) {
    EXPECT_EQ(j.runs, 1);
    EXPECT_EQ(j.seenProfile, kProfile);
  }
  EXPECT_EQ(obs.FinishedCount(), 1);
  EXPECT_EQ(obs.Events().size(), 6u);
  EXPECT_TRUE(pool.IsIdle());
}

TEST(TransferPoolTest, OneThreadRunsServersInRowOrder) {
  RecordingObserver obs;
  Servers s(3);
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 0));  // below 1 counts as 1
  EXPECT_EQ(pool.GetWorkerCount(), 1);
  ASSERT_TRUE(pool.Start(&obs));
  obs.WaitFinished();
  EXPECT_EQ(obs.Events(), (std::vector<std::string>{"pool-started", "started 0", "finished 0", "started 1",
                                                     "finished 1", "started 2", "finished 2", "pool-finished"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.jobs[i].GetRow(), i);
}

TEST(TransferPoolTest, StopReachesRunningServersOnlyAndQueuedOnesNeverStart) {
  RecordingObserver obs;
  Servers s(10);
  Gate gate;
  CTransferPool pool;
  for (auto& j : s.jobs) j.gate = &gate;
  ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 2));
  ASSERT_TRUE(pool.Start(&obs));
  gate.WaitArrived(2);
  pool.Cancel();
  pool.Cancel();  // the second call of a run does nothing
  gate.Open();
  obs.WaitFinished();
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const bool ran = i < 2;
    EXPECT_EQ(s.jobs[i].runs, ran ? 1 : 0);
    EXPECT_EQ(s.jobs[i].cancelRequests, ran ? 1 : 0);
    EXPECT_EQ(s.jobs[i].stopped, ran);
    EXPECT_EQ(obs.Outcome(i).state, ran ? CTransferOutcome::State::kCancelled : CTransferOutcome::State::kNotRun);
  }
  EXPECT_EQ(obs.FinishedCount(), 1);
  EXPECT_EQ(obs.Events().size(), 6u);  // pool start, two servers started and finished, pool end
  EXPECT_FALSE(pool.IsCancelled());   // the last worker clears the run's stop request
}

TEST(TransferPoolTest, AStopRightAfterTheHandOverKeepsTheServerFromStarting) {
  // The first server a worker takes, and one it takes after finishing another.
  for (int stopped : {0, 1}) {
    SCOPED_TRACE(stopped);
    RecordingObserver obs;
    Servers s(3);
    CTransferPool pool;
    s.jobs[stopped].onHandOver = [&pool] { pool.Cancel(); };
    ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 1));
    ASSERT_TRUE(pool.Start(&obs));
    obs.WaitFinished();
    std::vector<std::string> expected{"pool-started"};
    for (int i = 0; i < stopped; ++i) {
      expected.push_back("started " + std::to_string(i));
      expected.push_back("finished " + std::to_string(i));
    }
    expected.push_back("pool-finished");
    EXPECT_EQ(obs.Events(), expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.jobs[i].runs, i < stopped ? 1 : 0) << i;
  }
}

TEST(TransferPoolTest, PrepareAndStartAreRefusedDuringARunAndANewRunStartsClean) {
  RecordingObserver first, second;
  Servers s(3);
  Gate gate;
  CTransferPool pool;
  s.jobs[0].gate = &gate;
  ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 1));
  ASSERT_TRUE(pool.Start(&first));
  gate.WaitArrived(1);
  Servers other(1);
  EXPECT_FALSE(pool.Prepare(other.rows, nullptr, 4));
  EXPECT_FALSE(pool.Start(&first));
  EXPECT_EQ(pool.GetWorkerCount(), 1);
  pool.Cancel();
  gate.Open();
  first.WaitFinished();
  EXPECT_EQ(s.jobs[1].runs, 0);
  s.jobs[0].gate = nullptr;

  // A stop request that reached a server after its job's last check must not end the next run.
  s.jobs[1].SetCancel(1);
  ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 2));
  ASSERT_TRUE(pool.Start(&second));
  second.WaitFinished();
  for (auto& j : s.jobs) {
    EXPECT_EQ(j.ranWithCancel, 0);
    EXPECT_FALSE(j.stopped);
  }
}

// A job that throws ends as a failed row that names the exception; its worker goes on, so even a
// pool of one thread runs every other server.
TEST(TransferPoolTest, AThrowingJobFailsItsRowAndTheRestStillRun) {
  for (int threads : {1, 2}) {
    SCOPED_TRACE(threads);
    RecordingObserver obs;
    Servers s(4);
    CTransferPool pool;
    s.jobs[0].throws = true;
    ASSERT_TRUE(pool.Prepare(s.rows, kProfile, threads));
    ASSERT_TRUE(pool.Start(&obs));
    obs.WaitFinished();
    for (auto& j : s.jobs) EXPECT_EQ(j.runs, 1);
    EXPECT_EQ(obs.FinishedCount(), 1);
    const auto events = obs.Events();
    EXPECT_NE(std::find(events.begin(), events.end(), "finished 0"), events.end());
    EXPECT_EQ(obs.Status(0), IDS_ERROR);
    EXPECT_NE(obs.Detail(0).find("job failed"), std::string::npos);
    EXPECT_EQ(obs.Status(1), 0u);
    // Each job's outcome, as it reported it (a job that threw as an error), reaches the
    // observer, which keeps it for the run.
    EXPECT_EQ(obs.Outcome(0).state, CTransferOutcome::State::kError);
    for (int r = 1; r < 4; ++r) {
      EXPECT_EQ(obs.Outcome(r).state, CTransferOutcome::State::kDone);
      EXPECT_EQ(obs.Outcome(r).copied, r + 1);
    }
    EXPECT_EQ(obs.Outcome(4).state, CTransferOutcome::State::kNotRun);  // no such row
  }
}

// A pool whose threads cannot all be made.
class FailingLaunchPool : public CTransferPool {
 public:
  explicit FailingLaunchPool(int launchable) : launchable_(launchable) {}

 protected:
  void LaunchWorker(std::function<void()> body) override {
    if (launchable_-- <= 0) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    CTransferPool::LaunchWorker(std::move(body));
  }

 private:
  int launchable_;
};

TEST(TransferPoolTest, AWorkerThatCannotStartStillLetsTheRunEnd) {
  for (int launchable : {0, 1}) {
    SCOPED_TRACE(launchable);
    RecordingObserver obs;
    Servers s(3);
    FailingLaunchPool pool(launchable);
    ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 3));
    ASSERT_TRUE(pool.Start(&obs));
    obs.WaitFinished();
    EXPECT_EQ(obs.FinishedCount(), 1);
    EXPECT_TRUE(pool.IsIdle());
    for (auto& j : s.jobs) EXPECT_EQ(j.runs, launchable);  // the one worker takes every server
  }
}

TEST(TransferPoolTest, RunsWithoutObserver) {
  Servers s(3);
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(s.rows, kProfile, 2));
  ASSERT_TRUE(pool.Start(nullptr));
  // The destructor waits for the workers.
}

}  // namespace
