/*
 * Keeps one task-runner line per task store in the account's crontab by running the crontab
 * command through RunProgramCapture, which spawns a program with piped stdin, stdout and stderr.
 * InstallTaskRunnerLine and RemoveTaskRunnerLine each take a CrontabLock first, then read the
 * table, rebuild it with ReplaceRunnerLine, and write it back only when the text changed.
 * CrontabLock pairs a process-wide recursive timed mutex with an flock on a per-account lock file,
 * so nested locks within one process share one descriptor and a depth count. The runner and
 * crontab program paths are shared settings guarded by g_mutex.
 */
#include "platform/task_scheduler_cron.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <sstream>

extern char** environ;

namespace plat {
namespace {
// Guards g_runner and g_crontab only; the lock state below has its own mutex.
std::mutex g_mutex;
// Empty means TaskRunnerProgram builds the default path beside the module.
std::string g_runner;
std::string g_crontab = "crontab";

// Process-wide state of the crontab lock.
std::recursive_timed_mutex g_lockMutex;
// Number of CrontabLock objects currently holding the lock in this process, and the flocked
// descriptor they share; both are read and written only while g_lockMutex is held.
int g_lockDepth = 0;
int g_lockFd = -1;

// Resolves the address of this very function with dladdr to find the binary that holds it,
// canonicalises that path with realpath and drops the last segment, so "/opt/app/lib/libx.so"
// gives "/opt/app/lib"; "." when either call fails or no slash remains.
std::string ModuleFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) && info.dli_fname) {
    char buf[4096];
    if (realpath(info.dli_fname, buf)) {
      std::string path = buf;
      std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) return path.substr(0, slash);
    }
  }
  return ".";
}

std::string Crontab() {
  // The copy is made under the lock so a concurrent SetCrontabProgram cannot change the string
  // while it is copied.
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_crontab;
}

// A word for sh: single quotes, a single quote written as '\''.
std::string ShellQuote(const std::string& s) {
  // For example, it's becomes 'it'\''s': the quote is closed, an escaped quote is written, and the
  // quote is reopened.
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The account's home folder from the password database: the crontab belongs to the account,
// whatever HOME says.
std::string AccountHome() {
  // Any lookup failure, a missing entry or an empty pw_dir yields "", which makes CrontabLockPath
  // empty and the lock fail.
  struct passwd pw{};
  struct passwd* result = nullptr;
  char buf[4096];
  if (getpwuid_r(geteuid(), &pw, buf, sizeof buf, &result) == 0 && result && result->pw_dir && *result->pw_dir)
    return result->pw_dir;
  return {};
}

// Makes each missing folder of path below base (mode 0700); true when the last one is a folder
// of this user that nobody else can write to.
bool MakePrivateFolder(const std::string& base, const std::string& below) {
  std::string path = base;
  std::size_t pos = 0;
  // Walks below one segment at a time: base "/h" with below "a/b" tries /h/a, then /h/a/b. An
  // existing folder (EEXIST) is accepted as it is; any other mkdir error stops with false.
  while (pos < below.size()) {
    std::size_t slash = below.find('/', pos);
    if (slash == std::string::npos) slash = below.size();
    path += "/" + below.substr(pos, slash - pos);
    pos = slash + 1;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st{};
  // lstat rather than stat, so a symlink in the last place fails S_ISDIR; the 022 mask rejects any
  // group or other write bit.
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}
}  // namespace

std::string CrontabLockPath() {
  const std::string home = AccountHome();
  if (home.empty()) return {};
  // This must name the same folder that the constructor passes to MakePrivateFolder, or the lock
  // file is opened outside the checked folder.
  return home + "/.local/state/varnel/crontab.lock";
}

std::string TaskRunnerProgram() {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    // The setting is copied under the lock; the default is built after the lock is released
    // because ModuleFolder touches no shared state.
    if (!g_runner.empty()) return g_runner;
  }
  return ModuleFolder() + "/varnel-task-runner";
}

void SetTaskRunnerProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_runner = path;
}

void SetCrontabProgram(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // An empty path restores the bare name, which posix_spawnp then looks up in PATH.
  g_crontab = path.empty() ? "crontab" : path;
}

CrontabLock::CrontabLock(int waitMs) {
  // A negative wait clamps to zero, so both the mutex and the flock are tried once. One deadline
  // covers both waits, so the total is at most about waitMs plus one 50 ms sleep.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  // Another thread of this process holding the lock until the deadline also counts as busy.
  if (!g_lockMutex.try_lock_until(deadline)) {
    m_busy = true;
    return;
  }
  // The same thread already holds the lock: the mutex is now locked one level deeper, the existing
  // descriptor is reused, and the depth counts this holder so only the outermost destructor
  // releases the file.
  if (g_lockDepth > 0) {
    ++g_lockDepth;
    m_ok = true;
    return;
  }
  // One lock file per account, in its own state folder where no other user can put a file; a
  // file that is not ours is never used.
  const std::string path = CrontabLockPath();
  const std::string home = AccountHome();
  int fd = -1;
  // The file is opened only when the folder checks pass; O_NOFOLLOW refuses a symlink as the last
  // component, and O_CLOEXEC keeps the descriptor out of the spawned crontab process.
  if (!path.empty() && MakePrivateFolder(home, ".local/state/varnel"))
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  struct stat st{};
  // The checks run on the descriptor that was actually opened: it must be owned by the effective
  // user and be a regular file.
  if (fd >= 0 && (fstat(fd, &st) != 0 || st.st_uid != geteuid() || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  // Another process may hold the lock for as long as it likes: the caller's thread (the window's)
  // waits only so long, then reports the store as in use.
  while (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // An interrupted call is retried at once, without sleeping.
    if (errno == EINTR) continue;
    // Retries every 50 ms until the deadline.
    if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // Timing out counts as busy; any other error is a plain failure. Closing the descriptor ends
    // the loop.
    m_busy = errno == EWOULDBLOCK;
    ::close(fd);
    fd = -1;
  }
  // Gives back the mutex taken above, so a failed object holds nothing and, with m_ok false, its
  // destructor does nothing.
  if (fd < 0) {
    g_lockMutex.unlock();
    return;
  }
  g_lockFd = fd;
  g_lockDepth = 1;
  m_ok = true;
}

// Busy maps to kTaskStoreBusy; every other failure (no home, an unsafe folder or file, an flock
// error) maps to SCHED_E_SERVICE_NOT_RUNNING.
HRESULT CrontabLock::Failure() const { return m_busy ? kTaskStoreBusy : SCHED_E_SERVICE_NOT_RUNNING; }

CrontabLock::~CrontabLock() {
  if (!m_ok) return;
  // Only the outermost holder unlocks and closes the file; inner holders just drop one recursion
  // level of the mutex, which must happen on the thread that took it.
  if (--g_lockDepth == 0) {
    flock(g_lockFd, LOCK_UN);
    ::close(g_lockFd);
    g_lockFd = -1;
  }
  g_lockMutex.unlock();
}

bool RunProgramCapture(const std::vector<std::string>& argv, const std::string& input, std::string* out,
                       std::string* err, int* exitCode) {
  if (argv.empty()) return false;
  int inPipe[2], outPipe[2], errPipe[2];
  // The pipes are close-on-exec. The dup2 actions give the child copies at 0, 1 and 2 that survive
  // exec, while the originals close in the child.
  if (pipe2(inPipe, O_CLOEXEC) != 0) return false;
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    ::close(inPipe[0]), ::close(inPipe[1]);
    return false;
  }
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    ::close(inPipe[0]), ::close(inPipe[1]), ::close(outPipe[0]), ::close(outPipe[1]);
    return false;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&fa, errPipe[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  // The parent closes the child's ends at once, so the output pipes report end of file when the
  // child exits and stdin sees end of file when inFd is closed.
  posix_spawn_file_actions_destroy(&fa);
  ::close(inPipe[0]);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(inPipe[1]), ::close(outPipe[0]), ::close(errPipe[0]);
    // posix_spawnp returns its error number instead of setting errno, so the number is copied into
    // errno for the caller.
    errno = rc;
    return false;
  }
  // Feed the input and drain both outputs together, so that neither side can block the other.
  std::size_t fed = 0;
  int inFd = inPipe[1];
  // With empty input, stdin is closed at once so the child sees end of file. Otherwise the pipe is
  // made non-blocking, so a full pipe gives EAGAIN instead of stalling the loop.
  if (input.empty()) {
    ::close(inFd);
    inFd = -1;
  } else {
    fcntl(inFd, F_SETFL, O_NONBLOCK);
  }
  int fds[2] = {outPipe[0], errPipe[0]};
  std::string* sinks[2] = {out, err};
  // While this loop runs, a child that exits before reading all its input makes write fail with
  // EPIPE, which closes inFd, instead of killing this process. The handler is process-wide and is
  // restored after the loop.
  void (*oldPipe)(int) = std::signal(SIGPIPE, SIG_IGN);
  while (fds[0] >= 0 || fds[1] >= 0 || inFd >= 0) {
    pollfd p[3];
    int n = 0;
    for (int i = 0; i < 2; ++i)
      if (fds[i] >= 0) p[n++] = pollfd{fds[i], POLLIN, 0};
    if (inFd >= 0) p[n++] = pollfd{inFd, POLLOUT, 0};
    // Waits with no timeout. An error other than EINTR leaves the loop, and the descriptors still
    // open are closed below.
    if (poll(p, static_cast<nfds_t>(n), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < n; ++k) {
      if (!p[k].revents) continue;
      if (p[k].fd == inFd) {
        // Writes what the pipe accepts now; inFd is closed once everything is written or on a hard
        // error.
        ssize_t w = ::write(inFd, input.data() + fed, input.size() - fed);
        if (w > 0) fed += static_cast<std::size_t>(w);
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || fed >= input.size()) {
          ::close(inFd);
          inFd = -1;
        }
        continue;
      }
      for (int i = 0; i < 2; ++i) {
        if (p[k].fd != fds[i]) continue;
        char buf[4096];
        // A read of 0 (end of file), or an error other than EINTR or EAGAIN, closes that stream. A
        // null sink discards the data.
        ssize_t r = ::read(fds[i], buf, sizeof buf);
        if (r > 0) {
          if (sinks[i]) sinks[i]->append(buf, static_cast<std::size_t>(r));
        } else if (r == 0 || (errno != EINTR && errno != EAGAIN)) {
          ::close(fds[i]);
          fds[i] = -1;
        }
      }
    }
  }
  std::signal(SIGPIPE, oldPipe);
  if (inFd >= 0) ::close(inFd);
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
  int status = 0;
  // Reaps the child, retrying on EINTR, even when the loop ended early.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal reports -1. True only means the program was started and reaped,
  // whatever its exit code.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return true;
}

bool ReadCrontab(std::string* table, bool* exists) {
  std::string out, err;
  int code = -1;
  if (!RunProgramCapture({Crontab(), "-l"}, "", &out, &err, &code)) return false;
  // Exit 0 gives the table. A non-zero exit whose stderr contains "no crontab" counts as an empty
  // table that does not exist; any other failure returns false.
  if (code == 0) {
    *table = out;
    *exists = true;
    return true;
  }
  if (err.find("no crontab") != std::string::npos) {
    table->clear();
    *exists = false;
    return true;
  }
  return false;
}

bool WriteCrontab(const std::string& table, bool exists) {
  std::string out, err;
  int code = -1;
  // A whitespace-only table has nothing to write: with no existing table nothing is done,
  // otherwise the table is removed with -r.
  if (table.find_first_not_of(" \t\r\n") == std::string::npos) {
    if (!exists) return true;
    return RunProgramCapture({Crontab(), "-r"}, "", &out, &err, &code) && code == 0;
  }
  std::string text = table;
  // text is not empty here because it holds a non-whitespace character; this makes sure the last
  // line ends with a newline before it is piped to "crontab -".
  if (text.back() != '\n') text += '\n';
  return RunProgramCapture({Crontab(), "-"}, text, &out, &err, &code) && code == 0;
}

std::string TaskRunnerCronLine(const std::string& runner, const std::string& storeDir) {
  for (const std::string* s : {&runner, &storeDir})
    if (s->find_first_of("\r\n%") != std::string::npos) return {};
  // For example, runner /a/r and store /s give: * * * * * '/a/r' --store '/s' followed by the
  // marker, so the runner starts every minute.
  return "* * * * * " + ShellQuote(runner) + " --store " + ShellQuote(storeDir) + " " + kTaskRunnerMarker;
}

std::string ReplaceRunnerLine(const std::string& table, const std::string& storeDir, const std::string& line) {
  // The quotes and the trailing space bound the store path, so for store "/s" a line for "/s2"
  // (with --store '/s2' ) does not match.
  const std::string storeArg = " --store " + ShellQuote(storeDir) + " ";
  std::istringstream in(table);
  std::string result, l;
  while (std::getline(in, l)) {
    // The CR is dropped only for matching; kept lines are copied with it. Each kept line gets
    // "\n", so a table without a final newline gains one, which is why callers also compare
    // against table + "\n".
    const std::string body = (!l.empty() && l.back() == '\r') ? l.substr(0, l.size() - 1) : l;
    const std::string marker = kTaskRunnerMarker;
    bool ours = body.size() >= marker.size() && body.compare(body.size() - marker.size(), marker.size(), marker) == 0 &&
                body.find(storeArg) != std::string::npos;
    if (!ours) result += l + "\n";
  }
  // The new line always goes last, so an existing line for this store that is not already last is
  // moved to the end and the table is rewritten.
  if (!line.empty()) result += line + "\n";
  return result;
}

HRESULT InstallTaskRunnerLine(const std::string& storeDir) {
  const std::string runner = TaskRunnerProgram();
  // The runner must be executable before the crontab is touched.
  if (access(runner.c_str(), X_OK) != 0) return SCHED_E_SERVICE_NOT_INSTALLED;
  const std::string line = TaskRunnerCronLine(runner, storeDir);
  if (line.empty()) return SCHED_E_SERVICE_NOT_INSTALLED;
  // The lock spans the whole read, modify and write, so two processes cannot interleave and lose
  // each other's lines.
  CrontabLock lock;
  if (!lock.ok()) return lock.Failure();
  std::string table;
  bool exists = false;
  if (!ReadCrontab(&table, &exists)) return SCHED_E_SERVICE_NOT_RUNNING;
  std::string updated = ReplaceRunnerLine(table, storeDir, line);
  // Unchanged text means this store's line was already the last one; nothing is written.
  if (updated == table || updated == table + "\n") return S_OK;
  return WriteCrontab(updated, exists) ? S_OK : SCHED_E_SERVICE_NOT_RUNNING;
}

HRESULT RemoveTaskRunnerLine(const std::string& storeDir) {
  CrontabLock lock;
  if (!lock.ok()) return lock.Failure();
  std::string table;
  bool exists = false;
  if (!ReadCrontab(&table, &exists)) return SCHED_E_SERVICE_NOT_RUNNING;
  // With no crontab there is nothing to remove.
  if (!exists) return S_OK;
  std::string updated = ReplaceRunnerLine(table, storeDir, "");
  if (updated == table || updated == table + "\n") return S_OK;
  // If removing the line leaves only whitespace, WriteCrontab removes the whole table with -r.
  return WriteCrontab(updated, exists) ? S_OK : SCHED_E_SERVICE_NOT_RUNNING;
}
}  // namespace plat
