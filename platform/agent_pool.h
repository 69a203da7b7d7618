#pragma once
// One pool of share agents: it alone starts (through its factory), hands out, keeps, lends and
// ends them. A transfer run owns one for its rows (made at its start, ended at its end); what
// runs outside a run uses the process's own. Policy only, over any agent type: the product's
// smb::Agent started by its launcher, a fake in tests.
//
// Each thread has agents of its own per server (its lanes): the first, and further ones that
// hold a token of the pool's budget (agent_budget.h). A thread acts only with the credentials of
// its own connection to a server: an agent logged on with other credentials is never handed to
// it. The pool knows the run's rows in order: a row's idle agents are kept only for a row still
// to come on their share with the same credentials, which takes them as its first and further
// agents without a logon of its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/agent_budget.h"
#include "platform/agent_wire.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/share_path.h"

namespace plat::smb {

// Who holds this thread's busy agents (CopyQueue): WaitForOne waits until at least one of its
// requests or logons has ended; false when it had none in flight.
class BusyAgents {
 public:
  virtual bool WaitForOne() = 0;

 protected:
  ~BusyAgents() = default;
};
// Makes holder this thread's BusyAgents while it lives (nesting restores the outer one).
class BusyAgentsScope {
 public:
  explicit BusyAgentsScope(BusyAgents* holder);
  ~BusyAgentsScope();
  BusyAgentsScope(const BusyAgentsScope&) = delete;
  BusyAgentsScope& operator=(const BusyAgentsScope&) = delete;

 private:
  BusyAgents* outer_;
};
BusyAgents* ThisThreadsBusyAgents();

enum class Need {
  // A request of the thread: an idle agent; when every agent of the server is busy, the
  // thread's BusyAgents frees one (no further agent starts for it).
  kRequest,
  // A copy: an idle agent, or nullptr with ERROR_BUSY when every agent of the server is busy
  // (the caller waits for its own, or begins a further one).
  kCopy,
};

// What a thread asks an agent for: the share, its server's key (ServerKey) and the credentials of
// the thread's connection to that server.
struct AgentTarget {
  SharePath share;
  std::string serverKey;
  Credentials credentials;
};

// Starts agents for a pool.
template <class AgentT>
class AgentFactory {
 public:
  virtual ~AgentFactory() = default;
  // An agent logged on to share (nullptr with result set to why not), which checks it as logon
  // says (wire::Logon::kFurther: another agent of the thread logged on to it with these
  // credentials and checked it, so this one only logs on).
  virtual std::unique_ptr<AgentT> Start(const SharePath& share, const Credentials& credentials, DWORD& result,
                                        wire::Logon logon) = 0;
  // The same without waiting: busy while it logs on; its first result is the logon's.
  virtual std::unique_ptr<AgentT> Begin(const SharePath& share, const Credentials& credentials, DWORD& result,
                                        wire::Logon logon) = 0;
  // Agents of the process alive now for a server, whichever pool holds them.
  virtual int AliveFor(const std::string& serverKey) = 0;
  // How many agents of the process one server gets at most (ConnectionsPerServer).
  virtual int PerServer() = 0;
};

// A pool's lanes of threads that end without saying so are ended at their exit.
class ThreadLanesOwner {
 public:
  virtual void ThreadEnded() = 0;

 protected:
  ~ThreadLanesOwner() = default;
};
// Calls owner->ThreadEnded() at this thread's exit unless owner has ended before.
void EndLanesAtThreadExit(std::weak_ptr<ThreadLanesOwner> owner);

// Bounds of the pool's policy.
struct PoolRules {
  // A server whose quickest listing or folder made took this long is distant (several
  // milliseconds each way: those take two round trips or more); one on this machine or the next
  // answers within a few milliseconds even when the machine is loaded.
  static constexpr std::int64_t kDistantAnswerUs = 15000;
  // What a logon to a server that answers at once takes (a fork, the negotiation, the session's
  // set-up and the share's connection) until one of its agents' was timed.
  static constexpr std::chrono::microseconds kNearLogon{20000};
  static constexpr std::size_t kServersPerThread = 4;  // servers whose agents a thread keeps
};

// Whether a thread's agent is free is the pool's alone to say (its lease): idle; logging on (a
// begun agent); held by a request in flight (HoldAgent); lent to another agent's copy.
enum class Lease { kIdle, kLoggingOn, kHeld, kLent };

// AgentT has: dead(), lostReason(), credentials(), shareKey(), LogonUs(),
// QuickestAnswerUs(), LogonEnded(); Receive(std::string&) -> AgentT::Got {Nothing, Result, Lost};
// Overdue(now), Stop(why), EndInput() (it logs off and ends by itself; its destructor waits),
// CheckAgain(share) -> DWORD; static LogonFailure(agent) -> DWORD.
template <class AgentT>
class AgentPool : public ThreadLanesOwner, public std::enable_shared_from_this<AgentPool<AgentT>> {
 public:
  using Got = typename AgentT::Got;
  using Row = typename KeptAgents<AgentT>::Row;

