#include "transfer/transfer_pool.h"

#include <algorithm>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/message_format.h"
#include "platform/share_connections.h"
#include "platform/string_table.h"
#include "resources/resource_ids.h"
#include "transfer/transfer_observer.h"

CTransferPool::CTransferPool() = default;

CTransferPool::~CTransferPool() {
  Cancel();
  JoinFinishedThreads();
}

void CTransferPool::Reset() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  m_bCancel = false;
}

BOOL CTransferPool::Prepare(const std::vector<ITransferJob*>& rows, CConfigDest* profile, int threadCount) {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_nRunning != 0) return FALSE;
  m_pProfile = profile;
  // One worker per server at most, but always one, so that the end of a run is always reported
  // by a worker.
  int workers = std::max(threadCount, 1);
  workers = std::min<std::size_t>(workers, std::max<std::size_t>(rows.size(), 1));
  m_nWorkers = workers;
  m_nProfileThreads = std::max(threadCount, 1);
  m_nRunning = 0;
  m_slots.assign(static_cast<std::size_t>(workers), nullptr);
  m_reserved.assign(static_cast<std::size_t>(workers), kNone);
  m_taken.clear();
  m_queue.clear();
  m_nQueueHead = 0;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (!rows[row]) continue;
    rows[row]->SetRow(static_cast<int>(row));
    m_queue.push_back(rows[row]);
    m_taken.push_back(false);
  }
  return TRUE;
}

BOOL CTransferPool::Start(ITransferObserver* observer) {
  std::size_t workers = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_nRunning != 0) return FALSE;
    m_bCancel = false;
    m_pObserver = observer;
    workers = m_slots.size();
    m_nRunning = static_cast<int>(workers);
    if (m_pObserver) m_pObserver->OnPoolStarted();
  }
  // Every worker of the previous run has counted down; wait for their threads to return.
  JoinFinishedThreads();
  // What the copies of earlier runs left is a leftover to this one's jobs.
  plat::fs::BeginCopyRun();
  // A row's connections are kept for a later row on the same share with the same credentials.
  {
    std::vector<plat::shares::RowConnection> rows;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (const ITransferJob* job : m_queue) {
      plat::shares::RowConnection row;
      if (!job->ConnectionOf(row)) row = {};
      rows.push_back(std::move(row));
    }
    // The profile's threads: those without a row may serve distant rows' further agents.
    m_connectionsRun = plat::shares::BeginRun(rows, m_nProfileThreads);
  }
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      LaunchWorker([this] {
        try {
          // The worker's agents are the run's, and end before the run does.
          const plat::shares::RunThread onRun(RunConnections());
          WorkerLoop();
        } catch (const std::exception& e) {
          // Only the observer's own calls can get here; the worker's servers were all reported.
          std::fprintf(stderr, "ostrel2: a transfer worker ended by an exception: %s\n", e.what());
        }
        WorkerEnded();
      });
    } catch (const std::exception&) {
      // A worker that cannot be started counts down at once, so the run still ends.
      WorkerEnded();
    }
  }
  return TRUE;
}

plat::shares::Run CTransferPool::RunConnections() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_connectionsRun;
}

void CTransferPool::LaunchWorker(std::function<void()> body) {
  m_threads.emplace_back(std::move(body));
}

void CTransferPool::Cancel() {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  if (m_bCancel) return;
  m_bCancel = true;
  for (ITransferJob* job : m_slots)
    if (job) job->SetCancel(1);
}

std::size_t CTransferPool::TakeFrom(std::size_t from) {
  while (from < m_queue.size() && m_taken[from]) ++from;
  if (from >= m_queue.size()) return kNone;
  m_taken[from] = true;
  while (m_nQueueHead < m_queue.size() && m_taken[m_nQueueHead]) ++m_nQueueHead;
  return from;
}

