#include "platform/smb_agent_client.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
// glibc 2.36 declares the pidfd calls without C linkage.
extern "C" {
#include <sys/pidfd.h>
}
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/agent_budget.h"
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
constexpr int kGraceMs = 1500;       // SIGTERM to SIGKILL; end of input to SIGKILL
constexpr int kExitWaitMs = 10000;   // a killed agent is gone by then (the launcher reaps it)
constexpr int kLauncherMs = 10000;   // the launcher answers a request within this
constexpr int kLauncherEndMs = 2000;  // the launcher ends within this once its input has ended
constexpr int kServersPerThread = 4; // servers whose agents a thread keeps

std::atomic<int> g_running{0}, g_peak{0};
std::atomic<long long> g_started{0}, g_ended{0}, g_killed{0}, g_died{0};

// The running agents by process id, with their server (for tests and benchmarks).
std::mutex g_liveMutex;
std::map<pid_t, std::string> g_live;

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

// A HOME of the agents' own with a .smb/smb.conf of theirs, so that the machine's Samba
// configuration cannot change how they behave. A folder of this user's own, not a link. The
// configuration only turns Kerberos off from the start (the agents log on without it), so that
// no connection looks for Kerberos settings and credential caches.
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
    const int fd = open(conf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    static constexpr char kConf[] = "[global]\n\tclient use kerberos = off\n";
    const bool written = ::write(fd, kConf, sizeof kConf - 1) == static_cast<ssize_t>(sizeof kConf - 1);
    close(fd);
    if (written) home = base;
  });
  return home;
}

// The agents' launcher (platform/smb_agent/launcher.h), a child of this process started with
// the first agent and left running; requests go one at a time. It ends when this process
// closes its control socket or ends.
class Launcher {
 public:
  // A new agent that serves connection (the agent's end of its socket pair).
  DWORD Fork(int connection, pid_t& pid, int& pidfd) {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    DWORD result = ERROR_UNEXP_NET_ERR;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (control_ < 0) {
        result = Start();
        if (result != ERROR_SUCCESS) return result;
      }
      std::int32_t answer = 0;
      if (Ask(connection, answer, pidfd)) {
        if (answer > 0 && pidfd >= 0) {
          pid = answer;
          return ERROR_SUCCESS;
        }
        if (pidfd >= 0) ::close(pidfd);
        pidfd = -1;
        return answer < 0 ? ErrorFromErrno(-answer) : ERROR_UNEXP_NET_ERR;
      }
      // The launcher is gone (or hangs): a fresh one.
      Forget();
    }
    return result;
  }

  // Started now, before the first agent is asked for.
  void Prestart() {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    if (control_ < 0) Start();
  }

  pid_t Pid() {
    std::lock_guard<std::mutex> lock(m_);
    return owner_ == getpid() ? pid_ : -1;
  }

  // At the process's end: the launcher sees its input end, ends its agents and is reaped.
  ~Launcher() {
    if (owner_ != getpid() || pid_ <= 0) return;
    ::close(control_);
    int status;
    for (int waited = 0; waited < kLauncherEndMs; waited += 10) {
      if (::waitpid(pid_, &status, WNOHANG) != 0) return;
      ::usleep(10 * 1000);
    }
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }

 private:
  // A forked copy of the process must not use its parent's launcher.
  void TakeOver() {
    if (owner_ == getpid()) return;
    if (control_ >= 0) ::close(control_);
    control_ = -1;
    pid_ = -1;
    owner_ = getpid();
  }

  DWORD Start() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) return ErrorFromErrno(errno);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sv[1], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const std::string program = AgentProgram();
    const std::string parent = std::to_string(getpid());
    const std::string home = "HOME=" + AgentHome();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(parent.c_str()), nullptr};
    // The heap of an agent asks for huge pages: a large copy's buffers and the client's replies of
    // up to 8 MiB are touched first at a fraction of the cost of small pages.
    char* envp[] = {const_cast<char*>(home.c_str()), const_cast<char*>("PATH=/usr/bin:/bin"),
                    const_cast<char*>("LC_ALL=C.UTF-8"), const_cast<char*>("GLIBC_TUNABLES=glibc.malloc.hugetlb=1"),
                    nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    ::close(sv[1]);
    if (rc != 0) {
      ::close(sv[0]);
      return rc == ENOENT ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(rc);
    }
    control_ = sv[0];
    pid_ = pid;
    return ERROR_SUCCESS;
  }

  // Sends connection and reads the answer: the agent's id (negative errno) and its pidfd.
  bool Ask(int connection, std::int32_t& answer, int& pidfd) {
    pidfd = -1;
    const char byte = 0;
    if (!wire::SendWithDescriptor(control_, &byte, 1, connection)) return false;
    struct pollfd p{control_, POLLIN, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, kLauncherMs);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) return false;
    if (wire::ReceiveWithDescriptor(control_, &answer, sizeof answer, pidfd) == static_cast<long>(sizeof answer)) {
      return true;
    }
    if (pidfd >= 0) ::close(pidfd);
    pidfd = -1;
    return false;
  }

  // Ends and reaps a launcher that failed; its agents end with it.
  void Forget() {
    if (control_ >= 0) ::close(control_);
    control_ = -1;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status;
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    }
    pid_ = -1;
  }

  std::mutex m_;
  pid_t owner_ = -1;
  pid_t pid_ = -1;
  int control_ = -1;
};
Launcher g_launcher;