  // whole: the budget beyond the first agents (twice the cores). rows: the run's rows in the
  // order they are to run, on `threads` threads (none: nothing is kept).
  AgentPool(std::shared_ptr<AgentFactory<AgentT>> factory, int whole, std::vector<Row> rows = {}, int threads = 0)
      : factory_(std::move(factory)),
        budget_(whole, [this] { return first_.load(); }, threads),
        kept_(budget_, std::move(rows)) {}
  // Its end ends every lane's agents, then the kept ones (members in reverse order).
  AgentPool(const AgentPool&) = delete;
  AgentPool& operator=(const AgentPool&) = delete;

  // An idle agent of this thread for the target's server with its credentials; the first is
  // started when the thread has none. nullptr with the last error set when none can be had.
  AgentT* Acquire(const AgentTarget& t, Need need = Need::kRequest) {
    for (;;) {
      ServerAgents& sa = Lanes(t.serverKey, t.credentials);
      if (AgentT* idle = IdleAgent(sa)) return idle;
      // Agents of a closed connection, still held, serve no one.
      if (std::all_of(sa.lanes.begin(), sa.lanes.end(), [](const Lane& l) { return l.closed; }))
        return AddLane(sa, t, false, true);
      if (need == Need::kCopy) {
        SetLastError(ERROR_BUSY);
        return nullptr;
      }
      // Every agent of the server is busy with this thread's copies or logons: the request takes
      // the first to end.
      if (BusyAgents* busy = ThisThreadsBusyAgents(); busy && busy->WaitForOne()) continue;
      // Nothing of this thread ends them (no holder): a further agent, within the budget if it can.
      return AddLane(sa, t, kept_.TakeToken(false), true);
    }
  }

  // Begins a further agent of this thread for the target's server beside busy ones, within the
  // budget; it is busy while it logs on (PollLogon), so that the caller goes on meanwhile. An
  // agent kept for this row is taken instead (idle at once). nullptr with ERROR_BUSY when none
  // may start now, or with the reason it could not start. A server that answers at once gets one
  // only once the caller's copies have waited for busy agents (waited) about as long as a logon
  // there takes: until then a busy agent frees up sooner than a new one logs on.
  AgentT* BeginFurther(const AgentTarget& t, std::chrono::milliseconds waited = std::chrono::hours(24)) {
    ServerAgents& sa = Lanes(t.serverKey, t.credentials);
    // The server's quickest answer so far tells whether its rows wait on the network.
    std::int64_t quickest = -1, logonUs = -1;
    for (const Lane& l : sa.lanes) {
      quickest = Least(quickest, l.agent->QuickestAnswerUs());
      logonUs = Least(logonUs, l.agent->LogonUs());
    }
    const bool distant = quickest >= PoolRules::kDistantAnswerUs;
    const auto logon = logonUs >= 0 ? std::chrono::microseconds(logonUs) : PoolRules::kNearLogon;
    // Many jobs on one server share its answers: no more agents than one job may have.
    if (ExtrasOf(sa) >= budget_.FairShare(distant)) {
      SetLastError(ERROR_BUSY);
      return nullptr;
    }
    if (std::unique_ptr<AgentT> kept = kept_.TakeFurther(ShareKeyOf(t.share), t.credentials, distant, Standing)) {
      Lane lane(*this, true, distant);
      lane.agent = std::move(kept);
      sa.lanes.push_back(std::move(lane));
      return sa.lanes.back().agent.get();
    }
    if (factory_->AliveFor(sa.key) >= factory_->PerServer() || (!distant && waited < logon) ||
        !kept_.TakeToken(distant)) {
      SetLastError(ERROR_BUSY);
      return nullptr;
    }
    return AddLane(sa, t, true, false, distant);
  }

