#include "platform/smb_agent_client.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/agent_wire.h"
#include "platform/cp932.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"
#include "platform/settings_paths.h"

extern char** environ;

namespace plat::smb {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kTickMs = 50;          // how often a wait looks at the stop flag
constexpr int kGraceMs = 1500;       // SIGTERM to SIGKILL
constexpr int kServersPerThread = 4; // servers whose agents a thread keeps

std::atomic<int> g_running{0};

std::string AgentProgram() {
  Dl_info info{};
  std::string folder = ".";
  if (dladdr(reinterpret_cast<void*>(&AgentProgram), &info) && info.dli_fname) {
    char buf[PATH_MAX];
    if (realpath(info.dli_fname, buf)) {
      std::string path = buf;
      const std::size_t slash = path.rfind('/');
      if (slash != std::string::npos) folder = path.substr(0, slash);
    }
  }
  return folder + "/varnel-smb-agent";
}

// A HOME of the agents' own with an empty .smb/smb.conf, so that the machine's Samba
// configuration cannot change how they behave. A folder of this user's own, not a link.
std::string AgentHome() {
  static std::once_flag once;
  static std::string home;
  std::call_once(once, [] {
    const std::string base = TempDir() + "/varnel-smb-agent-" + std::to_string(getuid());
    mkdir(base.c_str(), 0700);
    struct stat st;
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return;
    chmod(base.c_str(), 0700);
    const std::string dotSmb = base + "/.smb";
    mkdir(dotSmb.c_str(), 0700);
    const std::string conf = dotSmb + "/smb.conf";
    const int fd = open(conf.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    close(fd);
    home = base;
  });
  return home;
}

int ReadIntSetting(const char* key, int def, int low, int high) {
  const int v = GetPrivateProfileInt("Network", key, def, "vidiv.ini");
  return std::clamp(v, low, high);
}

DWORD ResultCode(const std::string& result) {
  wire::Reader r(result);
  const DWORD code = r.U32();
  return r.ok() ? code : ERROR_INVALID_DATA;
}

bool Interrupted() {
  const std::atomic<int>* flag = fs::CurrentInterrupt();
  return flag && flag->load() != 0;
}

// The process-wide bound on agents beyond the first one per thread and server.
class ExtraBudget {
 public:
  bool TryTake() {
    int now = used_.load();
    const int limit = std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    while (now < limit) {
      if (used_.compare_exchange_weak(now, now + 1)) return true;
    }
    return false;
  }
  void Give() { used_.fetch_sub(1); }

 private:
  std::atomic<int> used_{0};
};
ExtraBudget g_budget;

struct Lane {
  std::unique_ptr<Agent> agent;
  bool extra = false;  // holds a token of the budget
  ~Lane() {
    agent.reset();
    if (extra) g_budget.Give();
  }
  Lane() = default;
  Lane(Lane&& o) noexcept : agent(std::move(o.agent)), extra(o.extra) { o.extra = false; }
  Lane& operator=(Lane&& o) noexcept {
    if (this != &o) {
      agent.reset();
      if (extra) g_budget.Give();
      agent = std::move(o.agent);
      extra = o.extra;
      o.extra = false;
    }
    return *this;
  }
};

struct ServerAgents {
  std::string key;
  std::list<Lane> lanes;  // stable addresses: CopyQueue holds agents while they work
};

// This thread's agents, most recently used server first.
struct ThreadAgents {
  std::list<ServerAgents> servers;
  ServerAgents& For(const std::string& key) {
    for (auto it = servers.begin(); it != servers.end(); ++it) {
      if (it->key != key) continue;
      servers.splice(servers.begin(), servers, it);
      return servers.front();
    }
    // Servers no request of this thread waits on make room.
    if (servers.size() >= kServersPerThread) {
      for (auto it = std::prev(servers.end());; --it) {
        bool busy = false;
        for (const Lane& l : it->lanes) busy = busy || (l.agent && l.agent->busy);
        if (!busy) {
          servers.erase(it);
          break;
        }
        if (it == servers.begin()) break;
      }
    }
    servers.push_front(ServerAgents{key, {}});
    return servers.front();
  }
};
thread_local ThreadAgents t_agents;

void Prune(ServerAgents& sa, const Credentials& want) {
  for (auto it = sa.lanes.begin(); it != sa.lanes.end();) {
    bool stale = !it->agent || it->agent->dead() || (!it->agent->busy && !(it->agent->credentials() == want));
    if (!stale && !it->agent->busy) {
      // An idle agent that ended meanwhile (killed, crashed) is not handed out again.
      std::string ignored;
      stale = it->agent->Receive(ignored) == Agent::Got::Lost;
    }
    it = stale ? sa.lanes.erase(it) : std::next(it);
  }
}

}  // namespace

AgentSettings CurrentAgentSettings() {
  AgentSettings s;
  s.connectMs = ReadIntSetting("ConnectTimeout", s.connectMs / 1000, 1, 3600) * 1000;
  s.dataMs = ReadIntSetting("DataTimeout", s.dataMs / 1000, 1, 24 * 3600) * 1000;
  s.perServer = ReadIntSetting("ConnectionsPerServer", s.perServer, 1, 32);
  return s;
}

Agent::Agent(pid_t pid, int fd, Credentials credentials)
    : pid_(pid), fd_(fd), credentials_(std::move(credentials)), lastActivity_(Clock::now()) {
  ++g_running;
}

Agent::~Agent() {
  if (busy) Stop(ERROR_CANCELLED);
  Reap(false);
}

void Agent::Reap(bool wait) {
  if (pid_ <= 0) return;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // An idle agent has nothing to finish: it is ended at once.
  if (!wait) ::kill(pid_, SIGKILL);
  int status;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  --g_running;
}

void Agent::Stop(DWORD why) {
  lost_ = why;
  busy = false;
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto until = Clock::now() + std::chrono::milliseconds(kGraceMs);
  int status;
  for (;;) {
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno != EINTR)) break;
    if (Clock::now() >= until) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(2000);
  }
  pid_ = -1;
  --g_running;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

