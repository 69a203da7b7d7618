#include "platform/smb_agent/launcher.h"

#include <poll.h>
#include <signal.h>
// glibc 2.36 declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <set>

#include "platform/agent_wire.h"

namespace plat::agent {
namespace {

constexpr int kParentCheckMs = 1000;  // how often an idle launcher looks for its console
// Children still running when the console is gone end by themselves within this (a copy removes
// its temporary file) before they are killed; below the console's wait for the launcher.
constexpr int kEndGraceMs = 1500;

// The child's id (or a negative errno) with its pidfd attached.
bool Answer(int control, std::int32_t pid, int pidfd) {
  return smb::wire::SendWithDescriptor(control, &pid, sizeof pid, pidfd);
}

// Reaps the children that have ended, after their SIGCHLD on ended.
void Reap(int ended, std::set<pid_t>& children) {
  signalfd_siginfo info;
  while (read(ended, &info, sizeof info) > 0) {
  }
  int status;
  pid_t pid;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) children.erase(pid);
}

// Gives the children kEndGraceMs to end, then kills the rest; all are reaped, so that their
// CPU time is the launcher's (and the console's, which reaps it).
void EndChildren(int ended, std::set<pid_t>& children) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndGraceMs);
  for (;;) {
    Reap(ended, children);
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    if (children.empty() || left <= 0) break;
    pollfd p{ended, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left));
  }
  for (pid_t pid : children) kill(pid, SIGKILL);
  for (pid_t pid : children) {
    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace

int RunLauncher(int control, int (*serve)()) {
  const pid_t self = getpid();
  const pid_t console = getppid();
  sigset_t childSignal;
  sigemptyset(&childSignal);
  sigaddset(&childSignal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &childSignal, nullptr);
  const int ended = signalfd(-1, &childSignal, SFD_CLOEXEC | SFD_NONBLOCK);
  if (ended < 0) return 1;

  std::set<pid_t> children;  // forked and not yet reaped: their ids cannot be reused
  for (;;) {
    pollfd p[2] = {{control, POLLIN, 0}, {ended, POLLIN, 0}};
    const int ready = poll(p, 2, kParentCheckMs);
    if (ready < 0 && errno != EINTR) break;
    // A console that is gone while another process holds its end of the socket.
    if (getppid() != console) break;
    if (ready <= 0) continue;
    if (p[1].revents) Reap(ended, children);
    if (!p[0].revents) continue;
    // One byte with the connection's socket attached.
    char byte;
    int connection;
    if (smb::wire::ReceiveWithDescriptor(control, &byte, 1, connection) <= 0) break;
    if (connection < 0) {
      if (!Answer(control, -EBADF, -1)) break;
      continue;
    }
    const pid_t pid = fork();
    if (pid == 0) {
      close(control);
      close(ended);
      sigprocmask(SIG_UNBLOCK, &childSignal, nullptr);
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != self) _exit(1);
      if (dup2(connection, 0) < 0 || dup2(connection, 1) < 0) _exit(1);
      if (connection > 1) close(connection);
      _exit(serve());
    }
    std::int32_t answer = pid > 0 ? pid : -errno;
    close(connection);
    int pidfd = -1;
    if (pid > 0) {
      children.insert(pid);
      // Not yet reaped, so the id is still this child's.
      pidfd = pidfd_open(pid, 0);
      if (pidfd < 0) {
        answer = -errno;
        kill(pid, SIGKILL);
      }
    }
    const bool sent = Answer(control, answer, pidfd);
    if (pidfd >= 0) close(pidfd);
    if (!sent) break;
  }
  EndChildren(ended, children);
  return 0;
}

}  // namespace plat::agent