  // Whether a begun agent's logon has ended: Nothing while it goes on; Result when the agent
  // stands (idle now; a kept one stood already); Lost when it failed, passed its deadline or a
  // stop came: the agent is then ended and set to null, with the last error saying why.
  Got PollLogon(AgentT*& agent) {
    Lane* lane = LaneOf(agent);
    if (!lane || lane->lease != Lease::kLoggingOn) return Got::Result;
    std::string reply;
    DWORD why = ERROR_SUCCESS;
    switch (agent->Receive(reply)) {
      case Got::Result: {
        wire::Reader r(reply);
        const DWORD code = r.U32();
        why = r.ok() ? code : ERROR_INVALID_DATA;
        // An agent whose logon was refused stands all the same: it ends at the end of its input.
        lane->lease = Lease::kIdle;
        if (why == ERROR_SUCCESS) {
          agent->LogonEnded();
          return Got::Result;
        }
        break;
      }
      case Got::Lost:
        why = AgentT::LogonFailure(*agent);
        break;
      case Got::Nothing:
        if (fs::Interrupted()) {
          agent->Stop(ERROR_CANCELLED);
          why = ERROR_CANCELLED;
        } else if (agent->Overdue(std::chrono::steady_clock::now())) {
          agent->Stop(ERROR_TIMEOUT);
          why = ERROR_TIMEOUT;
        } else {
          return Got::Nothing;
        }
        break;
    }
    lane->lease = Lease::kIdle;  // stopped or refused: nothing of it is in flight
    Drop(agent);
    agent = nullptr;
    SetLastError(why);
    return Got::Lost;
  }

  // A request of this thread is in flight on its idle agent (Lease::kHeld), or the agent is lent
  // to another's copy (Lease::kLent): no one else gets it, and it is not ended, until Free.
  void Hold(AgentT* agent, Lease lease = Lease::kHeld) {
    if (Lane* lane = LaneOf(agent)) lane->lease = lease;
  }
  // The agent is idle again; one whose server's connection closed meanwhile, or that died, ends.
  void Free(AgentT* agent) {
    for (ServerAgents& sa : Mine().servers) {
      for (auto it = sa.lanes.begin(); it != sa.lanes.end(); ++it) {
        if (it->agent.get() != agent) continue;
        it->lease = Lease::kIdle;
        if (!it->closed && !agent->dead()) return;
        agent->EndInput();
        sa.lanes.erase(it);
        return;
      }
    }
  }
  Lease LeaseOf(const AgentT* agent) {
    const Lane* lane = LaneOf(agent);
    return lane ? lane->lease : Lease::kIdle;
  }

  // Ends an agent of this thread (a logon no longer wanted).
  void Drop(AgentT* agent) {
    for (ServerAgents& sa : Mine().servers) {
      for (auto it = sa.lanes.begin(); it != sa.lanes.end(); ++it) {
        if (it->agent.get() != agent) continue;
        sa.lanes.erase(it);
        return;
      }
    }
  }

  // Logs on to the target's share with its credentials and keeps the agent for this thread; an
  // agent kept for this row is taken and checked again instead. The checked agent takes the place
  // of an idle first one; beside busy ones it is a further agent, kept only within the budget.
  DWORD Check(const AgentTarget& t) {
    const DWORD result = CheckNow(t);
    // The next row's logon, planned while this row's waited, begins now.
    ThreadAgents& mine = Mine();
    if (std::optional<AgentTarget> next = std::move(mine.planned)) {
      mine.planned.reset();
      mine.ahead.reset();
      BeginAhead(*next);
    }
    return result;
  }

  // Check without the next row's logon.
  DWORD CheckNow(const AgentTarget& t) {
    ServerAgents& sa = Lanes(t.serverKey, t.credentials);
    auto idle = std::find_if(sa.lanes.begin(), sa.lanes.end(),
                             [](const Lane& l) { return l.lease == Lease::kIdle && !l.extra(); });
    const bool beside = idle == sa.lanes.end() && !sa.lanes.empty();
    const bool extra = beside && kept_.TakeToken(false);
    // The lane counts from the start, as the logon takes a while.
    std::optional<Lane> lane;
    if (!beside || extra) lane.emplace(*this, extra);
    // The logon begun ahead for this row answers for it.
    DWORD result = ERROR_SUCCESS;
    std::unique_ptr<AgentT> agent = TakeAhead(t, result);
    if (!agent && result != ERROR_SUCCESS) return result;
    if (!agent && (agent = kept_.Take(ShareKeyOf(t.share), t.credentials, Standing))) {
      // A server that does not answer within the connect deadline, or a stop, is the answer; a
      // kept connection that no longer stands otherwise ends, and a fresh logon tells what the
      // share says now.
      const DWORD again = agent->CheckAgain(t.share);
      if (again == ERROR_TIMEOUT || again == ERROR_CANCELLED) return again;
      if (again != ERROR_SUCCESS) agent.reset();
    }
    if (!agent) agent = factory_->Start(t.share, t.credentials, result, wire::Logon::kCheck);
    if (!agent) return result;
    if (!lane) return ERROR_SUCCESS;
    if (idle != sa.lanes.end()) sa.lanes.erase(idle);
    lane->agent = std::move(agent);
    sa.lanes.push_front(std::move(*lane));
    return ERROR_SUCCESS;
  }

