/*
 * Keeps scheduled work items as one text file each in a store folder and exposes them through
 * scheduler, task, trigger, persistence and enumeration objects. StoreScheduler lists, opens,
 * creates and deletes the files, while StoreTask holds an item's JobData behind a shared pointer.
 * Every StoreTrigger it hands out holds that same pointer, so trigger edits land in the record
 * that StoreTask::Save later serializes. Save and Delete hold CrontabLock while they change a job
 * file and the runner's crontab line. Save puts the old file back, or removes a new one, when
 * installing the line fails. SerializeJob and ParseJob define the line-based file form, with text
 * fields escaped and converted between wide strings and UTF-8 through iconv.
 */
#include "platform/task_scheduler.h"

#include <dirent.h>
#include <fcntl.h>
#include <iconv.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>

#include "platform/ini_atomic_write.h"
#include "platform/last_error.h"
#include "platform/settings_paths.h"
#include "platform/task_scheduler_cron.h"

namespace plat {
namespace {
// First line of every job file; ParseJob refuses text whose first line differs.
constexpr const char* kJobHeader = "VarnelJob 1";
// ListJobFiles matches this ending case-sensitively, whereas EndsWithJob and FindJobFile ignore
// case.
constexpr const char* kJobEnding = ".job";

// Converts the whole input through a 1024-byte buffer, appending each filled part to out. E2BIG
// only means the buffer filled, so the loop drains it and goes on. Any other error stops with
// false, and out then holds what was converted so far. The result is also false when the encoding
// pair cannot be opened.
bool IconvAll(const char* to, const char* from, const char* in, std::size_t inSize, std::string* out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out->clear();
  char* src = const_cast<char*>(in);
  std::size_t left = inSize;
  char buf[1024];
  bool ok = true;
  while (left > 0) {
    char* dst = buf;
    std::size_t room = sizeof buf;
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out->append(buf, static_cast<std::size_t>(dst - buf));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

// ASCII letters folded; every other character compared whole.
bool EqualsNoCaseWide(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    // Subtracting 32 maps 'a' to 'z' onto 'A' to 'Z', e.g. L'j' (0x6A) becomes L'J' (0x4A).
    if (x >= L'a' && x <= L'z') x -= 32;
    if (y >= L'a' && y <= L'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

bool EndsWithJob(const std::wstring& name) {
  // Case-insensitive, so "Backup.JOB" counts; the size check keeps substr in range for names
  // shorter than four characters.
  return name.size() >= 4 && EqualsNoCaseWide(name.substr(name.size() - 4), L".job");
}

// A file name that stays inside the store: no separator, no control character, not "." or "..".
bool IsSafeFileName(const std::wstring& file) {
  if (file.empty() || file == L"." || file == L"..") return false;
  for (wchar_t c : file)
    if (c == L'/' || c == L'\\' || c < 0x20 || c == 0x7F) return false;
  std::string utf8;
  // The result is also false for text with no UTF-8 form. The 255 limit applies to the UTF-8
  // bytes, so 100 three-byte characters (300 bytes) are refused.
  return Utf8FromWide(file, &utf8) && utf8.size() <= 255;
}

// Keeps a value on one line of the job file: a backslash is doubled and CR and LF become
// backslash-r and backslash-n; Unescape reverses this.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

// A backslash takes the next character, turning n and r into line breaks and any other character
// into itself, so a doubled backslash gives one. A lone backslash at the very end is kept as it
// is.
std::string Unescape(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char n = s[++i];
      out += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
    } else {
      out += s[i];
    }
  }
  return out;
}

// NAME=VALUE with a name of letters, digits and underscores and no line break in the value.
bool IsEnvironmentEntry(const std::string& e) {
  const std::size_t eq = e.find('=');
  // eq == 0 refuses an empty name such as "=x"; npos refuses text with no '='.
  if (eq == 0 || eq == std::string::npos) return false;
  for (std::size_t i = 0; i < eq; ++i) {
    const char c = e[i];
    // The cast keeps isalnum's argument in range for bytes above 127.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  }
  // Only the value part is searched for line breaks, since the name is already limited to letters,
  // digits and underscores.
  return e.find_first_of("\r\n", eq) == std::string::npos;
}

// The text before the first '=', or the whole entry when it has none.
std::string EntryName(const std::string& e) { return e.substr(0, e.find('=')); }

// Writes 16 space-separated numbers in this order: the type, eight date and start fields,
// duration, interval, flags, three slots for the type's union, and the random-minutes interval.
// Slots the type does not use stay 0, so a daily trigger every 2 days gives u = {2, 0, 0}.
// ParseTriggerLine reads the same order back.
std::string TriggerLine(const TASK_TRIGGER& t) {
  unsigned long u[3] = {0, 0, 0};
  switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_DAILY:
      u[0] = t.Type.Daily.DaysInterval;
      break;
    case TASK_TIME_TRIGGER_WEEKLY:
      u[0] = t.Type.Weekly.WeeksInterval, u[1] = t.Type.Weekly.rgfDaysOfTheWeek;
      break;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
      u[0] = t.Type.MonthlyDate.rgfDays, u[1] = t.Type.MonthlyDate.rgfMonths;
      break;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
      u[0] = t.Type.MonthlyDOW.wWhichWeek, u[1] = t.Type.MonthlyDOW.rgfDaysOfTheWeek, u[2] = t.Type.MonthlyDOW.rgfMonths;
      break;
    default:
      break;
  }
  std::ostringstream o;
  o << static_cast<int>(t.TriggerType) << ' ' << t.wBeginYear << ' ' << t.wBeginMonth << ' ' << t.wBeginDay << ' '
    << t.wEndYear << ' ' << t.wEndMonth << ' ' << t.wEndDay << ' ' << t.wStartHour << ' ' << t.wStartMinute << ' '
    << t.MinutesDuration << ' ' << t.MinutesInterval << ' ' << t.rgFlags << ' ' << u[0] << ' ' << u[1] << ' ' << u[2]
    << ' ' << t.wRandomMinutesInterval;
  return o.str();
}

// Needs exactly 16 unsigned numbers and nothing after them. Fewer numbers, a non-number or
// trailing text give false and leave *t untouched.
bool ParseTriggerLine(const std::string& line, TASK_TRIGGER* t) {
  std::istringstream in(line);
  unsigned long v[16];
  for (unsigned long& x : v)
    if (!(in >> x)) return false;
  std::string rest;
  if (in >> rest) return false;
  *t = TASK_TRIGGER{};
  t->cbTriggerSize = sizeof(TASK_TRIGGER);
  t->TriggerType = static_cast<TASK_TRIGGER_TYPE>(v[0]);
  WORD* dates[8] = {&t->wBeginYear, &t->wBeginMonth, &t->wBeginDay, &t->wEndYear,
                    &t->wEndMonth,  &t->wEndDay,     &t->wStartHour, &t->wStartMinute};
  // Each value is cast to WORD, keeping its low 16 bits, so 70000 is stored as 4464.
  for (int i = 0; i < 8; ++i) *dates[i] = static_cast<WORD>(v[1 + i]);
  t->MinutesDuration = static_cast<DWORD>(v[9]);
  t->MinutesInterval = static_cast<DWORD>(v[10]);
  t->rgFlags = static_cast<DWORD>(v[11]);
  switch (t->TriggerType) {
    case TASK_TIME_TRIGGER_DAILY:
      t->Type.Daily.DaysInterval = static_cast<WORD>(v[12]);
      break;
    case TASK_TIME_TRIGGER_WEEKLY:
      t->Type.Weekly.WeeksInterval = static_cast<WORD>(v[12]);
      t->Type.Weekly.rgfDaysOfTheWeek = static_cast<WORD>(v[13]);
      break;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
      t->Type.MonthlyDate.rgfDays = static_cast<DWORD>(v[12]);
      t->Type.MonthlyDate.rgfMonths = static_cast<WORD>(v[13]);
      break;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
      t->Type.MonthlyDOW.wWhichWeek = static_cast<WORD>(v[12]);
      t->Type.MonthlyDOW.rgfDaysOfTheWeek = static_cast<WORD>(v[13]);
      t->Type.MonthlyDOW.rgfMonths = static_cast<WORD>(v[14]);
      break;
    default:
      break;
  }
  t->wRandomMinutesInterval = static_cast<WORD>(v[15]);
  return true;
}

// The file name of a stored work item that equals file ignoring case ("" when none).
std::string FindJobFile(const std::string& storeDir, const std::wstring& file) {
  // Compares wide forms, skipping stored names that are not valid UTF-8. ListJobFiles sorts its
  // result, so of two names that differ only in case, the first in byte order is returned.
  for (const std::string& f : ListJobFiles(storeDir)) {
    std::wstring w;
    if (WideFromUtf8(f, &w) && EqualsNoCaseWide(w, file)) return f;
  }
  return {};
}

// Declared ahead so StorePersist can hold one; StorePersist::Save is defined after StoreTask
// because it calls StoreTask::Save.
class StoreTask;

// A view of one trigger slot in the shared JobData: it keeps the record and an index, not a copy.
// Reads and writes therefore reach the task's live vector, and a later StoreTask::Save writes the
// change. Each call checks the index against the vector's current size.
class StoreTrigger : public ITaskTrigger {
 public:
  StoreTrigger(std::shared_ptr<JobData> job, WORD index) : m_job(std::move(job)), m_index(index) {}
  HRESULT SetTrigger(const TASK_TRIGGER* trigger) override {
    if (!trigger) return E_POINTER;
    if (m_index >= m_job->triggers.size()) return SCHED_E_TRIGGER_NOT_FOUND;
    // A refused record leaves the stored trigger unchanged.
    if (!IsValidTrigger(*trigger)) return E_INVALIDARG;
    m_job->triggers[m_index] = *trigger;
    return S_OK;
  }
  HRESULT GetTrigger(TASK_TRIGGER* trigger) override {
    if (!trigger) return E_POINTER;
    if (m_index >= m_job->triggers.size()) return SCHED_E_TRIGGER_NOT_FOUND;
    *trigger = m_job->triggers[m_index];
    return S_OK;
  }

 private:
  // Shared with the StoreTask it came from, so the record lives as long as either holder.
  std::shared_ptr<JobData> m_job;
  WORD m_index;
};

// Saves through its task's Save; the shared pointer keeps the task alive as long as this object.
class StorePersist : public IPersistFile {
 public:
  explicit StorePersist(std::shared_ptr<StoreTask> task) : m_task(std::move(task)) {}
  HRESULT Save(const wchar_t* fileName, BOOL remember) override;

 private:
  std::shared_ptr<StoreTask> m_task;
};

// A work item opened from or created for the store. Setters change m_job in memory only, and Save
// writes it. enable_shared_from_this lets QueryPersistFile give StorePersist a shared pointer, so
// a StoreTask must be owned by a shared_ptr, as StoreScheduler creates it.
class StoreTask : public ITask, public std::enable_shared_from_this<StoreTask> {
 public:
  StoreTask(std::string storeDir, std::string file, bool isNew, JobData job)
      : m_storeDir(std::move(storeDir)), m_file(std::move(file)), m_isNew(isNew),
        m_job(std::make_shared<JobData>(std::move(job))) {}

  HRESULT CreateTrigger(WORD* newIndex, std::shared_ptr<ITaskTrigger>* trigger) override {
    if (!trigger) return E_POINTER;
    // Caps the count at 0xFFFF, with indices 0 to 0xFFFE, so GetTriggerCount's WORD can hold it.
    if (m_job->triggers.size() >= 0xFFFF) return E_OUTOFMEMORY;
    // A new trigger starts as a daily one at the start of today.
    TASK_TRIGGER t{};
    t.cbTriggerSize = sizeof t;
    // The begin date is today's local calendar day; start hour and minute stay 0.
    LocalMinute now = ToLocalMinute(static_cast<long long>(time(nullptr)));
    t.wBeginYear = static_cast<WORD>(now.year), t.wBeginMonth = static_cast<WORD>(now.month);
    t.wBeginDay = static_cast<WORD>(now.day);
    t.TriggerType = TASK_TIME_TRIGGER_DAILY;
    t.Type.Daily.DaysInterval = 1;
    m_job->triggers.push_back(t);
    // The new trigger is last, so the third one gets index 2.
    WORD index = static_cast<WORD>(m_job->triggers.size() - 1);
    if (newIndex) *newIndex = index;
    *trigger = std::make_shared<StoreTrigger>(m_job, index);
    return S_OK;
  }
  HRESULT GetTriggerCount(WORD* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<WORD>(m_job->triggers.size());
    return S_OK;
  }
  HRESULT GetTrigger(WORD index, std::shared_ptr<ITaskTrigger>* trigger) override {
    if (!trigger) return E_POINTER;
    if (index >= m_job->triggers.size()) return SCHED_E_TRIGGER_NOT_FOUND;
    *trigger = std::make_shared<StoreTrigger>(m_job, index);
    return S_OK;
  }
  // Text fields go through SetText because SerializeJob writes them as UTF-8.
  HRESULT SetApplicationName(const std::wstring& name) override { return SetText(&m_job->applicationName, name); }
  HRESULT GetApplicationName(std::wstring* name) override { return GetText(m_job->applicationName, name); }
  HRESULT SetParameters(const std::wstring& parameters) override { return SetText(&m_job->parameters, parameters); }
  HRESULT GetParameters(std::wstring* parameters) override { return GetText(m_job->parameters, parameters); }
  HRESULT SetWorkingDirectory(const std::wstring& folder) override { return SetText(&m_job->workingDirectory, folder); }
  HRESULT GetWorkingDirectory(std::wstring* folder) override { return GetText(m_job->workingDirectory, folder); }
  HRESULT SetAccountInformation(const std::wstring& account, const std::wstring& password) override {
    (void)password;  // tasks run as the crontab's owner without a password; it is never kept
    // Only the account text is kept, after it is matched against this process's user.
    if (!IsCurrentUserAccount(account)) return SCHED_E_ACCOUNT_NAME_NOT_FOUND;
    m_job->account = account;
    return S_OK;
  }
  HRESULT GetAccountInformation(std::wstring* account) override {
    if (!account) return E_POINTER;
    // Empty means not set, so a file with "Account=" also reports not set.
    if (m_job->account.empty()) return SCHED_E_ACCOUNT_INFORMATION_NOT_SET;
    *account = m_job->account;
    return S_OK;
  }
  HRESULT SetFlags(DWORD flags) override {
    m_job->flags = flags;
    return S_OK;
  }
  HRESULT GetFlags(DWORD* flags) override {
    if (!flags) return E_POINTER;
    *flags = m_job->flags;
    return S_OK;
  }
  HRESULT QueryPersistFile(std::shared_ptr<IPersistFile>* persist) override {
    if (!persist) return E_POINTER;
    *persist = std::make_shared<StorePersist>(shared_from_this());
    return S_OK;
  }

  // Writes the item and installs the runner's crontab line. The environment is captured before the
  // lock is taken. Under the lock, the case-insensitive lookup settles the file name, the file is
  // written atomically and only then is the line installed, so a failure of that last step can
  // still be undone.
  HRESULT Save() {
    // Only the last folder of the path is created, owner-only; a folder that already exists is
    // accepted.
    if (mkdir(m_storeDir.c_str(), 0700) != 0 && errno != EEXIST) return HRESULT_FROM_WIN32(ErrorFromErrno(errno));
    // The run under cron gets the registering user's settings, language and display policy.
    if (m_isNew || m_job->environment.empty()) {
      // A new item, or one stored without an environment, takes this process's environment and a
      // virtual display; a reopened item keeps what it recorded.
      m_job->environment = CaptureRunEnvironment();
      m_job->display = JobDisplay::Virtual;
    }
    CrontabLock lock;  // the job file and the crontab line change together
    if (!lock.ok()) return lock.Failure();
    std::wstring wide;
    WideFromUtf8(m_file, &wide);
    // Looked up again under the lock, since another process may have added or removed a file since
    // NewWorkItem or Activate.
    const std::string existing = FindJobFile(m_storeDir, wide);
    // A new item whose name was taken meanwhile is refused, not written over.
    if (m_isNew && !existing.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    // An existing item writes to the spelling found on disk, e.g. "Backup.job" even when looked up
    // as "backup.job".
    if (!m_isNew && !existing.empty()) m_file = existing;
    const std::string path = m_storeDir + "/" + m_file;
    // Anything but a work item's own file under that name (a link, a folder) is never written through.
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      return HRESULT_FROM_WIN32(m_isNew ? ERROR_FILE_EXISTS : ERROR_ACCESS_DENIED);
    JobData before;
    // The old content is read first so it can be written back if the crontab step fails; a new
    // item has nothing to restore.
    const bool hadFile = !m_isNew && SUCCEEDED(LoadJobFile(m_storeDir, m_file, &before));
    if (!detail::AtomicWriteFile(path, SerializeJob(*m_job), 0600)) return HRESULT_FROM_WIN32(GetLastError());
    chmod(path.c_str(), 0600);
    HRESULT hr = InstallTaskRunnerLine(m_storeDir);
    if (FAILED(hr)) {
      // Nothing half done: a new work item that cannot run is not kept, a changed one is put back.
      if (hadFile)
        detail::AtomicWriteFile(path, SerializeJob(before), 0600);
      else
        unlink(path.c_str());
      return hr;
    }
    // From now on the item counts as stored, so a second Save writes over its file and keeps the
    // recorded environment.
    m_isNew = false;
    return S_OK;
  }

 private:
  // The UTF-8 form is made only to test the conversion; the wide text is stored, and a refused
  // value leaves the field as it was.
  static HRESULT SetText(std::wstring* member, const std::wstring& value) {
    if (value.find(L'\0') != std::wstring::npos) return E_INVALIDARG;
    std::string utf8;
    if (!Utf8FromWide(value, &utf8)) return E_INVALIDARG;
    *member = value;
    return S_OK;
  }
  static HRESULT GetText(const std::wstring& member, std::wstring* out) {
    if (!out) return E_POINTER;
    *out = member;
    return S_OK;
  }

  // UTF-8 path of the store folder.
  std::string m_storeDir;
  // File name inside the store, replaced by the spelling on disk when Save finds one.
  std::string m_file;
  // True until the first successful Save; decides whether an existing file is refused or
  // overwritten.
  bool m_isNew;
  // Shared with every StoreTrigger handed out.
  std::shared_ptr<JobData> m_job;
};

HRESULT StorePersist::Save(const wchar_t* fileName, BOOL remember) {
  (void)remember;
  // Only the task's own file may be written: any explicit name gives E_INVALIDARG.
  if (fileName) return E_INVALIDARG;
  return m_task->Save();
}

// Walks the file names listed when Enum ran; files added or removed later show up only in a new
// enumerator.
class StoreEnum : public IEnumWorkItems {
 public:
  explicit StoreEnum(std::vector<std::string> files) : m_files(std::move(files)) {}
  HRESULT Next(std::wstring* name) override {
    if (!name) return E_POINTER;
    while (m_pos < m_files.size()) {
      // Names that are not valid UTF-8 are skipped, so S_FALSE can follow even though entries were
      // left.
      if (WideFromUtf8(m_files[m_pos++], name)) return S_OK;
    }
    return S_FALSE;
  }
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }

 private:
  std::vector<std::string> m_files;
  std::size_t m_pos = 0;
};

// Keeps only the store path and reads the folder again for each operation.
class StoreScheduler : public ITaskScheduler {
 public:
  explicit StoreScheduler(std::string storeDir) : m_storeDir(std::move(storeDir)) {}

  HRESULT Enum(std::shared_ptr<IEnumWorkItems>* items) override {
    if (!items) return E_POINTER;
    *items = std::make_shared<StoreEnum>(ListJobFiles(m_storeDir));
    return S_OK;
  }
  HRESULT Activate(const std::wstring& name, std::shared_ptr<ITask>* task) override {
    if (!task) return E_POINTER;
    // Names with or without the ending work alike, so "Backup" and "Backup.job" open the same
    // item.
    const std::wstring file = FileNameOf(name);
    if (!IsSafeFileName(file)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    const std::string found = FindJobFile(m_storeDir, file);
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    JobData job;
    HRESULT hr = LoadJobFile(m_storeDir, found, &job);
    if (FAILED(hr)) return hr;
    *task = std::make_shared<StoreTask>(m_storeDir, found, false, std::move(job));
    return S_OK;
  }
  HRESULT Delete(const std::wstring& name) override {
    const std::wstring file = FileNameOf(name);
    if (!IsSafeFileName(file)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    // Lookup and unlink happen under the crontab lock, so they cannot interleave with a Save.
    CrontabLock lock;
    if (!lock.ok()) return lock.Failure();
    const std::string found = FindJobFile(m_storeDir, file);
    if (found.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (unlink((m_storeDir + "/" + found).c_str()) != 0) return HRESULT_FROM_WIN32(ErrorFromErrno(errno));
    // The runner's state files go after the job file, and their removal is not checked.
    RemoveJobState(m_storeDir, found);
    // The runner's line goes with the last work item; a failure there leaves a line that finds
    // nothing to run.
    if (ListJobFiles(m_storeDir).empty()) RemoveTaskRunnerLine(m_storeDir);
    return S_OK;
  }
  HRESULT NewWorkItem(const std::wstring& name, std::shared_ptr<ITask>* task) override {
    if (!task) return E_POINTER;
    // Unlike Activate, the ending is always appended: "Backup.job" becomes "Backup.job.job".
    const std::wstring file = name + L".job";
    // An empty name is refused even though ".job" alone would pass IsSafeFileName.
    if (name.empty() || !IsSafeFileName(file)) return HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
    // An early check only; Save checks again under the lock.
    if (!FindJobFile(m_storeDir, file).empty()) return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
    std::string utf8;
    Utf8FromWide(file, &utf8);
    *task = std::make_shared<StoreTask>(m_storeDir, utf8, true, JobData{});
    return S_OK;
  }

 private:
  static std::wstring FileNameOf(const std::wstring& name) { return EndsWithJob(name) ? name : name + L".job"; }

  std::string m_storeDir;
};

// Guards g_factory. CreateTaskScheduler copies the factory under it and calls the copy unlocked,
// so a factory may itself call SetTaskSchedulerFactory.
std::mutex g_factoryMutex;
TaskSchedulerFactory g_factory;
}  // namespace

bool WideFromUtf8(const std::string& utf8, std::wstring* wide) {
  std::string bytes;
  if (!IconvAll("WCHAR_T", "UTF-8", utf8.data(), utf8.size(), &bytes)) return false;
  // The bytes are in wchar_t layout, so with a 4-byte wchar_t "ab" gives 8 bytes and 2 characters.
  wide->assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
  return true;
}

bool Utf8FromWide(const std::wstring& wide, std::string* utf8) {
  return IconvAll("UTF-8", "WCHAR_T", reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), utf8);
}

// The effective user's name from the password database, or else the numeric uid as text, e.g.
// "1000".
std::string CurrentUserName() {
  struct passwd pw{};
  struct passwd* result = nullptr;
  // An entry that does not fit in 4096 bytes also falls back to the uid.
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result) return result->pw_name;
  return std::to_string(geteuid());
}

// Splits at the last backslash, so "HOST\ann" gives the domain "HOST" and the user "ann". The user
// must equal CurrentUserName exactly, case included. Only the domain is compared ignoring ASCII
// case.
bool IsCurrentUserAccount(const std::wstring& account) {
  std::string utf8;
  if (!Utf8FromWide(account, &utf8)) return false;
  std::string domain, user = utf8;
  std::size_t slash = utf8.rfind('\\');
  if (slash != std::string::npos) {
    domain = utf8.substr(0, slash);
    user = utf8.substr(slash + 1);
  }
  if (user.empty() || user != CurrentUserName()) return false;
  char host[256] = {};
  // The buffer is zeroed and its last byte is kept back, so a truncated name stays terminated.
  gethostname(host, sizeof host - 1);
  std::wstring wDomain, wHost;
  WideFromUtf8(domain, &wDomain);
  WideFromUtf8(host, &wHost);
  return domain.empty() || domain == "." || EqualsNoCaseWide(wDomain, L"localhost") || EqualsNoCaseWide(wDomain, wHost);
}

// Writes fields in a fixed order, though ParseJob takes keys in any order. Each trigger and each
// environment entry gets a line of its own. The Display line appears only for the virtual policy,
// so without it the file reads back as FromRunner.
std::string SerializeJob(const JobData& job) {
  auto text = [](const std::wstring& w) {
    std::string u;
    Utf8FromWide(w, &u);
    return Escape(u);
  };
  std::ostringstream o;
  o << kJobHeader << "\n";
  o << "ApplicationName=" << text(job.applicationName) << "\n";
  o << "Parameters=" << text(job.parameters) << "\n";
  o << "WorkingDirectory=" << text(job.workingDirectory) << "\n";
  o << "Account=" << text(job.account) << "\n";
  o << "Flags=" << job.flags << "\n";
  for (const TASK_TRIGGER& t : job.triggers) o << "Trigger=" << TriggerLine(t) << "\n";
  for (const std::string& e : job.environment) o << "Environment=" << Escape(e) << "\n";
  if (job.display == JobDisplay::Virtual) o << "Display=virtual\n";
  return o.str();
}

// Builds a local JobData and assigns *job only on success, so a refused file leaves it unchanged.
// The header must match exactly, empty lines are skipped, and a line without '=' fails the whole
// file.
bool ParseJob(const std::string& text, JobData* job) {
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kJobHeader) return false;
  JobData j;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) return false;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    std::wstring w;
    if (key == "Flags") {
      // Parsed as decimal; text with no leading digits reads as 0.
      j.flags = static_cast<DWORD>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (key == "Environment") {
      const std::string entry = Unescape(value);
      // An entry that is not NAME=VALUE is dropped without failing the file.
      if (IsEnvironmentEntry(entry)) j.environment.push_back(entry);
    } else if (key == "Display") {
      // Any value other than "virtual" means FromRunner.
      j.display = value == "virtual" ? JobDisplay::Virtual : JobDisplay::FromRunner;
    } else if (key == "Trigger") {
      TASK_TRIGGER t;
      if (!ParseTriggerLine(value, &t)) return false;
      j.triggers.push_back(t);
    } else {
      // Unknown keys are decoded as well, so invalid UTF-8 fails the file, but their values are
      // then dropped.
      if (!WideFromUtf8(Unescape(value), &w)) return false;
      if (key == "ApplicationName")
        j.applicationName = w;
      else if (key == "Parameters")
        j.parameters = w;
      else if (key == "WorkingDirectory")
        j.workingDirectory = w;
      else if (key == "Account")
        j.account = w;
    }
  }
  *job = std::move(j);
  return true;
}

std::vector<std::string> ListJobFiles(const std::string& storeDir) {
  std::vector<std::string> files;
  DIR* d = opendir(storeDir.c_str());
  // A folder that cannot be opened gives an empty list.
  if (!d) return files;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // The ending is case-sensitive and the name must be longer than four characters, so ".job"
    // alone and "x.JOB" are skipped.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, kJobEnding) != 0) continue;
    struct stat st{};
    // Not following links keeps symbolic links, folders and devices out of the list.
    if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    files.push_back(name);
  }
  closedir(d);
  // Sorting fixes the order Enum reports and the choice FindJobFile makes.
  std::sort(files.begin(), files.end());
  return files;
}

// Each state file is the job's file name plus a suffix, e.g. "Backup.job.log"; unlink's result is
// ignored, so missing ones are passed over.
void RemoveJobState(const std::string& storeDir, const std::string& fileName) {
  for (const char* suffix : {".last", ".lock", ".log", ".result"})
    unlink((storeDir + "/.state/" + fileName + suffix).c_str());
}

HRESULT LoadJobFile(const std::string& storeDir, const std::string& fileName, JobData* job) {
  // O_NOFOLLOW refuses a symbolic link as the last component; O_NONBLOCK keeps the open from
  // waiting on a FIFO before fstat refuses it.
  int fd = ::open((storeDir + "/" + fileName).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return HRESULT_FROM_WIN32(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {  // a named pipe or device is no job
    ::close(fd);
    return HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED);
  }
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  // errno is saved because close may change it.
  const int err = errno;
  ::close(fd);
  if (n < 0) return HRESULT_FROM_WIN32(ErrorFromErrno(err));
  // Text that does not parse is reported as an unknown object version, not as a read error.
  return ParseJob(text, job) ? S_OK : SCHED_E_UNKNOWN_OBJECT_VERSION;
}

std::vector<std::string> CaptureRunEnvironment() {
  auto env = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  };
  std::string home = env("HOME");
  // An unset or empty HOME falls back to the password entry's home folder.
  if (home.empty()) {
    struct passwd pw{};
    struct passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir) home = result->pw_dir;
  }
  std::vector<std::string> out;
  auto add = [&out](const char* name, const std::string& value) {
    const std::string entry = std::string(name) + "=" + value;
    // Empty values and entries failing IsEnvironmentEntry are left out.
    if (!value.empty() && IsEnvironmentEntry(entry)) out.push_back(entry);
  };
  add("HOME", home);
  const std::string config = env("XDG_CONFIG_HOME"), data = env("XDG_DATA_HOME");
  // The defaults come from HOME, so HOME=/home/ann with no XDG_CONFIG_HOME gives
  // XDG_CONFIG_HOME=/home/ann/.config.
  add("XDG_CONFIG_HOME", !config.empty() ? config : home + "/.config");
  add("XDG_DATA_HOME", !data.empty() ? data : home + "/.local/share");
  for (const char* name : {"XDG_STATE_HOME", "XDG_CACHE_HOME", "LANG", "LC_ALL", "LC_MESSAGES", "TMPDIR", "ODBCINI",
                           "ODBCSYSINI", "VARNEL_MACHINE_REGISTRY_DIR"})
    add(name, env(name));
  return out;
}

