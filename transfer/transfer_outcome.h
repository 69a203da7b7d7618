#pragma once
// How a server's job ended, as data: its state and its counts. The job reports it when it
// returns, the pool hands it to the observer with the row's end, the run control keeps it per
// row and decides the console's result and the lines of an unattended run from it, and the result list shows it (the row's image and the
// status text of its state). Nothing is read back from the texts of a row.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win_types.h"

struct CTransferOutcome {
  enum class State {
    kNotRun,        // the job was not started (a stopped run's queued servers)
    kConnecting,    // it ended while connecting or walking without a state of its own
    kConnected,     // connected, the share read
    kTransferring,  // it ended during a walk without a state of its own
    kDone,          // every entry transferred
    kError,         // a step failed and the job stopped
    kConnectError,  // the connection failed
    kCancelled,     // a stop request was honoured
  };
  State state = State::kNotRun;
  int copied = 0;
  int skipped = 0;
  int failed = 0;
  std::int64_t bytes = 0;
  std::int64_t milliseconds = 0;
  // The first failed files (their source paths), at most kFailedFilesKept of them.
  static constexpr std::size_t kFailedFilesKept = 10;
  std::vector<std::string> failedFiles;

  // The state a status text's string id stands for (a job's row statuses); kNotRun for others.
  static State StateOfStatus(UINT statusId);
  // The string id of the state's status text ("未実行" for kNotRun).
  static UINT StatusIdOf(State state);
  // The row went well: done without a failed file (connected is enough when the run only
  // connects).
  bool Succeeded(bool connectOnly) const { return Ended(connectOnly) && failed == 0; }
  // The job got to its end: done (connected when the run only connects), failed files or not.
  bool Ended(bool connectOnly) const {
    return state == State::kDone || (connectOnly && state == State::kConnected);
  }
  // The row shows a failure: an error state or a failed file.
  bool ShowsFailure() const { return state == State::kError || state == State::kConnectError || failed > 0; }
};
