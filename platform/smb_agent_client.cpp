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
#include <map>
#include <mutex>
#include <optional>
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
constexpr int kGraceMs = 1500;       // SIGTERM to SIGKILL; end of input to SIGKILL
constexpr int kExitWaitMs = 10000;   // a killed agent is gone by then (the launcher reaps it)
constexpr int kLauncherMs = 10000;   // the launcher answers a request within this
constexpr int kLauncherEndMs = 2000;  // the launcher ends within this once its input has ended
// A request's deadline is the agent's own timeout (DataTimeout) and this, for the agent to tell
// its failure first.
constexpr int kDeadlineSlackMs = 5000;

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
    // The launcher and its agents take signals whatever this thread blocks (the console's
    // launcher holds the stop signals blocked while the library loads): a stop ends an agent.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp);
    posix_spawnattr_destroy(&attributes);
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

int AgentsOfServer(const std::string& key) {
  std::lock_guard<std::mutex> lock(g_liveMutex);
  int n = 0;
  for (const auto& [pid, server] : g_live) n += ServerKey(server) == key ? 1 : 0;
  return n;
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

Agent::~Agent() { End(); }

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
  if (fd_ < 0) return;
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
  if (pidfd_ < 0) return;
  // Its socket ended: the agent died (a crash, a hostile server, a kill from outside).
  if (WaitExit(kGraceMs)) {
    Forget(Ending::Died);
    return;
  }
  Stop(why);
}

std::unique_ptr<Agent> Agent::Begin(const SharePath& share, const Credentials& credentials, DWORD& result,
                                    wire::Logon logon) {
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
  agent->requestMs_ = settings.dataMs + kDeadlineSlackMs;

  wire::Writer hello;
  hello.U8(static_cast<std::uint8_t>(wire::Op::Hello))
      .Str(*serverUtf8)
      .Str(credentials.workgroup)
      .Str(credentials.user)
      .Str(credentials.password)
      .U32(static_cast<std::uint32_t>(settings.dataMs));
  if (!agent->Send(hello.Frame() + ConnectFrame(share, logon))) {
    result = LogonFailure(*agent);
    return nullptr;
  }
  agent->deadlineMs_ = settings.connectMs;
  result = ERROR_SUCCESS;
  return agent;
}

std::string Agent::ConnectFrame(const SharePath& share, wire::Logon logon) {
  wire::Writer connect;
  connect.U8(static_cast<std::uint8_t>(wire::Op::Connect))
      .Str("\\\\" + share.server + "\\" + share.share)
      .U8(static_cast<std::uint8_t>(logon));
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
                                    wire::Logon logon) {
  std::unique_ptr<Agent> agent = Begin(share, credentials, result, logon);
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
    // What comes once the agent's own timeout has passed with nothing told (the bytes it still
    // had written, then its clean-up on the silent server) keeps the request's deadline: a
    // server that stops answering costs one DataTimeout, not a second one for the clean-up.
    const auto now = Clock::now();
    if (now - lastActivity_ < std::chrono::milliseconds(requestMs_ - kDeadlineSlackMs)) lastActivity_ = now;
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

namespace {
// Agents started by the process's launcher.
class LaunchedAgents final : public AgentFactory<Agent> {
 public:
  std::unique_ptr<Agent> Start(const SharePath& share, const Credentials& credentials, DWORD& result,
                               wire::Logon logon) override {
    return Agent::Start(share, credentials, result, logon);
  }
  std::unique_ptr<Agent> Begin(const SharePath& share, const Credentials& credentials, DWORD& result,
                               wire::Logon logon) override {
    return Agent::Begin(share, credentials, result, logon);
  }
  int AliveFor(const std::string& serverKey) override { return AgentsOfServer(serverKey); }
  int PerServer() override { return CurrentAgentSettings().perServer; }
};

std::shared_ptr<AgentFactory<Agent>> Launched() {
  static const auto factory = std::make_shared<LaunchedAgents>();
  return factory;
}

int WholeBudget() { return std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency())); }

// The pool of what runs outside a transfer run (a check from a wizard, a test's own calls): it
// keeps nothing between rows. Never destroyed: a thread may still use it while the process exits
// (each thread's lanes end at that thread's exit; the rest end with the launcher).
AgentPool<Agent>& ProcessPool() {
  static const auto* pool = new std::shared_ptr<AgentPool<Agent>>(std::make_shared<AgentPool<Agent>>(Launched(), WholeBudget()));
  return **pool;
}
thread_local AgentPool<Agent>* t_pool = nullptr;  // the run this thread works for
AgentPool<Agent>& Pool() { return t_pool ? *t_pool : ProcessPool(); }

// path's share, its server's key and the credentials of this thread's connection to that server
// (anonymous without one); false with the last error set for a path that names no server.
bool TargetOf(const std::string& path, AgentTarget& t) {
  if (!ParseSharePath(path, t.share)) return false;
  const auto serverUtf8 = cp932::ToUtf8(t.share.server);
  if (!serverUtf8) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  t.serverKey = ServerKey(*serverUtf8);
  CredentialsFor(*serverUtf8, t.credentials);
  return true;
}
}  // namespace

Agent* AcquireAgent(const std::string& path, Need need) {
  // A stop (past its grace) or a deadline ends a share call before it asks for an agent.
  if (fs::Interrupted()) {
    SetLastError(ERROR_CANCELLED);
    return nullptr;
  }
  AgentTarget t;
  return TargetOf(path, t) ? Pool().Acquire(t, need) : nullptr;
}

Agent* BeginExtraAgent(const std::string& path, std::chrono::milliseconds waited) {
  AgentTarget t;
  return TargetOf(path, t) ? Pool().BeginFurther(t, waited) : nullptr;
}

Agent::Got PollLogon(Agent*& agent) { return Pool().PollLogon(agent); }

void DropAgent(Agent* agent) { Pool().Drop(agent); }

void HoldAgent(Agent* agent, Lease lease) { Pool().Hold(agent, lease); }

void FreeAgent(Agent* agent) { Pool().Free(agent); }

DWORD CheckWithAgent(const SharePath& share, const Credentials& credentials) {
  const auto serverUtf8 = cp932::ToUtf8(share.server);
  return Pool().Check(AgentTarget{share, ServerKey(serverUtf8.value_or(share.server)), credentials});
}

void BeginAheadLogon(const SharePath& share, const Credentials& credentials) {
  const auto serverUtf8 = cp932::ToUtf8(share.server);
  if (!serverUtf8) return;
  Pool().BeginAhead(AgentTarget{share, ServerKey(*serverUtf8), credentials});
}

void CloseAgentsOf(const std::string& serverUtf8, const std::string& shareKey) {
  Pool().Close(ServerKey(serverUtf8), shareKey);
}

std::shared_ptr<RunAgents> BeginRunAgents(std::vector<RunAgents::Row> rows, int threads) {
  return std::make_shared<RunAgents>(Launched(), WholeBudget(), std::move(rows), threads);
}

RunAgentsScope::RunAgentsScope(std::shared_ptr<RunAgents> run) : run_(std::move(run)), outer_(t_pool) {
  if (run_) t_pool = run_.get();
}

RunAgentsScope::~RunAgentsScope() {
  if (run_) run_->ThreadEnded();
  t_pool = outer_;
}

bool WantedByALaterRow(const Agent& agent) { return Pool().WantedByALaterRow(agent); }
int KeptConnections() { return Pool().Kept(); }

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
