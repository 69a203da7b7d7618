// The task runner: started every minute by the user's crontab, it starts every scheduled task of
// the task store whose trigger falls on the current minute.
//
//   varnel-task-runner [--store FOLDER] [--now yyyy-MM-ddTHH:mm] [--wait]
//
// A task starts at most once per minute and never while its previous run goes on (a lock held by
// the process that waits for the run). Programs are started from an argument list, never through
// a shell, with the environment the task recorded when it was registered, and under
// "xvfb-run -a" (a virtual display of their own) unless the task may use the runner's display.
// --now (or VARNEL_TASK_RUNNER_NOW) replaces the clock; --wait waits for the runs started before the runner ends.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line_tokens.h"
#include "platform/cp932.h"
#include "platform/ini_atomic_write.h"
#include "platform/task_scheduler.h"
#include "platform/task_trigger.h"

extern char** environ;

namespace {
bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

// Splits stored text the way the console splits its command line; the tokens come back as UTF-8.
std::optional<std::vector<std::string>> Tokens(const std::wstring& text) {
  std::string utf8;
  if (!plat::Utf8FromWide(text, &utf8)) return std::nullopt;
  auto cp = plat::cp932::FromUtf8(utf8);
  if (!cp) return std::nullopt;
  std::vector<std::string> out;
  for (const std::string& token : plat::SplitCommandLine(cp->c_str())) {
    auto t = plat::cp932::ToUtf8(token);
    if (!t) return std::nullopt;
    out.push_back(*t);
  }
  return out;
}

std::string MinuteText(const plat::LocalMinute& m) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", m.year, m.month, m.day, m.hour, m.minute);
  return buf;
}

std::string ReadSmallFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  char buf[128];
  ssize_t n = ::read(fd, buf, sizeof buf);
  ::close(fd);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// This process's children now (what the run's wrapper left comes to it as their subreaper).
std::vector<pid_t> Children() {
  std::vector<pid_t> out;
  const pid_t self = getpid();
  DIR* proc = opendir("/proc");
  if (!proc) return out;
  while (dirent* e = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid ...: the name may hold blanks and parentheses, so read after the last ')'.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == self) out.push_back(pid);
  }
  closedir(proc);
  return out;
}

std::string CommandOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// How long what is left of a run has to end after SIGTERM before it is killed; tests may set it
// shorter with VARNEL_TASK_RUNNER_STOP_SECONDS.
std::chrono::seconds StopGrace() {
  const char* text = std::getenv("VARNEL_TASK_RUNNER_STOP_SECONDS");
  const int seconds = text ? std::atoi(text) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 60);
}

// Stops this process's children with SIGTERM, the display (Xvfb) among them only when asked,
// waits up to the grace for them and kills what is left then; false when there were none.
bool StopChildren(bool display) {
  std::vector<pid_t> stopped;
  for (pid_t child : Children()) {
    if (!display && CommandOf(child) == "Xvfb") continue;
    kill(child, SIGTERM);
    stopped.push_back(child);
  }
  const auto until = std::chrono::steady_clock::now() + StopGrace();
  for (pid_t child : stopped) {
    while (waitpid(child, nullptr, WNOHANG) == 0 && std::chrono::steady_clock::now() < until) usleep(100 * 1000);
    if (waitpid(child, nullptr, WNOHANG) == 0) {
      kill(child, SIGKILL);
      while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
      }
    }
  }
  return !stopped.empty();
}

// The run's first process has ended. What it left (a console whose wrapper, xvfb-run, was killed
// before it) is stopped as a SIGTERM stops the console, its display last, so that the console
// removes its temporary files and writes its logs; what the console started (its agents and
// their launcher) comes to this process only as the console ends, and is stopped in the next
// round. The result is noted once nothing of the run is left; a run that ended whole leaves
// nothing.
void EndRestOfRun() {
  for (int round = 0; round < 8 && StopChildren(false); ++round) {
  }
  for (int round = 0; round < 8 && StopChildren(true); ++round) {
  }
}

// Removes a folder and the files in it.
void RemoveFolder(const std::string& folder) {
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
    }
    closedir(d);
  }
  ::rmdir(folder.c_str());
}

