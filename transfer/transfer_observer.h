#pragma once
// What a transfer run reports to the window that shows it: the pool's start and end, each
// server's start and end, and the cells of a server's result row. The console view implements
// it; everything but OnPoolStarted and IsRunning is called on worker threads.
#include <cstdint>
#include <string>

#include "platform/win_types.h"
#include "transfer/engine_context.h"
#include "transfer/transfer_outcome.h"

class ITransferObserver {
 public:
  virtual ~ITransferObserver() = default;

  // True while a run is in progress.
  virtual bool IsRunning() const = 0;
  // What the jobs of the run take from the program (any thread); none by default.
  virtual CEngineContext GetEngineContext() const { return {}; }

  // The pool's start, on the thread that started it, inside the pool's lock.
  virtual void OnPoolStarted() = 0;
  // Once per run, by the last worker, with no lock held. Hands the end of the run to the
  // user-interface thread and returns; does no window work here.
  virtual void OnPoolFinished() = 0;
  // A worker, before a server's job, and after it with how it ended.
  virtual void OnServerStarted(int row) = 0;
  virtual void OnServerFinished(int row, const CTransferOutcome& outcome) = 0;
  // A server's job has done its work; what follows (its log saved) is not the server's time.
  virtual void OnServerEnded(int row) {}

  // A server's job, on its worker, while the server's lock is held: take no server lock here.
  virtual void OnServerStatusId(int row, UINT stringId) = 0;
  virtual void OnServerSituation(int row, const std::string& text) = 0;
  virtual void OnServerDetail(int row, const std::string& text) = 0;
  // The server's log could not be saved where the profile asks (text says why).
  virtual void OnServerLogFailed(int row, const std::string& text) {}
  virtual void OnServerDiskSpace(int row, const std::string& freeText, const std::string& totalText) = 0;
  virtual void OnServerFolders(int row, const std::string& source, const std::string& destination) = 0;
  virtual void OnServerTotals(int row, std::int64_t bytes, std::int64_t milliseconds, int copied) = 0;
  virtual void OnServerFailed(int row, int failed) = 0;
  virtual void OnServerSkipped(int row, int skipped) = 0;
};
