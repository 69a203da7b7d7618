#pragma once
// The console's side of the share agents (platform/smb_agent/): starting an agent, one request
// at a time on it with a deadline, and each thread's agents per server.
//
// An agent serves one server with the credentials of the thread's connection to that server (the
// connection table, platform/share_connections.h). Every thread keeps agents of its own for the
// servers it works on, and one thread at a time uses an agent: the thread that started it, or the
// thread that takes it kept from an ended job with the same credentials. A request past its deadline,
// or a stop (platform/file_system.h, InterruptScope), ends the agent at once; the next request
// starts a fresh one.
//
// Agents are children of the process's agent launcher (platform/smb_agent/launcher.h), started
// with the first agent: it has libsmbclient set up once and forks one agent per connection. The
// console holds a pidfd of each agent, so that a deadline or a stop signals exactly that agent.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/agent_pool.h"
#include "platform/share_path.h"
#include "platform/win_types.h"

namespace plat::smb {

// [Network] of vidiv.ini: ConnectTimeout and DataTimeout in seconds, ConnectionsPerServer.
struct AgentSettings {
  int connectMs = 10000;  // starting an agent and logging on
  int dataMs = 30000;     // a request that moves no byte for this long has hung
  // Agents of one job for its copies: six keep a distant server's tree (30 ms each way) at about
  // 0.6 of one smbclient's time, where four took 0.8.
  int perServer = 6;
};
// The settings as the file holds them now; read again only when the file has changed (an
// agent's start looks at the file's stamp; its requests use what it started with).
AgentSettings CurrentAgentSettings();

class Agent {
 public:
  // Starts an agent for share's server and logs on to share within the connect deadline.
  // nullptr with result set to the logon's code otherwise (a server that does not answer within
  // the deadline gives ERROR_TIMEOUT, a stop ERROR_CANCELLED).
  // logon: what it checks beside the logon (wire::Logon::kFurther: another agent of this thread
  // logged on to share with these credentials and checked it, so this one only logs on).
  static std::unique_ptr<Agent> Start(const SharePath& share, const Credentials& credentials, DWORD& result,
                                      wire::Logon logon = wire::Logon::kCheck);
  // The same without waiting: the agent is started and its logon asked for; the logon's reply
  // is the result of its first request (Receive), due within the connect deadline (Overdue).
  static std::unique_ptr<Agent> Begin(const SharePath& share, const Credentials& credentials, DWORD& result,
                                      wire::Logon logon = wire::Logon::kCheck);
  ~Agent();
  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // One request and its result (the reply after its kind byte: the Windows code first). False
  // with the last error set when the agent had to be ended (deadline, stop) or died.
  bool Call(const std::string& frame, std::string& result);

  // The same in two steps, for several agents at once (CopyQueue).
  bool Send(const std::string& frame);
  enum class Got { Nothing, Result, Lost };
  // Reads what has arrived without waiting.
  Got Receive(std::string& result);
  // True when the request in flight has moved nothing for longer than its deadline.
  bool Overdue(std::chrono::steady_clock::time_point now) const;
  // Ends the agent: SIGTERM, which it holds off while a destination is being replaced, then
  // SIGKILL after a short grace. why becomes the failure of the request in flight.
  void Stop(DWORD why);
  // An idle agent's connection ends: it logs off and ends by itself; the destructor waits for it.
  void EndInput();
  // Checks share again on the agent's connection (a kept connection taken for another use of
  // it), within the connect deadline: the logon's codes, or why the agent had to be ended.
  DWORD CheckAgain(const SharePath& share);

  int fd() const { return fd_; }
  pid_t pid() const { return pid_; }
  bool dead() const { return fd_ < 0; }
  DWORD lostReason() const { return lost_; }
  const Credentials& credentials() const { return credentials_; }
  // The server and share it logged on to (ShareKeyOf).
  const std::string& shareKey() const { return shareKey_; }
  // The temporary file the request in flight (a copy) made, as the agent told it; empty before.
  const std::string& temporary() const { return temporary_; }
  // The bytes the request in flight told it moved so far.
  std::uint64_t progress() const { return progress_; }
  // How many more agents the copy in flight could move ranges of its large file over; 0 until
  // it asks.
  std::uint32_t helpersWanted() const { return helpersWanted_; }
  // Lends helper (an idle agent of the same server and credentials, held as lent by the caller)
  // to the copy in flight: its socket goes to this agent, which hands it ranges of the file.
  // After the copy's success the helper is idle again; after a failure its state is unknown
  // (the caller stops it).
  bool Lend(const Agent& helper);
  // The quickest of its listings and folders made (Call) from asking to answer, in microseconds;
  // -1 before any.
  std::int64_t QuickestAnswerUs() const { return quickestUs_; }
  // How long its logon took, from its start to the answer, in microseconds; -1 before it stood.
  std::int64_t LogonUs() const { return logonUs_; }
  void LogonEnded() {
    logonUs_ = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun_).count();
  }
  // Why a logon that did not stand failed, as its caller is told.
  static DWORD LogonFailure(const Agent& agent);

