#pragma once
// Another process that holds the account's crontab lock (flock(1) on the lock file the task store
// uses) until it is let go, and the crontab as it was before a test, put back afterwards.
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "platform/task_scheduler_cron.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace testenv {

class CrontabLockHolder {
 public:
  // Starts the holder and waits until it has the lock; held() tells whether it came.
  CrontabLockHolder() {
    const std::string ready = MakeTempDir("crontab-lock") + "/held";
    const std::string lockFile = plat::CrontabLockPath();
    const std::string script = "touch '" + ready + "'; exec sleep 300";
    const char* argv[] = {"flock", "-x", lockFile.c_str(), "sh", "-c", script.c_str(), nullptr};
    // A process group of its own: the holder and its command end together.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    if (posix_spawnp(&m_pid, "flock", nullptr, &attr, const_cast<char**>(argv), environ) != 0) m_pid = -1;
    posix_spawnattr_destroy(&attr);
    struct stat st{};
    for (int i = 0; m_pid > 0 && i < 200 && stat(ready.c_str(), &st) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_held = m_pid > 0 && stat(ready.c_str(), &st) == 0;
  }
  ~CrontabLockHolder() { Release(); }
  CrontabLockHolder(const CrontabLockHolder&) = delete;
  CrontabLockHolder& operator=(const CrontabLockHolder&) = delete;
  bool held() const { return m_held; }
  // Ends the holder (and with it its hold on the lock).
  void Release() {
    if (m_pid <= 0) return;
    kill(-m_pid, SIGTERM);
    int status = 0;
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_held = false;
  }

 private:
  pid_t m_pid = -1;
  bool m_held = false;
};

// The user's crontab as the test found it, put back when the test ends.
class SavedCrontab {
 public:
  SavedCrontab() { m_ok = plat::ReadCrontab(&m_table, &m_existed); }
  ~SavedCrontab() {
    if (!m_ok) return;
    if (m_existed)
      plat::WriteCrontab(m_table, true);
    else if (std::string now; plat::ReadCrontab(&now, &m_nowExists) && m_nowExists)
      plat::WriteCrontab("", true);
  }
  SavedCrontab(const SavedCrontab&) = delete;
  SavedCrontab& operator=(const SavedCrontab&) = delete;
  bool ok() const { return m_ok; }
  const std::string& table() const { return m_table; }
  // The crontab now ("" when there is none or it cannot be read).
  static std::string Now() {
    std::string table;
    bool exists = false;
    return plat::ReadCrontab(&table, &exists) ? table : std::string();
  }

 private:
  bool m_ok = false;
  bool m_existed = false;
  bool m_nowExists = false;
  std::string m_table;
};
}  // namespace testenv