  // Ends this thread's agents of a server (its connection is gone); idle ones that still stand,
  // logged on to shareKey, are kept for a row still to come on it with their credentials. One a
  // request still holds, or that is lent, ends when it is freed.
  void Close(const std::string& serverKey, const std::string& shareKey = {}) {
    ThreadAgents& mine = Mine();
    for (auto it = mine.servers.begin(); it != mine.servers.end();) {
      if (it->key != serverKey) {
        ++it;
        continue;
      }
      // The kept agents take over their lanes' places: the tokens the row gives back make room.
      std::vector<Lane*> lanes;
      std::vector<std::unique_ptr<AgentT>*> agents;
      int tokens = 0;
      for (Lane& l : it->lanes) {
        if (shareKey.empty() || !l.agent || l.lease != Lease::kIdle || l.agent->shareKey() != shareKey ||
            !Standing(*l.agent))
          continue;
        lanes.push_back(&l);
        agents.push_back(&l.agent);
        tokens += l.extra() ? 1 : 0;
      }
      kept_.KeepAll(agents, tokens, [&](std::size_t i) { lanes[i]->Vacate(); });
      bool held = false;
      for (auto l = it->lanes.begin(); l != it->lanes.end();) {
        const bool free = !l->agent || l->lease == Lease::kIdle || l->lease == Lease::kLoggingOn;
        if (free) {
          l = it->lanes.erase(l);
        } else {
          l->closed = true;
          held = true;
          ++l;
        }
      }
      it = held ? std::next(it) : mine.servers.erase(it);
    }
  }

  // The run's rows up to index have started: none of them is still to come.
  void RowStarted(std::size_t index) { kept_.RowTaken(index); }

  // Begins the logon and share check (with the share's volume, which the row asks next) of the
  // row this thread takes next, with that row's credentials, while its current row works: that
  // row's Check takes it. One per thread: while the one begun before waits for its row (which
  // has not checked yet), this one begins after that row's check. Nothing after a stop, nor for a
  // row an agent kept for it serves.
  void BeginAhead(const AgentTarget& t) {
    ThreadAgents& mine = Mine();
    mine.planned.reset();
    if (fs::Interrupted() || kept_.Holds(ShareKeyOf(t.share), t.credentials)) return;
    if (mine.ahead) {
      mine.planned = t;
      return;
    }
    DWORD result = ERROR_SUCCESS;
    std::unique_ptr<AgentT> agent = factory_->Begin(t.share, t.credentials, result, wire::Logon::kCheckWithVolume);
    if (agent) mine.ahead = std::make_unique<AheadLogon>(*this, ShareKeyOf(t.share), t.credentials, std::move(agent));
  }
  // Agents logging on ahead now (one per thread at most).
  int Ahead() const { return ahead_.load(); }
  // Whether a row still to come would keep agent (its share, its credentials).
  bool WantedByALaterRow(const AgentT& agent) { return kept_.Wanted(agent.shareKey(), agent.credentials()); }
  int Kept() { return kept_.Count(); }
  const ExtraBudget& Budget() const { return budget_; }
  int FirstAgents() const { return first_.load(); }

  // This thread's lanes end (it works for the pool no more).
  void ThreadEnded() override {
    std::optional<ThreadAgents> ending;
    std::lock_guard<std::mutex> lock(threadsMutex_);
    auto it = threads_.find(std::this_thread::get_id());
    if (it == threads_.end()) return;
    ending.emplace(std::move(it->second));
    threads_.erase(it);
  }

