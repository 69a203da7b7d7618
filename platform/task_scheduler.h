#pragma once
// Scheduled tasks: the scheduler's work items (a program, its parameters, a working folder, the
// run-as account, flags and triggers), kept as one file per task ("name.job") in the user's task
// store, and run by the task runner that one line of the user's crontab starts every minute.
// The calls and result codes follow the scheduler interfaces the wizard and the deletion dialog
// use. A password handed to the scheduler is never stored: tasks run as the crontab's owner.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/task_trigger.h"
#include "platform/win_types.h"

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;

inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
inline constexpr HRESULT HRESULT_FROM_WIN32(DWORD code) {
  return code == 0 ? 0 : static_cast<HRESULT>((code & 0xFFFFu) | 0x80070000u);
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
inline constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT SCHED_E_TRIGGER_NOT_FOUND = static_cast<HRESULT>(0x80041309u);
inline constexpr HRESULT SCHED_E_SERVICE_NOT_INSTALLED = static_cast<HRESULT>(0x8004130Cu);
inline constexpr HRESULT SCHED_E_INVALID_TASK = static_cast<HRESULT>(0x8004130Eu);
inline constexpr HRESULT SCHED_E_ACCOUNT_INFORMATION_NOT_SET = static_cast<HRESULT>(0x8004130Fu);
inline constexpr HRESULT SCHED_E_ACCOUNT_NAME_NOT_FOUND = static_cast<HRESULT>(0x80041310u);
inline constexpr HRESULT SCHED_E_UNKNOWN_OBJECT_VERSION = static_cast<HRESULT>(0x80041313u);
inline constexpr HRESULT SCHED_E_SERVICE_NOT_RUNNING = static_cast<HRESULT>(0x80041315u);
// A change of the task store found it in use: another process kept the crontab's lock for the
// whole wait; nothing was changed.
inline constexpr HRESULT kTaskStoreBusy = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);

// Work item flags.
enum : DWORD {
  TASK_FLAG_INTERACTIVE = 0x1,
  TASK_FLAG_DELETE_WHEN_DONE = 0x2,
  TASK_FLAG_DISABLED = 0x4,
  TASK_FLAG_START_ONLY_IF_IDLE = 0x10,
  TASK_FLAG_KILL_ON_IDLE_END = 0x20,
  TASK_FLAG_DONT_START_IF_ON_BATTERIES = 0x40,
  TASK_FLAG_KILL_IF_GOING_ON_BATTERIES = 0x80,
};