std::unique_ptr<Agent> Agent::Start(const SharePath& share, const Credentials& credentials, DWORD& result) {
  const AgentSettings settings = CurrentAgentSettings();
  auto serverUtf8 = cp932::ToUtf8(share.server);
  if (!serverUtf8) {
    result = ERROR_INVALID_NAME;
    return nullptr;
  }
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    result = ErrorFromErrno(errno);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
  posix_spawn_file_actions_adddup2(&actions, sv[1], 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string program = AgentProgram();
  const std::string parent = std::to_string(getpid());
  const std::string home = "HOME=" + AgentHome();
  // The server's name shows which agent serves whom; credentials travel over the socket only.
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()),
                  const_cast<char*>(serverUtf8->c_str()), nullptr};
  char* envp[] = {const_cast<char*>(home.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                  const_cast<char*>("LC_ALL=C.UTF-8"), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  ::close(sv[1]);
  if (rc != 0) {
    ::close(sv[0]);
    result = rc == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(rc);
    return nullptr;
  }
  std::unique_ptr<Agent> agent(new Agent(pid, sv[0], credentials));

  std::string shareText = "\\\\" + share.server + "\\" + share.share;
  wire::Writer hello;
  hello.U8(static_cast<std::uint8_t>(wire::Op::Hello))
      .Str(*serverUtf8)
      .Str(credentials.workgroup)
      .Str(credentials.user)
      .Str(credentials.password)
      .U32(static_cast<std::uint32_t>(settings.dataMs));
  wire::Writer connect;
  connect.U8(static_cast<std::uint8_t>(wire::Op::Connect)).Str(shareText);
  std::string reply;
  if (!agent->Send(hello.Frame() + connect.Frame()) ||
      !agent->WaitResult(reply, settings.connectMs, ERROR_BAD_NETPATH)) {
    result = agent->dead() ? agent->lostReason() : GetLastError();
    if (result == ERROR_UNEXP_NET_ERR || result == ERROR_NETNAME_DELETED) result = ERROR_BAD_NETPATH;
    return nullptr;
  }
  result = ResultCode(reply);
  if (result != ERROR_SUCCESS) return nullptr;
  return agent;
}

bool Agent::Send(const std::string& frame) {
  if (fd_ < 0) return Fail(lost_ ? lost_ : ERROR_UNEXP_NET_ERR);
  lastActivity_ = Clock::now();
  deadlineMs_ = CurrentAgentSettings().dataMs + 5000;
  if (!wire::WriteAll(fd_, frame)) {
    Stop(ERROR_UNEXP_NET_ERR);
    return Fail(ERROR_UNEXP_NET_ERR);
  }
  return true;
}

Agent::Got Agent::Receive(std::string& result) {
  if (fd_ < 0) return Got::Lost;
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      in_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // The agent ended (it crashed, or a hostile server brought it down).
    Stop(ERROR_UNEXP_NET_ERR);
    return Got::Lost;
  }
  // Whole frames: progress keeps the request alive, a result ends it.
  for (;;) {
    if (in_.size() < 4) return Got::Nothing;
    const auto* h = reinterpret_cast<const unsigned char*>(in_.data());
    const std::uint32_t len = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<std::uint32_t>(h[3]) << 24);
    if (len > wire::kMaxFrame || len == 0) {
      Stop(ERROR_INVALID_DATA);
      return Got::Lost;
    }
    if (in_.size() < 4 + static_cast<std::size_t>(len)) return Got::Nothing;
    const auto kind = static_cast<wire::Reply>(in_[4]);
    std::string payload = in_.substr(5, len - 1);
    in_.erase(0, 4 + static_cast<std::size_t>(len));
    lastActivity_ = Clock::now();
    if (kind == wire::Reply::Result) {
      result = std::move(payload);
      return Got::Result;
    }
  }
}