int ReadIntSetting(const char* key, int def, int low, int high) {
  const int v = GetPrivateProfileInt("Network", key, def, "vidiv.ini");
  return std::clamp(v, low, high);
}

DWORD ResultCode(const std::string& result) {
  wire::Reader r(result);
  const DWORD code = r.U32();
  return r.ok() ? code : ERROR_INVALID_DATA;
}

// The first agents of each thread and server alive now, and the holder of this thread's busy
// agents.
std::atomic<int> g_firstAgents{0};
thread_local BusyAgents* t_busyAgents = nullptr;

ExtraBudget g_budget(std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency())),
                     [] { return g_firstAgents.load(); });
KeptAgents<Agent> g_kept(g_budget);

// A server whose quickest listing or folder made took this long is distant (several milliseconds
// each way: those take two round trips or more); one on this machine or the next answers within a
// few milliseconds even when the machine is loaded.
constexpr std::int64_t kDistantAnswerUs = 15000;
// What a logon to a server that answers at once takes (a fork, the negotiation, the session's
// set-up and the share's connection) until one of its agents' was timed.
constexpr std::chrono::microseconds kNearLogon{20000};

int AgentsOfServer(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  int n = 0;
  for (const auto& [pid, server] : g_live) n += ServerKey(server) == key ? 1 : 0;
  return n;
}

// One agent of a thread for a server: its first, or a further one holding a token of the budget.
struct Lane {
  enum class Kind { kNone, kFirst, kExtra };
  std::unique_ptr<Agent> agent;
  Kind kind = Kind::kNone;
  bool distant = false;  // its token came from the distant servers' whole budget
  explicit Lane(bool extra, bool forDistant = false) : kind(extra ? Kind::kExtra : Kind::kFirst), distant(forDistant) {
    if (kind == Kind::kFirst) ++g_firstAgents;
  }
  ~Lane() { Release(); }
  Lane(Lane&& o) noexcept : agent(std::move(o.agent)), kind(o.kind), distant(o.distant) { o.kind = Kind::kNone; }
  Lane& operator=(Lane&& o) noexcept {
    if (this != &o) {
      Release();
      agent = std::move(o.agent);
      kind = o.kind;
      distant = o.distant;
      o.kind = Kind::kNone;
    }
    return *this;
  }
  bool extra() const { return kind == Kind::kExtra; }

