#include "console/stop_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

namespace {
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr unsigned char kEndWatch = 0;  // no signal has the number 0

// What the handler may touch: plain values set before it is installed.
volatile sig_atomic_t g_signalsSeen = 0;
int g_writeEnd = -1;
CStopSignals* g_installed = nullptr;
struct sigaction g_previous[sizeof kSignals / sizeof kSignals[0]];

// Async-signal-safe: a write into the pipe, or the immediate end at the second signal.
extern "C" void OnStopSignal(int signo) {
  if (g_signalsSeen > 0) _exit(CStopSignals::kSecondSignalExitCode);
  g_signalsSeen = 1;
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  (void)!write(g_writeEnd, &byte, 1);
  errno = saved;
}
}  // namespace

CStopSignals::CStopSignals(std::function<void(int)> onSignal) : m_onSignal(std::move(onSignal)) {
  if (g_writeEnd != -1 || pipe2(m_pipe, O_CLOEXEC) != 0) return;  // another object watches already
  g_signalsSeen = 0;
  g_writeEnd = m_pipe[1];
  m_thread = std::thread([this] { Watch(); });
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
  m_installed = true;
  g_installed = this;
  // The launcher holds the signals blocked while the library loads: with the handler in place a
  // pending one is taken now, and the threads this thread starts from here on take them too.
  sigset_t set;
  sigemptyset(&set);
  for (const int signo : kSignals) sigaddset(&set, signo);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

CStopSignals::~CStopSignals() {
  if (!m_installed) return;
  g_installed = nullptr;
  for (std::size_t i = 0; i < sizeof kSignals / sizeof kSignals[0]; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
  const unsigned char end = kEndWatch;
  (void)!write(m_pipe[1], &end, 1);
  m_thread.join();
  g_writeEnd = -1;
  close(m_pipe[0]);
  close(m_pipe[1]);
}

void CStopSignals::Detach() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_onSignal = nullptr;
  m_detached = true;
}

void CStopSignals::Retarget(std::function<void(int)> onSignal) {
  std::lock_guard<std::mutex> lock(m_lock);
  m_onSignal = std::move(onSignal);
  m_detached = false;
  if (m_pending != 0 && m_onSignal) m_onSignal(std::exchange(m_pending, 0));
}

CStopSignals* CStopSignals::Installed() { return g_installed; }

void CStopSignals::Watch() {
  for (;;) {
    unsigned char byte = kEndWatch;
    const ssize_t n = read(m_pipe[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || byte == kEndWatch) return;
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_onSignal)
      m_onSignal(byte);
    else if (!m_detached)
      m_pending = byte;
  }
}

const char* CStopSignals::Name(int signo) {
  switch (signo) {
    case SIGTERM: return "SIGTERM";
    case SIGINT: return "SIGINT";
    case SIGHUP: return "SIGHUP";
    default: return "?";
  }
}