namespace plat {

class ITaskTrigger {
 public:
  virtual ~ITaskTrigger() = default;
  // E_INVALIDARG for a record IsValidTrigger refuses; the change is kept when the task is saved.
  virtual HRESULT SetTrigger(const TASK_TRIGGER* trigger) = 0;
  virtual HRESULT GetTrigger(TASK_TRIGGER* trigger) = 0;
};

class IPersistFile {
 public:
  virtual ~IPersistFile() = default;
  // Writes the work item to its own file (fileName null); another file name is refused.
  virtual HRESULT Save(const wchar_t* fileName, BOOL remember) = 0;
};

class ITask {
 public:
  virtual ~ITask() = default;
  virtual HRESULT CreateTrigger(WORD* newIndex, std::shared_ptr<ITaskTrigger>* trigger) = 0;
  virtual HRESULT GetTriggerCount(WORD* count) = 0;
  virtual HRESULT GetTrigger(WORD index, std::shared_ptr<ITaskTrigger>* trigger) = 0;
  virtual HRESULT SetApplicationName(const std::wstring& name) = 0;
  virtual HRESULT GetApplicationName(std::wstring* name) = 0;
  virtual HRESULT SetParameters(const std::wstring& parameters) = 0;
  virtual HRESULT GetParameters(std::wstring* parameters) = 0;
  virtual HRESULT SetWorkingDirectory(const std::wstring& folder) = 0;
  virtual HRESULT GetWorkingDirectory(std::wstring* folder) = 0;
  // The account must be the user running the scheduler ("user", or a domain, a backslash and
  // the user, the domain being empty, ".", "localhost" or this computer's name):
  // SCHED_E_ACCOUNT_NAME_NOT_FOUND otherwise. The password is not kept.
  virtual HRESULT SetAccountInformation(const std::wstring& account, const std::wstring& password) = 0;
  virtual HRESULT GetAccountInformation(std::wstring* account) = 0;
  virtual HRESULT SetFlags(DWORD flags) = 0;
  virtual HRESULT GetFlags(DWORD* flags) = 0;
  // QueryInterface for the persistence interface of the work item.
  virtual HRESULT QueryPersistFile(std::shared_ptr<IPersistFile>* persist) = 0;
};

class IEnumWorkItems {
 public:
  virtual ~IEnumWorkItems() = default;
  // One work item's file name ("name.job") at a time: S_OK with a name, S_FALSE when none is left.
  virtual HRESULT Next(std::wstring* name) = 0;
  virtual HRESULT Reset() = 0;
};

class ITaskScheduler {
 public:
  virtual ~ITaskScheduler() = default;
  virtual HRESULT Enum(std::shared_ptr<IEnumWorkItems>* items) = 0;
  // name: the work item's file name ("name.job"); a name without that ending gets it.
  // Names are compared without regard to case. Missing: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
  virtual HRESULT Activate(const std::wstring& name, std::shared_ptr<ITask>* task) = 0;
  // Deleting the last work item also takes the runner's line out of the crontab.
  virtual HRESULT Delete(const std::wstring& name) = 0;
  // A new, unsaved work item; its file will be name + ".job". A name that is taken (ignoring
  // case) gives HRESULT_FROM_WIN32(ERROR_FILE_EXISTS); one that could leave the store, or holds
  // a separator or a control character, HRESULT_FROM_WIN32(ERROR_INVALID_NAME).
  virtual HRESULT NewWorkItem(const std::wstring& name, std::shared_ptr<ITask>* task) = 0;
};

// The user's task store: DataDir() + "/tasks".
std::string TaskStoreDir();
// A scheduler over the task store folder storeDir (UTF-8 path). Saving the first work item puts
// the runner's line into the crontab (see task_scheduler_cron.h).
std::shared_ptr<ITaskScheduler> OpenTaskScheduler(const std::string& storeDir);

// The scheduler object (in place of creating the scheduler's class): by default the user's task
// store. Tests install a factory of their own (an empty one restores the default); returns the one
// installed before.
HRESULT CreateTaskScheduler(std::shared_ptr<ITaskScheduler>* scheduler);
using TaskSchedulerFactory = std::function<HRESULT(std::shared_ptr<ITaskScheduler>*)>;
TaskSchedulerFactory SetTaskSchedulerFactory(TaskSchedulerFactory factory);

// The name of the user running this process (the crontab's owner).
std::string CurrentUserName();
// True when account names that user (see ITask::SetAccountInformation).
bool IsCurrentUserAccount(const std::wstring& account);

// Wide text (wchar_t) to and from UTF-8; false when the text is not valid.
bool WideFromUtf8(const std::string& utf8, std::wstring* wide);
bool Utf8FromWide(const std::wstring& wide, std::string* utf8);

// ---- the stored form of a work item, shared with the task runner ----
// How a run finds a display: DisplayFromRunner uses the runner's display and a virtual one when
// it has none (work items saved before the policy was recorded); DisplayVirtual always gives the
// run a virtual display of its own, since the registering session's display is not there for
// an unattended run.
enum class JobDisplay { FromRunner, Virtual };
struct JobData {
  std::wstring applicationName;
  std::wstring parameters;
  std::wstring workingDirectory;
  std::wstring account;
  DWORD flags = 0;
  std::vector<TASK_TRIGGER> triggers;
  // "NAME=VALUE" (UTF-8): the environment recorded when the work item was registered, laid over
  // the runner's own for the run (see CaptureRunEnvironment).
  std::vector<std::string> environment;
  JobDisplay display = JobDisplay::FromRunner;
};
// What a run needs of the registering process's environment so that it uses the same settings,
// registry, task store, data sources and language: HOME, the effective XDG_CONFIG_HOME and
// XDG_DATA_HOME, and each of XDG_STATE_HOME, XDG_CACHE_HOME, LANG, LC_ALL, LC_MESSAGES, TMPDIR,
// ODBCINI, ODBCSYSINI and VARNEL_MACHINE_REGISTRY_DIR that is set. Values holding a line break
// are left out.
std::vector<std::string> CaptureRunEnvironment();
// envp for a run: base with the names of recorded replaced by their recorded values (and, for
// JobDisplay::Virtual, without DISPLAY, WAYLAND_DISPLAY and XAUTHORITY).
std::vector<std::string> RunEnvironment(char** base, const std::vector<std::string>& recorded, JobDisplay display);
// The file's text, and back (false for text that is no job file).
std::string SerializeJob(const JobData& job);
bool ParseJob(const std::string& text, JobData* job);
// The store's work items: file names ending in ".job" (regular files only), sorted.
std::vector<std::string> ListJobFiles(const std::string& storeDir);
// Reads one work item's file from the store (no symbolic links followed).
HRESULT LoadJobFile(const std::string& storeDir, const std::string& fileName, JobData* job);
// The runner's state of a work item in storeDir/.state (last start, lock, log, result of its runs) removed.
void RemoveJobState(const std::string& storeDir, const std::string& fileName);
}  // namespace plat