// The waiting side of one run: keeps the task's lock, starts the program, waits for its end and
// notes the exit code. Runs in a process of its own.
// A task deleted while it ran leaves no state behind: the result is written first and removed
// again when the work item is gone (a deletion after the check removes it itself).
[[noreturn]] void Supervise(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            const std::string& folder, const std::string& store, const std::string& file) {
  const std::string base = store + "/.state/" + file;
  const std::string logPath = base + ".log";
  setsid();
  // Detached from the runner's output, so that cron does not wait for the run.
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0), dup2(null, 1), dup2(null, 2);
    if (null > 2) ::close(null);
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  // The virtual display's authority file in a temporary folder of the run's own, removed after
  // the run however the wrapper ended (xvfb-run killed leaves the folder it makes itself). Its
  // path holds no blank: xvfb-run passes it to Xvfb unquoted.
  std::string authFolder, authFile;
  if (argv.size() >= 2 && argv[0] == "xvfb-run") {
    const char* temp = std::getenv("TMPDIR");
    std::string pattern = std::string(temp && *temp ? temp : "/tmp") + "/varnel-display-XXXXXX";
    if (pattern.find_first_of(" \t\n") == std::string::npos && mkdtemp(pattern.data()) != nullptr) {
      authFolder = pattern;
      authFile = authFolder + "/Xauthority";
      const int fd = ::open(authFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
      if (fd >= 0) ::close(fd);
      args.insert(args.begin() + 2, {const_cast<char*>("-f"), const_cast<char*>(authFile.c_str())});
    }
  }
  // What the run's wrapper (xvfb-run) started comes to this process when the wrapper ends first.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  std::string result;
  if (rc != 0) {
    result = std::string("not started: ") + std::strerror(rc) + "\n";
  } else {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EndRestOfRun();
    if (!authFolder.empty()) RemoveFolder(authFolder);
    result = WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) + "\n" : std::string("killed\n");
  }
  plat::detail::AtomicWriteFile(base + ".result", result, 0600);
  struct stat st {};
  if (::lstat((store + "/" + file).c_str(), &st) != 0 && errno == ENOENT) plat::RemoveJobState(store, file);
  _exit(rc == 0 ? 0 : 1);
}

// Starts one task when it is due; returns the waiting process's id, or -1 when nothing started.
pid_t RunIfDue(const std::string& store, const std::string& stateDir, const std::string& file,
               const plat::LocalMinute& now) {
  plat::JobData job;
  if (FAILED(plat::LoadJobFile(store, file, &job))) {
    std::fprintf(stderr, "varnel-task-runner: %s cannot be read\n", file.c_str());
    return -1;
  }
  if (job.flags & TASK_FLAG_DISABLED) return -1;
  if (!plat::IsCurrentUserAccount(job.account)) return -1;
  bool due = false;
  for (const TASK_TRIGGER& t : job.triggers) due = due || plat::TriggerFiresAt(t, now);
  if (!due) return -1;

  auto program = Tokens(job.applicationName);
  auto params = Tokens(job.parameters);
  std::string folder;
  if (!program || program->size() != 1 || !params || !plat::Utf8FromWide(job.workingDirectory, &folder)) {
    std::fprintf(stderr, "varnel-task-runner: %s names no program that can be started\n", file.c_str());
    return -1;
  }

  const std::string base = stateDir + "/" + file;
  int lockFd = ::open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lockFd < 0) return -1;
  if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {  // the previous run goes on
    ::close(lockFd);
    return -1;
  }
  const std::string minute = MinuteText(now);
  if (ReadSmallFile(base + ".last") == minute + "\n" ||
      !plat::detail::AtomicWriteFile(base + ".last", minute + "\n", 0600)) {
    ::close(lockFd);
    return -1;
  }

  // The run gets the environment recorded at registration (settings, registry, task store,
  // language) over the runner's own, and a virtual display unless it may use the runner's.
  const std::vector<std::string> env = plat::RunEnvironment(environ, job.environment, job.display);
  std::vector<std::string> argv;
  if (job.display == plat::JobDisplay::Virtual || !HasDisplay()) argv = {"xvfb-run", "-a"};
  argv.push_back((*program)[0]);
  argv.insert(argv.end(), params->begin(), params->end());

  pid_t pid = fork();
  if (pid == 0) Supervise(argv, env, folder, store, file);  // inherits the lock
  ::close(lockFd);
  return pid;
}
}  // namespace

int main(int argc, char** argv) {
  std::string store;
  const char* nowText = std::getenv("VARNEL_TASK_RUNNER_NOW");
  bool wait = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--store" && i + 1 < argc)
      store = argv[++i];
    else if (a == "--now" && i + 1 < argc)
      nowText = argv[++i];
    else if (a == "--wait")
      wait = true;
    else {
      std::fprintf(stderr, "usage: varnel-task-runner [--store FOLDER] [--now yyyy-MM-ddTHH:mm] [--wait]\n");
      return 2;
    }
  }
  if (store.empty()) store = plat::TaskStoreDir();

  plat::LocalMinute now;
  if (nowText && *nowText) {
    if (!plat::ParseLocalMinute(nowText, &now)) {
      std::fprintf(stderr, "varnel-task-runner: bad time %s\n", nowText);
      return 2;
    }
  } else {
    now = plat::ToLocalMinute(static_cast<long long>(std::time(nullptr)));
  }

  const std::vector<std::string> files = plat::ListJobFiles(store);
  if (files.empty()) return 0;
  const std::string stateDir = store + "/.state";
  if (mkdir(stateDir.c_str(), 0700) != 0 && errno != EEXIST) {
    std::perror("varnel-task-runner: state folder");
    return 1;
  }
  std::vector<pid_t> started;
  for (const std::string& file : files) {
    pid_t pid = RunIfDue(store, stateDir, file, now);
    if (pid > 0) started.push_back(pid);
  }
  if (wait) {
    for (pid_t pid : started) {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
  }
  return 0;
}