bool Agent::Overdue(Clock::time_point now) const {
  return now - lastActivity_ > std::chrono::milliseconds(deadlineMs_);
}

bool Agent::WaitResult(std::string& result, int deadlineMs, DWORD overdueReason) {
  deadlineMs_ = deadlineMs;
  lastActivity_ = Clock::now();
  for (;;) {
    switch (Receive(result)) {
      case Got::Result: return true;
      case Got::Lost: return Fail(lost_);
      case Got::Nothing: break;
    }
    if (Interrupted()) {
      Stop(ERROR_CANCELLED);
      return Fail(ERROR_CANCELLED);
    }
    if (Overdue(Clock::now())) {
      Stop(overdueReason);
      return Fail(overdueReason);
    }
    struct pollfd p{fd_, POLLIN, 0};
    ::poll(&p, 1, kTickMs);
  }
}

bool Agent::Call(const std::string& frame, std::string& result) {
  if (!Send(frame)) return false;
  return WaitResult(result, CurrentAgentSettings().dataMs + 5000, ERROR_NETNAME_DELETED);
}

Agent* AcquireAgent(const std::string& path, bool extra) {
  SharePath share;
  if (!ParseSharePath(path, share)) return nullptr;
  auto serverUtf8 = cp932::ToUtf8(share.server);
  if (!serverUtf8) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  Credentials want;
  CredentialsFor(*serverUtf8, want);
  ServerAgents& sa = t_agents.For(ServerKey(*serverUtf8));
  Prune(sa, want);
  for (Lane& l : sa.lanes) {
    if (!l.agent->busy) return l.agent.get();
  }
  Lane lane;
  if (extra && !sa.lanes.empty()) {
    if (!g_budget.TryTake()) {
      SetLastError(ERROR_BUSY);
      return nullptr;
    }
    lane.extra = true;
  }
  DWORD result = ERROR_SUCCESS;
  lane.agent = Agent::Start(share, want, result);
  if (!lane.agent) {
    SetLastError(result);
    return nullptr;
  }
  sa.lanes.push_back(std::move(lane));
  return sa.lanes.back().agent.get();
}

DWORD CheckWithAgent(const SharePath& share, const Credentials& credentials) {
  DWORD result = ERROR_SUCCESS;
  auto agent = Agent::Start(share, credentials, result);
  if (!agent) return result;
  auto serverUtf8 = cp932::ToUtf8(share.server);
  ServerAgents& sa = t_agents.For(ServerKey(serverUtf8.value_or(share.server)));
  Prune(sa, credentials);
  Lane lane;
  lane.agent = std::move(agent);
  sa.lanes.push_front(std::move(lane));
  return ERROR_SUCCESS;
}

void CloseAgentsOf(const std::string& serverUtf8) {
  const std::string key = ServerKey(serverUtf8);
  t_agents.servers.remove_if([&](const ServerAgents& sa) { return sa.key == key; });
}

int RunningAgents() { return g_running.load(); }

}  // namespace plat::smb

namespace plat::fs {
namespace {
thread_local const std::atomic<int>* t_interrupt = nullptr;
}

InterruptScope::InterruptScope(const std::atomic<int>* flag) : outer_(t_interrupt) { t_interrupt = flag; }
InterruptScope::~InterruptScope() { t_interrupt = outer_; }
const std::atomic<int>* CurrentInterrupt() { return t_interrupt; }

}  // namespace plat::fs
