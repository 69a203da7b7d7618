#pragma once
// The task runner's line in the user's crontab, kept with the system's `crontab` command:
//   * * * * * '<runner>' --store '<task store>' #varnel-task-runner
// One line per task store; other lines of the table are kept as they are.
#include <string>

#include "platform/task_scheduler.h"

namespace plat {
inline constexpr const char* kTaskRunnerMarker = "#varnel-task-runner";

// The task runner program: by default "varnel-task-runner" beside the module that holds this
// code (the console library, beside the launcher).
std::string TaskRunnerProgram();
void SetTaskRunnerProgram(const std::string& path);  // "" restores the default
// The crontab command ("crontab" from PATH by default).
void SetCrontabProgram(const std::string& path);

// The lock file of the crontab: in the state folder below the account's home (from the password
// database, not HOME), ".local/state/varnel/crontab.lock"; "" when the account has no home.
std::string CrontabLockPath();

// How long a change of the task store waits for the crontab's lock that another process holds.
inline constexpr int kCrontabLockWaitMs = 5000;

// Holds the per-user lock that serialises changes of the crontab between processes (and
// reentrant within one process), waiting for it at most waitMs. ok() is false when the lock file
// cannot be used or another holder kept it for the whole wait (busy()).
class CrontabLock {
 public:
  explicit CrontabLock(int waitMs = kCrontabLockWaitMs);
  ~CrontabLock();
  CrontabLock(const CrontabLock&) = delete;
  CrontabLock& operator=(const CrontabLock&) = delete;
  bool ok() const { return m_ok; }
  bool busy() const { return m_busy; }
  // What a change that could not take the lock returns: the store in use, or no usable lock.
  HRESULT Failure() const;

 private:
  bool m_ok = false;
  bool m_busy = false;
};

// The whole table (crontab -l); "" with exists false when the user has none. False when the
// command fails.
bool ReadCrontab(std::string* table, bool* exists);
// Replaces the table (crontab -); an empty table removes it (crontab -r). False on failure.
bool WriteCrontab(const std::string& table, bool exists);

// The line that runs the runner for storeDir; "" when a path cannot be written into a crontab
// (a line break or '%').
std::string TaskRunnerCronLine(const std::string& runner, const std::string& storeDir);
// The table with the lines for storeDir removed and, when line is not empty, line appended.
std::string ReplaceRunnerLine(const std::string& table, const std::string& storeDir, const std::string& line);

// Puts the runner's line for storeDir into the crontab unless it is there already.
// SCHED_E_SERVICE_NOT_INSTALLED when the runner program is missing, SCHED_E_SERVICE_NOT_RUNNING
// when the crontab cannot be read or written, kTaskStoreBusy when another process holds its lock.
HRESULT InstallTaskRunnerLine(const std::string& storeDir);
// Takes the runner's line(s) for storeDir out of the crontab.
HRESULT RemoveTaskRunnerLine(const std::string& storeDir);

// Runs a program from an argument list (PATH searched for a bare name), feeding input and
// collecting its output. False when it cannot be started; exitCode is -1 when it did not exit.
bool RunProgramCapture(const std::vector<std::string>& argv, const std::string& input, std::string* out,
                       std::string* err, int* exitCode);
}  // namespace plat