 private:
  void Release() {
    agent.reset();
    if (kind == Kind::kExtra) g_budget.Give();
    if (kind == Kind::kFirst) --g_firstAgents;
    kind = Kind::kNone;
  }
};

struct ServerAgents {
  std::string key;
  std::list<Lane> lanes;  // stable addresses: CopyQueue holds agents while they work
  explicit ServerAgents(std::string k) : key(std::move(k)) {}
  ServerAgents(ServerAgents&&) = default;
  ServerAgents& operator=(ServerAgents&&) = default;
  // The idle agents all see their input end before the first is waited for: they log off at
  // once, not one after another (a distant server's logoff takes its round trips).
  ~ServerAgents() {
    for (Lane& l : lanes)
      if (l.agent) l.agent->EndInput();
  }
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
    servers.emplace_front(key);
    return servers.front();
  }
};
thread_local ThreadAgents t_agents;

// An idle agent whose process has not ended (killed, crashed) meanwhile.
bool Standing(Agent& agent) {
  if (agent.dead()) return false;
  if (agent.busy) return true;
  std::string unasked;
  return agent.Receive(unasked) == Agent::Got::Nothing;
}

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

namespace {
// What identifies one version of the settings file: a save replaces it (another inode) or at
// least changes its size or write time.
struct SettingsStamp {
  std::string path;
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t writeNs = 0;
  bool operator==(const SettingsStamp&) const = default;
};

SettingsStamp StampOf(const std::string& path) {
  SettingsStamp stamp;
  stamp.path = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return stamp;
  stamp.exists = true;
  stamp.device = st.st_dev;
  stamp.inode = st.st_ino;
  stamp.size = st.st_size;
  stamp.writeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return stamp;
}

AgentSettings ReadAgentSettings() {
  AgentSettings s;
  s.connectMs = ReadIntSetting("ConnectTimeout", s.connectMs / 1000, 1, 3600) * 1000;
  s.dataMs = ReadIntSetting("DataTimeout", s.dataMs / 1000, 1, 24 * 3600) * 1000;
  s.perServer = ReadIntSetting("ConnectionsPerServer", s.perServer, 1, 32);
  return s;
}

std::mutex g_settingsMutex;
std::optional<SettingsStamp> g_settingsStamp;  // of the file the settings below were read from
AgentSettings g_settings;
}  // namespace

AgentSettings CurrentAgentSettings() {
  // The file is read again only when it has changed since: a look at its stamp, no parse.
  const SettingsStamp stamp = StampOf(ResolveSettingsFile("vidiv.ini"));
  std::lock_guard<std::mutex> lock(g_settingsMutex);
  if (g_settingsStamp != stamp) {
    g_settings = ReadAgentSettings();
    g_settingsStamp = stamp;
  }
  return g_settings;
}

Agent::Agent(pid_t pid, int pidfd, int fd, std::string server, std::string shareKey, Credentials credentials)
    : pid_(pid),
      pidfd_(pidfd),
      fd_(fd),
      server_(std::move(server)),
      shareKey_(std::move(shareKey)),
      credentials_(std::move(credentials)),
      lastActivity_(Clock::now()) {
  const int running = ++g_running;
  for (int peak = g_peak.load(); running > peak && !g_peak.compare_exchange_weak(peak, running);) {
  }
  ++g_started;
  std::lock_guard<std::mutex> lock(g_liveMutex);
  g_live[pid_] = server_;
}

Agent::~Agent() {
  if (busy) Stop(ERROR_CANCELLED);
  End();
}