ITransferJob* CTransferPool::TakeNext(std::size_t slot, std::optional<plat::shares::RowConnection>& ahead) {
  ahead.reset();
  std::size_t index = m_reserved[slot];
  m_reserved[slot] = kNone;
  if (index == kNone) index = TakeFrom(m_nQueueHead);
  if (index == kNone) {
    // A row another worker reserved waits no longer than this worker is idle (its logon ahead
    // is left unused): the lowest such row, so that rows still start in row order (kNone is the
    // largest value).
    auto other = std::min_element(m_reserved.begin(), m_reserved.end());
    if (other == m_reserved.end() || *other == kNone) return nullptr;
    index = *other;
    *other = kNone;
  }
  plat::shares::RowStarted(m_connectionsRun, index);
  ITransferJob* job = m_queue[index];
  m_slots[slot] = job;
  job->SetCancel(0);
  // The rows the workers without a row take now stay at the queue's head, in row order; this
  // worker reserves the row after them, if any.
  const auto idle = static_cast<std::size_t>(std::count(m_slots.begin(), m_slots.end(), nullptr));
  std::size_t after = m_nQueueHead;
  for (std::size_t left = idle; after < m_queue.size() && left > 0; ++after)
    if (!m_taken[after]) --left;
  const std::size_t reserve = TakeFrom(after);
  if (reserve != kNone) {
    m_reserved[slot] = reserve;
    // A row on the share and with the credentials of the row this worker runs now takes that
    // row's agents, kept for it: it needs no logon ahead.
    plat::shares::RowConnection next, now;
    if (m_queue[reserve]->ConnectionOf(next)) {
      const bool same = job->ConnectionOf(now) && next.share == now.share && next.password == now.password &&
                        next.account == now.account;
      if (!same) ahead = std::move(next);
    }
  }
  return job;
}

DWORD CTransferPool::WorkerLoop() {
  ITransferJob* job = nullptr;
  std::optional<plat::shares::RowConnection> ahead;
  std::size_t slot = 0;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_bCancel) return 0;
    auto it = std::find(m_slots.begin(), m_slots.end(), nullptr);
    if (it == m_slots.end()) return 0;
    slot = static_cast<std::size_t>(it - m_slots.begin());
    job = TakeNext(slot, ahead);
  }
  while (job) {
    {
      // A stop that came after the hand-over: the server is not started.
      std::lock_guard<std::recursive_mutex> guard(m_lock);
      if (m_bCancel) {
        m_slots[slot] = nullptr;
        return 0;
      }
    }
    // The next row's logon goes on while this one works.
    if (ahead) plat::shares::BeginAhead(*ahead);
    const int row = job->GetRow();
    if (m_pObserver) m_pObserver->OnServerStarted(row);
    CTransferOutcome outcome;
    try {
      job->Run(m_pProfile);
      outcome = job->GetOutcome();
    } catch (const std::exception& e) {
      ReportThrowingJob(row, e.what());
      outcome.state = CTransferOutcome::State::kError;
    } catch (...) {
      ReportThrowingJob(row, "unknown exception");
      outcome.state = CTransferOutcome::State::kError;
    }
    if (m_pObserver) m_pObserver->OnServerFinished(row, outcome);
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_slots[slot] = nullptr;
    job = m_bCancel ? nullptr : TakeNext(slot, ahead);
  }
  return 0;
}

// A job that threw ends as a failed row that says so; the worker goes on with the next server.
void CTransferPool::ReportThrowingJob(int row, const std::string& what) {
  if (!m_pObserver) return;
  m_pObserver->OnServerStatusId(row, IDS_ERROR);
  m_pObserver->OnServerDetail(row, plat::FormatMessage(plat::LoadString(IDS_JOB_EXCEPTION), {what}));
}

void CTransferPool::WorkerEnded() {
  ITransferObserver* observer = nullptr;
  plat::shares::Run run;
  {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (--m_nRunning > 0) return;
    m_nRunning = 0;
    m_bCancel = false;
    observer = m_pObserver;
    run = std::move(m_connectionsRun);
  }
  // The run's kept connections end with it.
  run.reset();
  if (observer) observer->OnPoolFinished();
}

void CTransferPool::JoinFinishedThreads() {
  for (std::thread& t : m_threads) {
    if (!t.joinable()) continue;
    if (t.get_id() == std::this_thread::get_id())
      t.detach();
    else
      t.join();
  }
  m_threads.clear();
}

bool CTransferPool::IsIdle() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_nRunning == 0;
}

int CTransferPool::GetWorkerCount() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_nWorkers;
}

bool CTransferPool::IsCancelled() const {
  std::lock_guard<std::recursive_mutex> guard(m_lock);
  return m_bCancel;
}
