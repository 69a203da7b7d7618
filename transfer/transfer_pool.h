#pragma once
// Runs one transfer over many servers at once: a first-in first-out queue of servers, a number
// of worker threads that each take the next server, run its job and take the next, and a stop
// request that reaches the servers being worked on and keeps the queued ones from starting.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/share_connections.h"
#include "platform/win_types.h"
#include "transfer/transfer_outcome.h"

class CConfigDest;
class ITransferObserver;

// What the pool needs of a server (CServerItem implements it).
class ITransferJob {
 public:
  virtual ~ITransferJob() = default;
  virtual void SetRow(int row) = 0;
  virtual int GetRow() const = 0;
  // Stop request for the server's job; read and cleared by the worker.
  virtual void SetCancel(int cancel) = 0;
  // The server's job with the transfer profile; non-zero when every entry was transferred.
  virtual BOOL Run(CConfigDest* profile) = 0;
  // How the last job ended: its state and its counts.
  virtual CTransferOutcome GetOutcome() const = 0;
  // The share the job connects to and the credentials it gives; false when it connects to none
  // that a connection kept from another row could serve.
  virtual bool ConnectionOf(plat::shares::RowConnection& /*out*/) const { return false; }
};

class CTransferPool {
 public:
  CTransferPool();
  // Stops a run still in progress and waits for its workers.
  virtual ~CTransferPool();
  CTransferPool(const CTransferPool&) = delete;
  CTransferPool& operator=(const CTransferPool&) = delete;

  // Clears the stop request (the view calls it at the end of a run).
  virtual void Reset();
  // Starts the workers of a prepared run; 0 (nothing changed) while a run is in progress.
  // The observer may be null.
  virtual BOOL Start(ITransferObserver* observer);
  // Marks the run stopped and the servers being worked on; only the first call of a run acts.
  virtual void Cancel();
  // Queues the servers of the result list in row order (each told its row) for a run with
  // threadCount workers (the profile's [Generic] Thread; below 1 counts as 1, and never more
  // workers than servers, but always one). 0 (nothing changed) while a run is in progress.
  virtual BOOL Prepare(const std::vector<ITransferJob*>& rows, CConfigDest* profile, int threadCount);
  // One worker: takes servers from the queue and runs their jobs until the queue is empty or
  // the run is stopped.
  virtual DWORD WorkerLoop();
  // A job that threw: its row ends as an error that names the exception.
  void ReportThrowingJob(int row, const std::string& what);

  // Inspection.
  bool IsIdle() const;
  int GetWorkerCount() const;
  bool IsCancelled() const;

 protected:
  // Starts a thread running body; throws when no thread can be made.
  virtual void LaunchWorker(std::function<void()> body);

 private:
  // The end of one worker: counts down and, for the last one, reports the end of the run.
  void WorkerEnded();
  // Takes the row the slot reserved, else the queue's head, else a row another slot reserved,
  // into the slot and clears its stop request; reserves the queue's new head for the slot, whose
  // connection (ahead) the worker then begins while its row works (lock held).
  // The first row from `from` on that no worker has taken or reserved, now taken; kNone if none.
  std::size_t TakeFrom(std::size_t from);
  ITransferJob* TakeNext(std::size_t slot, std::optional<plat::shares::RowConnection>& ahead);
  void JoinFinishedThreads();
  plat::shares::Run RunConnections() const;

  CConfigDest* m_pProfile = nullptr;
  ITransferObserver* m_pObserver = nullptr;
  bool m_bCancel = false;
  std::vector<ITransferJob*> m_queue;  // head at m_nQueueHead
  std::size_t m_nQueueHead = 0;
  std::vector<ITransferJob*> m_slots;
  std::vector<std::size_t> m_reserved;  // per slot: the queue index it takes next, or kNone
  std::vector<bool> m_taken;  // per queue index: taken by a worker or reserved
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  mutable std::recursive_mutex m_lock;
  int m_nRunning = 0;
  int m_nWorkers = 1;
  int m_nProfileThreads = 1;  // the profile's Thread (more than the workers when rows are fewer)
  plat::shares::Run m_connectionsRun;  // the connections kept between the run's rows
  std::vector<std::thread> m_threads;  // touched only by Start and the destructor
};