 private:
  // One agent of a thread for a server: its first, or a further one holding a token.
  struct Lane {
    enum class Kind { kNone, kFirst, kExtra };
    AgentPool* pool;
    std::unique_ptr<AgentT> agent;
    Kind kind = Kind::kNone;
    bool distant = false;  // its token came from the distant servers' limit
    Lease lease = Lease::kIdle;
    bool closed = false;  // its server's connection closed while it was held: it ends when freed
    Lane(AgentPool& p, bool extra, bool forDistant = false)
        : pool(&p), kind(extra ? Kind::kExtra : Kind::kFirst), distant(forDistant) {
      if (kind == Kind::kFirst) ++pool->first_;
    }
    ~Lane() { Release(); }
    Lane(Lane&& o) noexcept
        : pool(o.pool), agent(std::move(o.agent)), kind(o.kind), distant(o.distant), lease(o.lease), closed(o.closed) {
      o.kind = Kind::kNone;
    }
    Lane& operator=(Lane&& o) noexcept {
      if (this != &o) {
        Release();
        pool = o.pool;
        agent = std::move(o.agent);
        kind = o.kind;
        distant = o.distant;
        lease = o.lease;
        closed = o.closed;
        o.kind = Kind::kNone;
      }
      return *this;
    }
    bool extra() const { return kind == Kind::kExtra; }
    // Its place (first agent or token) is given back; its agent stays.
    void Vacate() {
      if (kind == Kind::kExtra) pool->budget_.Give();
      if (kind == Kind::kFirst) --pool->first_;
      kind = Kind::kNone;
    }

   private:
    // An agent ended while a request or a logon of it is in flight is stopped.
    void Release() {
      if (agent && lease != Lease::kIdle) agent->Stop(ERROR_CANCELLED);
      agent.reset();
      Vacate();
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
        if (l.agent && l.lease == Lease::kIdle) l.agent->EndInput();
    }
  };

  // The logon a thread began ahead for the row it takes next, ended with the thread's agents.
  struct AheadLogon {
    AgentPool* pool;
    std::string shareKey;
    Credentials credentials;
    std::unique_ptr<AgentT> agent;
    bool answered = false;  // its logon's reply was read
    AheadLogon(AgentPool& p, std::string key, Credentials c, std::unique_ptr<AgentT> a)
        : pool(&p), shareKey(std::move(key)), credentials(std::move(c)), agent(std::move(a)) {
      ++pool->ahead_;
    }
    AheadLogon(const AheadLogon&) = delete;
    AheadLogon& operator=(const AheadLogon&) = delete;
    ~AheadLogon() {
      if (agent && !answered) agent->Stop(ERROR_CANCELLED);
      if (agent) agent->EndInput();
      agent.reset();
      --pool->ahead_;
    }
  };

