#pragma once
// SIGTERM, SIGINT and SIGHUP (a shut-down, `timeout`, a service stop, Ctrl+C, a closed terminal)
// as a stop request of the console. The signal handler only writes the signal's number into a
// pipe; a thread of this object reads it and calls the handler given, outside the signal. A
// second signal ends the process at once with 3 (the work was not done).
#include <functional>
#include <mutex>
#include <thread>

class CStopSignals {
 public:
  // The exit code of the second signal.
  static constexpr int kSecondSignalExitCode = 3;

  // Installs the signal handlers (one object at a time in the process); onSignal runs on this
  // object's thread with the signal's number. Without one yet (nullptr), a signal waits for the
  // handler that Retarget gives.
  explicit CStopSignals(std::function<void(int)> onSignal);
  // Puts the previous handlers back.
  ~CStopSignals();
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

  // From now on a first signal is taken and ignored (the console is closing already); a second
  // one still ends the process.
  void Detach();
  // The handler from now on; a signal that came while there was none is handed to it at once.
  void Retarget(std::function<void(int)> onSignal);
  bool IsInstalled() const { return m_installed; }
  // The object whose handlers are installed now; null when there is none.
  static CStopSignals* Installed();
  // "SIGTERM", "SIGINT", "SIGHUP" or the number.
  static const char* Name(int signo);

 private:
  void Watch();

  std::function<void(int)> m_onSignal;
  std::mutex m_lock;  // guards m_onSignal, m_pending and m_detached
  int m_pending = 0;  // a signal that came before there was a handler
  bool m_detached = false;
  int m_pipe[2] = {-1, -1};
  bool m_installed = false;
  std::thread m_thread;
};