bool Agent::WaitExit(int ms) const {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    struct pollfd p{pidfd_, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    const int ready = ::poll(&p, 1, static_cast<int>(std::max<long long>(0, left)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

void Agent::Forget(Ending how) {
  ::close(pidfd_);
  pidfd_ = -1;
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  {
    std::lock_guard<std::mutex> lock(g_liveMutex);
    g_live.erase(pid_);
  }
  (how == Ending::AtEndOfInput ? g_ended : how == Ending::Killed ? g_killed : g_died)++;
  --g_running;
}

void Agent::EndInput() {
  if (busy || fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
}

void Agent::End() {
  if (pidfd_ < 0) return;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (WaitExit(kGraceMs)) {
    Forget(Ending::AtEndOfInput);
    return;
  }
  ::pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0);
  WaitExit(kExitWaitMs);
  Forget(Ending::Killed);
}

void Agent::Stop(DWORD why) {
  lost_ = why;
  busy = false;
  if (pidfd_ < 0) return;
  ::pidfd_send_signal(pidfd_, SIGTERM, nullptr, 0);
  if (!WaitExit(kGraceMs)) {
    ::pidfd_send_signal(pidfd_, SIGKILL, nullptr, 0);
    WaitExit(kExitWaitMs);
  }
  // What it told before it ended (the temporary file a copy made) is not lost with its socket.
  if (fd_ >= 0) {
    ReadAvailable();
    TakeFrames(nullptr);
  }
  Forget(Ending::Killed);
}

void Agent::Lose(DWORD why) {
  lost_ = why;
  busy = false;
  if (pidfd_ < 0) return;
  // Its socket ended: the agent died (a crash, a hostile server, a kill from outside).
  if (WaitExit(kGraceMs)) {
    Forget(Ending::Died);
    return;
  }
  Stop(why);
}

std::unique_ptr<Agent> Agent::Begin(const SharePath& share, const Credentials& credentials, DWORD& result,
                                    bool further) {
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
  pid_t pid = -1;
  int pidfd = -1;
  const DWORD forked = g_launcher.Fork(sv[1], pid, pidfd);
  ::close(sv[1]);
  if (forked != ERROR_SUCCESS) {
    ::close(sv[0]);
    // As for an agent that dies before its logon.
    result = forked == ERROR_UNEXP_NET_ERR ? ERROR_BAD_NETPATH : forked;
    return nullptr;
  }
  // The credentials travel over the agent's own socket only.
  std::unique_ptr<Agent> agent(new Agent(pid, pidfd, sv[0], *serverUtf8, ShareKeyOf(share), credentials));
  // The agent's requests keep the settings of its start.
  agent->requestMs_ = settings.dataMs + 5000;

  wire::Writer hello;
  hello.U8(static_cast<std::uint8_t>(wire::Op::Hello))
      .Str(*serverUtf8)
      .Str(credentials.workgroup)
      .Str(credentials.user)
      .Str(credentials.password)
      .U32(static_cast<std::uint32_t>(settings.dataMs));
  if (!agent->Send(hello.Frame() + ConnectFrame(share, further))) {
    result = LogonFailure(*agent);
    return nullptr;
  }
  agent->deadlineMs_ = settings.connectMs;
  result = ERROR_SUCCESS;
  return agent;
}

std::string Agent::ConnectFrame(const SharePath& share, bool further) {
  wire::Writer connect;
  connect.U8(static_cast<std::uint8_t>(wire::Op::Connect))
      .Str("\\\\" + share.server + "\\" + share.share)
      .U8(further ? 1 : 0);
  return connect.Frame();
}

DWORD Agent::CheckAgain(const SharePath& share) {
  std::string reply;
  if (!Send(ConnectFrame(share)) || !WaitResult(reply, CurrentAgentSettings().connectMs, ERROR_TIMEOUT)) {
    return LogonFailure(*this);
  }
  return ResultCode(reply);
}

std::unique_ptr<Agent> Agent::Start(const SharePath& share, const Credentials& credentials, DWORD& result,
                                    bool further) {
  std::unique_ptr<Agent> agent = Begin(share, credentials, result, further);
  if (!agent) return nullptr;
  std::string reply;
  if (!agent->WaitResult(reply, agent->deadlineMs_, ERROR_TIMEOUT)) {
    result = LogonFailure(*agent);
    return nullptr;
  }
  result = ResultCode(reply);
  if (result != ERROR_SUCCESS) return nullptr;
  agent->LogonEnded();
  return agent;
}

DWORD Agent::LogonFailure(const Agent& agent) {
  const DWORD why = agent.dead() ? agent.lostReason() : GetLastError();
  return why == ERROR_UNEXP_NET_ERR || why == ERROR_NETNAME_DELETED ? ERROR_BAD_NETPATH : why;
}

bool Agent::Send(const std::string& frame) {
  if (fd_ < 0) return Fail(lost_ ? lost_ : ERROR_UNEXP_NET_ERR);
  lastActivity_ = Clock::now();
  deadlineMs_ = requestMs_;
  temporary_.clear();
  progress_ = 0;
  helpersWanted_ = 0;
  if (!wire::WriteAll(fd_, frame)) {
    Lose(ERROR_UNEXP_NET_ERR);
    return Fail(ERROR_UNEXP_NET_ERR);
  }
  return true;
}

Agent::Got Agent::Receive(std::string& result) {
  if (fd_ < 0) return Got::Lost;
  if (!ReadAvailable()) {
    // The agent ended (it crashed, or a hostile server brought it down); what it told before
    // (the temporary file a copy made) is kept.
    TakeFrames(nullptr);
    Lose(ERROR_UNEXP_NET_ERR);
    return Got::Lost;
  }
  switch (TakeFrames(&result)) {
    case Frames::Result: return Got::Result;
    case Frames::Bad:
      Stop(ERROR_INVALID_DATA);
      return Got::Lost;
    case Frames::Partial: return Got::Nothing;
  }
  return Got::Nothing;
}

bool Agent::ReadAvailable() {
  char buf[64 * 1024];
  for (;;) {
    const ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      in_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

Agent::Frames Agent::TakeFrames(std::string* result) {
  // Whole frames: progress keeps the request alive, a result ends it.
  for (;;) {
    if (in_.size() < 4) return Frames::Partial;
    const auto* h = reinterpret_cast<const unsigned char*>(in_.data());
    const std::uint32_t len = h[0] | (h[1] << 8) | (h[2] << 16) | (static_cast<std::uint32_t>(h[3]) << 24);
    if (len > wire::kMaxFrame || len == 0) return Frames::Bad;
    if (in_.size() < 4 + static_cast<std::size_t>(len)) return Frames::Partial;
    const auto kind = static_cast<wire::Reply>(in_[4]);
    std::string payload = in_.substr(5, len - 1);
    in_.erase(0, 4 + static_cast<std::size_t>(len));
    lastActivity_ = Clock::now();
    if (kind == wire::Reply::Result && result) {
      *result = std::move(payload);
      return Frames::Result;
    }
    if (kind == wire::Reply::Temporary) {
      wire::Reader r(payload);
      std::string path = r.Str();
      if (r.ok()) temporary_ = std::move(path);
    } else if (kind == wire::Reply::Progress) {
      wire::Reader r(payload);
      const std::uint64_t bytes = r.U64();
      if (r.ok()) progress_ = bytes;
    } else if (kind == wire::Reply::Helpers) {
      wire::Reader r(payload);
      const std::uint32_t wanted = r.U32();
      if (r.ok()) helpersWanted_ = wanted;
    }
  }
}

bool Agent::Lend(const Agent& helper) {
  if (fd_ < 0 || helper.fd_ < 0) return false;
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(wire::Op::Helper));
  const std::string frame = w.Frame();
  return wire::SendWithDescriptor(fd_, frame.data(), frame.size(), helper.fd_);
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
    if (fs::Interrupted()) {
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
  const auto asked = Clock::now();
  if (!Send(frame) || !WaitResult(result, requestMs_, ERROR_NETNAME_DELETED)) return false;
  // Only requests that always go to the server tell how far it is (the agent answers some, such
  // as a volume's, from what it keeps).
  const auto op = frame.size() > 4 ? static_cast<wire::Op>(frame[4]) : wire::Op::Hello;
  if (op == wire::Op::List || op == wire::Op::MakeDirectory) {
    const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count();
    if (quickestUs_ < 0 || us < quickestUs_) quickestUs_ = us;
  }
  return true;
}

BusyAgentsScope::BusyAgentsScope(BusyAgents* holder) : outer_(t_busyAgents) { t_busyAgents = holder; }
BusyAgentsScope::~BusyAgentsScope() { t_busyAgents = outer_; }

namespace {
// This thread's agents of path's server, pruned; false with the last error set for a path
// that names no server.
ServerAgents* AgentsFor(const std::string& path, SharePath& share, Credentials& want) {
  if (!ParseSharePath(path, share)) return nullptr;
  auto serverUtf8 = cp932::ToUtf8(share.server);
  if (!serverUtf8) {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  CredentialsFor(*serverUtf8, want);
  ServerAgents& sa = t_agents.For(ServerKey(*serverUtf8));
  Prune(sa, want);
  return &sa;
}

int ExtrasOf(const ServerAgents& sa) {
  int n = 0;
  for (const Lane& l : sa.lanes) n += l.extra() ? 1 : 0;
  return n;
}

// An idle agent of the lanes; an idle further one is ended instead while the budget is over
// its bound (more jobs run than when it started).
Agent* IdleAgent(ServerAgents& sa) {
  for (auto it = sa.lanes.begin(); it != sa.lanes.end();) {
    if (it->agent->busy) {
      ++it;
    } else if (it->extra() && g_budget.Over(it->distant)) {
      it = sa.lanes.erase(it);
    } else {
      return it->agent.get();
    }
  }
  return nullptr;
}

// A new agent kept in the lanes; waitForLogon false: it is busy while it logs on (PollLogon).
Agent* AddLane(ServerAgents& sa, const SharePath& share, const Credentials& want, bool extra, bool waitForLogon,
               bool distant = false) {
  Lane lane(extra, distant);
  DWORD result = ERROR_SUCCESS;
  // A share another agent of the lanes checked with these credentials is only logged on to.
  const std::string key = ShareKeyOf(share);
  const bool further = std::any_of(sa.lanes.begin(), sa.lanes.end(), [&](const Lane& l) {
    return l.agent && !l.agent->dead() && l.agent->LogonUs() >= 0 && l.agent->shareKey() == key &&
           l.agent->credentials() == want;
  });
  lane.agent = waitForLogon ? Agent::Start(share, want, result, further) : Agent::Begin(share, want, result, further);
  if (!lane.agent) {
    SetLastError(result);
    return nullptr;
  }
  lane.agent->busy = !waitForLogon;
  sa.lanes.push_back(std::move(lane));
  return sa.lanes.back().agent.get();
}
}  // namespace

Agent* AcquireAgent(const std::string& path, Need need) {
  SharePath share;
  Credentials want;
  for (;;) {
    ServerAgents* sa = AgentsFor(path, share, want);
    if (!sa) return nullptr;
    if (Agent* idle = IdleAgent(*sa)) return idle;
    if (sa->lanes.empty()) return AddLane(*sa, share, want, false, true);
    if (need == Need::kCopy) {
      SetLastError(ERROR_BUSY);
      return nullptr;
    }
    // Every agent of the server is busy with this thread's copies or logons: the request takes
    // the first to end.
    if (t_busyAgents && t_busyAgents->WaitForOne()) continue;
    // Nothing of this thread ends them (no holder): a further agent, within the budget if it can.
    return AddLane(*sa, share, want, g_kept.TakeToken(false), true);
  }
}

Agent* BeginExtraAgent(const std::string& path, std::chrono::milliseconds waited) {
  SharePath share;
  Credentials want;
  ServerAgents* sa = AgentsFor(path, share, want);
  if (!sa) return nullptr;
  // Many jobs on one server share its answers: no more agents than one job may have.
  // The server's quickest answer so far tells whether its rows wait on the network.
  std::int64_t quickest = -1;
  for (const Lane& l : sa->lanes) {
    const std::int64_t us = l.agent->QuickestAnswerUs();
    if (us >= 0 && (quickest < 0 || us < quickest)) quickest = us;
  }
  const bool distant = quickest >= kDistantAnswerUs;
  // What a logon there takes: the quickest of its agents' so far.
  std::int64_t logonUs = -1;
  for (const Lane& l : sa->lanes) {
    const std::int64_t us = l.agent->LogonUs();
    if (us >= 0 && (logonUs < 0 || us < logonUs)) logonUs = us;
  }
  const auto logon = logonUs >= 0 ? std::chrono::microseconds(logonUs) : kNearLogon;
  if (ExtrasOf(*sa) >= g_budget.FairShare(distant)) {
    SetLastError(ERROR_BUSY);
    return nullptr;
  }
  // An agent a row before kept for this share and these credentials needs no logon, and is one of
  // the server's agents already: it is idle at once (PollLogon tells it stands).
  if (std::unique_ptr<Agent> kept = g_kept.TakeFurther(ShareKeyOf(share), want, distant, Standing)) {
    Lane lane(true, distant);
    lane.agent = std::move(kept);
    sa->lanes.push_back(std::move(lane));
    return sa->lanes.back().agent.get();
  }
  if (AgentsOfServer(sa->key) >= CurrentAgentSettings().perServer || (!distant && waited < logon) ||
      !g_kept.TakeToken(distant)) {
    SetLastError(ERROR_BUSY);
    return nullptr;
  }
  return AddLane(*sa, share, want, true, false, distant);
}

Agent::Got PollLogon(Agent*& agent) {
  if (!agent->busy) return Agent::Got::Result;  // a kept agent: it stood already
  std::string reply;
  DWORD why = ERROR_SUCCESS;
  switch (agent->Receive(reply)) {
    case Agent::Got::Result:
      why = ResultCode(reply);
      if (why == ERROR_SUCCESS) {
        agent->busy = false;
        agent->LogonEnded();
        return Agent::Got::Result;
      }
      // The agent stands but its logon was refused: it ends at the end of its input.
      agent->busy = false;
      break;
    case Agent::Got::Lost:
      why = Agent::LogonFailure(*agent);
      break;
    case Agent::Got::Nothing:
      if (fs::Interrupted()) {
        agent->Stop(ERROR_CANCELLED);
        why = ERROR_CANCELLED;
      } else if (agent->Overdue(Clock::now())) {
        agent->Stop(ERROR_TIMEOUT);
        why = ERROR_TIMEOUT;
      } else {
        return Agent::Got::Nothing;
      }
      break;
  }
  DropAgent(agent);
  agent = nullptr;
  SetLastError(why);
  return Agent::Got::Lost;
}

void DropAgent(Agent* agent) {
  for (ServerAgents& sa : t_agents.servers) {
    for (auto it = sa.lanes.begin(); it != sa.lanes.end(); ++it) {
      if (it->agent.get() != agent) continue;
      sa.lanes.erase(it);
      return;
    }
  }
}

DWORD CheckWithAgent(const SharePath& share, const Credentials& credentials) {
  auto serverUtf8 = cp932::ToUtf8(share.server);
  ServerAgents& sa = t_agents.For(ServerKey(serverUtf8.value_or(share.server)));
  Prune(sa, credentials);
  // The checked agent takes the place of an idle first one; beside busy ones it is a further
  // agent, kept only within the budget. It counts from its start, as its logon takes a while.
  auto idle = std::find_if(sa.lanes.begin(), sa.lanes.end(), [](const Lane& l) { return !l.agent->busy && !l.extra(); });
  const bool beside = idle == sa.lanes.end() && !sa.lanes.empty();
  const bool extra = beside && g_kept.TakeToken(false);
  std::optional<Lane> lane;
  if (!beside || extra) lane.emplace(extra);
  DWORD result = ERROR_SUCCESS;
  std::unique_ptr<Agent> agent = g_kept.Take(ShareKeyOf(share), credentials, Standing);
  if (agent) {
    // A server that does not answer within the connect deadline, or a stop, is the answer; a
    // kept connection that no longer stands otherwise ends, and a fresh logon tells what the
    // share says now.
    const DWORD again = agent->CheckAgain(share);
    if (again == ERROR_TIMEOUT || again == ERROR_CANCELLED) return again;
    if (again != ERROR_SUCCESS) agent.reset();
  }
  if (!agent) agent = Agent::Start(share, credentials, result);
  if (!agent) return result;
  if (!lane) return ERROR_SUCCESS;
  if (idle != sa.lanes.end()) sa.lanes.erase(idle);
  lane->agent = std::move(agent);
  sa.lanes.push_front(std::move(*lane));
  return ERROR_SUCCESS;
}

void CloseAgentsOf(const std::string& serverUtf8, const std::string& shareKey) {
  const std::string key = ServerKey(serverUtf8);
  for (auto it = t_agents.servers.begin(); it != t_agents.servers.end();) {
    if (it->key != key) {
      ++it;
      continue;
    }
    // The idle agents that still stand are kept for a row still to come on the share with
    // their credentials: the first it takes checks the share again, the others are its further
    // agents.
    for (Lane& l : it->lanes) {
      if (shareKey.empty() || !l.agent || l.agent->busy || l.agent->shareKey() != shareKey || !Standing(*l.agent)) {
        continue;
      }
      if (!g_kept.Keep(l.agent)) break;
    }
    it = t_agents.servers.erase(it);
  }
}

std::string ShareKeyOf(const SharePath& share) {
  const auto server = cp932::ToUtf8(share.server);
  const auto name = cp932::ToUtf8(share.share);
  return ServerKey(server.value_or(share.server)) + "\\" + ServerKey(name.value_or(share.share));
}

int BeginKeepingConnections(const std::vector<RowShare>& rows, int threads) {
  std::vector<KeptAgents<Agent>::Row> kept;
  kept.reserve(rows.size());
  for (const RowShare& r : rows) kept.push_back({r.share.server.empty() ? std::string() : ShareKeyOf(r.share), r.credentials});
  return g_kept.BeginRun(std::move(kept), threads);
}
void RowStarted(int run, std::size_t index) { g_kept.RowTaken(run, index); }
bool WantedByALaterRow(const Agent& agent) { return g_kept.Wanted(agent.shareKey(), agent.credentials()); }
void EndKeepingConnections(int run) { g_kept.EndRun(run); }
int KeptConnections() { return g_kept.Count(); }

int RunningAgents() { return g_running.load(); }

AgentCounts CountAgents() {
  return AgentCounts{g_started.load(), g_ended.load(), g_killed.load(), g_died.load(), g_peak.load()};
}

void ResetAgentPeak() { g_peak = g_running.load(); }

std::vector<pid_t> AgentPidsOf(const std::string& serverUtf8) {
  const std::string key = ServerKey(serverUtf8);
  std::vector<pid_t> out;
  std::lock_guard<std::mutex> lock(g_liveMutex);
  for (const auto& [pid, server] : g_live) {
    if (ServerKey(server) == key) out.push_back(pid);
  }
  return out;
}

pid_t AgentLauncherPid() { return g_launcher.Pid(); }

void StartAgentLauncher() { g_launcher.Prestart(); }

}  // namespace plat::smb