  // A thread's agents, most recently used server first.
  struct ThreadAgents {
    std::unique_ptr<AheadLogon> ahead;  // first: it ends after the lanes
    std::optional<AgentTarget> planned;  // the next row's, begun after the current row's check
    std::list<ServerAgents> servers;
    ServerAgents& For(const std::string& key) {
      for (auto it = servers.begin(); it != servers.end(); ++it) {
        if (it->key != key) continue;
        servers.splice(servers.begin(), servers, it);
        return servers.front();
      }
      // Servers no request of this thread waits on make room.
      if (servers.size() >= PoolRules::kServersPerThread) {
        for (auto it = std::prev(servers.end());; --it) {
          bool busy = false;
          for (const Lane& l : it->lanes) busy = busy || (l.agent && l.lease != Lease::kIdle);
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

  // This thread's logon begun ahead for t's share and credentials, once its logon has answered
  // (within its deadline; a stop ends it): the agent, or nullptr with result its failure. Nullptr
  // and ERROR_SUCCESS without one; one for another share or other credentials is left to the row
  // it was begun for (the current row checks after its next row's logon began).
  std::unique_ptr<AgentT> TakeAhead(const AgentTarget& t, DWORD& result) {
    result = ERROR_SUCCESS;
    std::unique_ptr<AheadLogon>& ahead = Mine().ahead;
    if (!ahead || ahead->shareKey != ShareKeyOf(t.share) || !(ahead->credentials == t.credentials)) return nullptr;
    AgentT& agent = *ahead->agent;
    for (;;) {
      std::string reply;
      const Got got = agent.Receive(reply);
      if (got == Got::Result) {
        ahead->answered = true;
        wire::Reader r(reply);
        const DWORD code = r.U32();
        result = r.ok() ? code : ERROR_INVALID_DATA;
        break;
      }
      if (got == Got::Lost) {
        result = AgentT::LogonFailure(agent);
        break;
      }
      if (fs::Interrupted() || agent.Overdue(std::chrono::steady_clock::now())) {
        result = fs::Interrupted() ? ERROR_CANCELLED : ERROR_TIMEOUT;
        agent.Stop(result);
        ahead->answered = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::unique_ptr<AgentT> taken;
    if (result == ERROR_SUCCESS) {
      agent.LogonEnded();
      taken = std::move(ahead->agent);
    }
    ahead.reset();
    return taken;
  }

  static std::int64_t Least(std::int64_t a, std::int64_t b) { return b >= 0 && (a < 0 || b < a) ? b : a; }

  // An idle agent whose process has not ended (killed, crashed) meanwhile; an idle agent that
  // sent something unasked no longer serves.
  static bool Standing(AgentT& agent) {
    if (agent.dead()) return false;
    std::string unasked;
    return agent.Receive(unasked) == Got::Nothing;
  }

  ThreadAgents& Mine() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    auto [it, added] = threads_.try_emplace(std::this_thread::get_id());
    if (added) EndLanesAtThreadExit(this->weak_from_this());
    return it->second;
  }

  // This thread's agents of a server, without idle ones that ended meanwhile or that hold other
  // credentials than want (held ones end as they are freed), nor those of a closed connection.
  ServerAgents& Lanes(const std::string& serverKey, const Credentials& want) {
    ServerAgents& sa = Mine().For(serverKey);
    for (auto it = sa.lanes.begin(); it != sa.lanes.end();) {
      const bool idle = it->lease == Lease::kIdle;
      bool stale = !it->agent || (idle && (it->agent->dead() || !(it->agent->credentials() == want)));
      if (!stale && idle) {
        std::string ignored;
        stale = it->agent->Receive(ignored) == Got::Lost;
      }
      it = stale ? sa.lanes.erase(it) : std::next(it);
    }
    return sa;
  }

  // This thread's lane of agent; nullptr when it has none.
  Lane* LaneOf(const AgentT* agent) {
    for (ServerAgents& sa : Mine().servers)
      for (Lane& l : sa.lanes)
        if (l.agent.get() == agent) return &l;
    return nullptr;
  }

  static int ExtrasOf(const ServerAgents& sa) {
    return static_cast<int>(std::count_if(sa.lanes.begin(), sa.lanes.end(), [](const Lane& l) { return l.extra(); }));
  }

  // An idle agent of the lanes; an idle further one is ended instead while the budget is over
  // its bound (more jobs run than when it started).
  AgentT* IdleAgent(ServerAgents& sa) {
    for (auto it = sa.lanes.begin(); it != sa.lanes.end();) {
      if (it->lease != Lease::kIdle || it->closed) {
        ++it;
      } else if (it->extra() && budget_.Over(it->distant)) {
        it = sa.lanes.erase(it);
      } else {
        return it->agent.get();
      }
    }
    return nullptr;
  }

  // A new agent in the lanes; waitForLogon false: it is busy while it logs on (PollLogon).
  AgentT* AddLane(ServerAgents& sa, const AgentTarget& t, bool extra, bool waitForLogon, bool distant = false) {
    Lane lane(*this, extra, distant);
    // A share another agent of the lanes checked with these credentials is only logged on to.
    const std::string key = ShareKeyOf(t.share);
    const bool further = std::any_of(sa.lanes.begin(), sa.lanes.end(), [&](const Lane& l) {
      return l.agent && !l.agent->dead() && l.agent->LogonUs() >= 0 && l.agent->shareKey() == key &&
             l.agent->credentials() == t.credentials;
    });
    DWORD result = ERROR_SUCCESS;
    const wire::Logon logon = further ? wire::Logon::kFurther : wire::Logon::kCheck;
    lane.agent = waitForLogon ? factory_->Start(t.share, t.credentials, result, logon)
                              : factory_->Begin(t.share, t.credentials, result, logon);
    if (!lane.agent) {
      SetLastError(result);
      return nullptr;
    }
    lane.lease = waitForLogon ? Lease::kIdle : Lease::kLoggingOn;
    sa.lanes.push_back(std::move(lane));
    return sa.lanes.back().agent.get();
  }

  std::shared_ptr<AgentFactory<AgentT>> factory_;
  std::atomic<int> first_{0};  // first agents of each thread and server alive now
  std::atomic<int> ahead_{0};  // logons begun ahead alive now
  ExtraBudget budget_;
  KeptAgents<AgentT> kept_;
  std::mutex threadsMutex_;
  std::map<std::thread::id, ThreadAgents> threads_;  // last: its lanes end before the budget
};

}  // namespace plat::smb