 private:
  Agent(pid_t pid, int pidfd, int fd, std::string server, std::string shareKey, Credentials credentials);
  static std::string ConnectFrame(const SharePath& share, wire::Logon logon = wire::Logon::kCheck);
  // The connection ends: the agent ends at the end of its input, or is killed past a grace.
  void End();
  // The agent's socket ended under a request.
  void Lose(DWORD why);
  // Reads what has arrived without waiting; false when the agent's side has ended.
  bool ReadAvailable();
  // Takes the whole frames read (a Temporary one kept as temporary_); Result with the payload
  // of a result when result is given (the frames after it stay), Bad for a broken frame.
  enum class Frames { Partial, Result, Bad };
  Frames TakeFrames(std::string* result);
  bool WaitExit(int ms) const;
  enum class Ending { AtEndOfInput, Killed, Died };
  void Forget(Ending how);
  bool WaitResult(std::string& result, int deadlineMs, DWORD overdueReason);

  pid_t pid_;
  int pidfd_;
  int fd_;
  std::string server_;
  std::string shareKey_;
  Credentials credentials_;
  std::string in_;
  std::string temporary_;
  std::uint64_t progress_ = 0;
  std::uint32_t helpersWanted_ = 0;
  std::chrono::steady_clock::time_point lastActivity_;
  int deadlineMs_ = 0;
  int requestMs_ = AgentSettings{}.dataMs + 5000;  // a request's deadline, from the settings at start
  DWORD lost_ = ERROR_SUCCESS;
  std::int64_t quickestUs_ = -1;
  std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
  std::int64_t logonUs_ = -1;
};

// The policy over the agents (which one a thread gets, further ones, those kept between rows) is
// the agent pool's (platform/agent_pool.h). The calls below act for this thread in the pool of the
// run it works for (RunAgentsScope), or in the process's own outside a run.

// An idle agent of this thread for path's server, with the credentials the connection table
// holds for it (anonymous without a connection); the first is started when the thread has none.
// nullptr with the last error set when none can be had.
Agent* AcquireAgent(const std::string& path, Need need = Need::kRequest);
// Begins a further agent of this thread for path's server beside busy ones (AgentPool::BeginFurther).
Agent* BeginExtraAgent(const std::string& path, std::chrono::milliseconds waited = std::chrono::hours(24));
// Whether a begun agent's logon has ended (AgentPool::PollLogon).
Agent::Got PollLogon(Agent*& agent);
// Ends an agent of this thread (a logon no longer wanted).
void DropAgent(Agent* agent);
// A request of this thread's copies is in flight on its idle agent, or the agent is lent to a
// copy (AgentPool::Hold); it is idle again, or ends when its connection closed meanwhile, with
// FreeAgent.
void HoldAgent(Agent* agent, Lease lease = Lease::kHeld);
void FreeAgent(Agent* agent);
// Logs on to share with the given credentials and keeps the agent for this thread; an agent kept
// for this row is taken and checked again instead.
DWORD CheckWithAgent(const SharePath& share, const Credentials& credentials);
// Begins, on this thread, the logon and share check of the row it takes next with that row's
// credentials (AgentPool::BeginAhead); that row's CheckWithAgent takes it.
void BeginAheadLogon(const SharePath& share, const Credentials& credentials);
// Ends this thread's agents of a server (its connection is gone); idle ones logged on to share
// (ShareKeyOf) are kept for a row of the run still to come on it with their credentials.
void CloseAgentsOf(const std::string& serverUtf8, const std::string& shareKey = {});

// The agents of one run of rows (each row's share key, ShareKeyOf, and credentials; an empty key
// for a row that connects to nothing that can be kept), in the order they are to run, on
// `threads` threads: made at its start, ended with its last reference (the kept agents with it).
// A row's idle agents are kept for a row still to come on their share with the same credentials,
// whose first agent and further ones then need no logon of their own; the run's threads may go,
// while they have no row, to further agents of distant servers.
class RunAgents final : public AgentPool<Agent> {
 public:
  using AgentPool<Agent>::AgentPool;
};
std::shared_ptr<RunAgents> BeginRunAgents(std::vector<RunAgents::Row> rows, int threads);
// This thread works for run while it lives: its agents are the run's; its lanes end with it.
class RunAgentsScope {
 public:
  explicit RunAgentsScope(std::shared_ptr<RunAgents> run);
  ~RunAgentsScope();
  RunAgentsScope(const RunAgentsScope&) = delete;
  RunAgentsScope& operator=(const RunAgentsScope&) = delete;

 private:
  std::shared_ptr<RunAgents> run_;
  AgentPool<Agent>* outer_;
};
// Whether a row still to come of this thread's run would keep agent (its share, its credentials).
bool WantedByALaterRow(const Agent& agent);
// Agents kept now by this thread's run (for tests and benchmarks).
int KeptConnections();
// Number of agents the process runs now (for tests and benchmarks).
int RunningAgents();
// Agents started so far, those that ended at the end of their input, those that had to be
// killed (deadline, stop, or no end within a grace after their input ended), and those that
// died by themselves under a request.
// peak: the most agents alive at once.
struct AgentCounts {
  long long started = 0, ended = 0, killed = 0, died = 0;
  int peak = 0;
};
AgentCounts CountAgents();
// The peak starts again from the agents alive now.
void ResetAgentPeak();
// The process ids of the process's running agents for a server, and of the agents' launcher
// (-1 before the first agent); for tests and benchmarks.
std::vector<pid_t> AgentPidsOf(const std::string& serverUtf8);
pid_t AgentLauncherPid();
// Starts the agents' launcher now if it is not running, without waiting for it: its set-up
// (libsmbclient's loading and configuration) then goes on beside whatever the caller does before
// the first share connection.
void StartAgentLauncher();

// The credentials of this thread's connection to server (platform/share_connections.cpp); false
// without one.
bool CredentialsFor(const std::string& serverUtf8, Credentials& out);

}  // namespace plat::smb