// Keeps base in its order minus each name in recorded, and for a virtual display minus DISPLAY,
// WAYLAND_DISPLAY and XAUTHORITY. It then appends the recorded entries that pass
// IsEnvironmentEntry. A null base yields only those entries.
std::vector<std::string> RunEnvironment(char** base, const std::vector<std::string>& recorded, JobDisplay display) {
  std::vector<std::string> names;
  for (const std::string& e : recorded) names.push_back(EntryName(e));
  if (display == JobDisplay::Virtual) names.insert(names.end(), {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"});
  std::vector<std::string> out;
  for (char** p = base; p && *p; ++p) {
    const std::string e = *p;
    // Matched by name only, so base LANG=C is dropped when LANG=de_DE.UTF-8 was recorded.
    if (std::find(names.begin(), names.end(), EntryName(e)) == names.end()) out.push_back(e);
  }
  for (const std::string& e : recorded)
    if (IsEnvironmentEntry(e)) out.push_back(e);
  return out;
}

std::string TaskStoreDir() { return DataDir() + "/tasks"; }

std::shared_ptr<ITaskScheduler> OpenTaskScheduler(const std::string& storeDir) {
  return std::make_shared<StoreScheduler>(storeDir);
}

// Copies the factory under the mutex and calls it outside; an empty factory means the user's
// default store.
HRESULT CreateTaskScheduler(std::shared_ptr<ITaskScheduler>* scheduler) {
  if (!scheduler) return E_POINTER;
  TaskSchedulerFactory factory;
  {
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    factory = g_factory;
  }
  // The factory's result is returned unchanged.
  if (factory) return factory(scheduler);
  *scheduler = OpenTaskScheduler(TaskStoreDir());
  return S_OK;
}

TaskSchedulerFactory SetTaskSchedulerFactory(TaskSchedulerFactory factory) {
  std::lock_guard<std::mutex> lock(g_factoryMutex);
  // The swap hands the earlier factory back, and a caller can install it again to restore it.
  std::swap(g_factory, factory);
  return factory;
}
}  // namespace plat
