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
  // An agent logged on to share (nullptr with result set to why not). further: another agent of
  // the thread logged on to it with these credentials and checked it, so this one only logs on.
  virtual std::unique_ptr<AgentT> Start(const SharePath& share, const Credentials& credentials, DWORD& result,
                                        bool further) = 0;
  // The same without waiting: busy while it logs on; its first result is the logon's.
  virtual std::unique_ptr<AgentT> Begin(const SharePath& share, const Credentials& credentials, DWORD& result,
                                        bool further) = 0;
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

// AgentT has: a `busy` flag; dead(), lostReason(), credentials(), shareKey(), LogonUs(),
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
      if (sa.lanes.empty()) return AddLane(sa, t, false, true);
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
    if (!agent->busy) return Got::Result;
    std::string reply;
    DWORD why = ERROR_SUCCESS;
    switch (agent->Receive(reply)) {
      case Got::Result: {
        wire::Reader r(reply);
        const DWORD code = r.U32();
        why = r.ok() ? code : ERROR_INVALID_DATA;
        // An agent whose logon was refused stands all the same: it ends at the end of its input.
        agent->busy = false;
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
    Drop(agent);
    agent = nullptr;
    SetLastError(why);
    return Got::Lost;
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
    ServerAgents& sa = Lanes(t.serverKey, t.credentials);
    auto idle =
        std::find_if(sa.lanes.begin(), sa.lanes.end(), [](const Lane& l) { return !l.agent->busy && !l.extra(); });
    const bool beside = idle == sa.lanes.end() && !sa.lanes.empty();
    const bool extra = beside && kept_.TakeToken(false);
    // The lane counts from the start, as the logon takes a while.
    std::optional<Lane> lane;
    if (!beside || extra) lane.emplace(*this, extra);
    std::unique_ptr<AgentT> agent = kept_.Take(ShareKeyOf(t.share), t.credentials, Standing);
    if (agent) {
      // A server that does not answer within the connect deadline, or a stop, is the answer; a
      // kept connection that no longer stands otherwise ends, and a fresh logon tells what the
      // share says now.
      const DWORD again = agent->CheckAgain(t.share);
      if (again == ERROR_TIMEOUT || again == ERROR_CANCELLED) return again;
      if (again != ERROR_SUCCESS) agent.reset();
    }
    DWORD result = ERROR_SUCCESS;
    if (!agent) agent = factory_->Start(t.share, t.credentials, result, false);
    if (!agent) return result;
    if (!lane) return ERROR_SUCCESS;
    if (idle != sa.lanes.end()) sa.lanes.erase(idle);
    lane->agent = std::move(agent);
    sa.lanes.push_front(std::move(*lane));
    return ERROR_SUCCESS;
  }

  // Ends this thread's agents of a server (its connection is gone); idle ones that still stand,
  // logged on to shareKey, are kept for a row still to come on it with their credentials.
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
        if (shareKey.empty() || !l.agent || l.agent->busy || l.agent->shareKey() != shareKey || !Standing(*l.agent))
          continue;
        lanes.push_back(&l);
        agents.push_back(&l.agent);
        tokens += l.extra() ? 1 : 0;
      }
      kept_.KeepAll(agents, tokens, [&](std::size_t i) { lanes[i]->Vacate(); });
      it = mine.servers.erase(it);
    }
  }

  // The run's rows up to index have started: none of them is still to come.
  void RowStarted(std::size_t index) { kept_.RowTaken(index); }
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
    Lane(AgentPool& p, bool extra, bool forDistant = false)
        : pool(&p), kind(extra ? Kind::kExtra : Kind::kFirst), distant(forDistant) {
      if (kind == Kind::kFirst) ++pool->first_;
    }
    ~Lane() { Release(); }
    Lane(Lane&& o) noexcept : pool(o.pool), agent(std::move(o.agent)), kind(o.kind), distant(o.distant) {
      o.kind = Kind::kNone;
    }
    Lane& operator=(Lane&& o) noexcept {
      if (this != &o) {
        Release();
        pool = o.pool;
        agent = std::move(o.agent);
        kind = o.kind;
        distant = o.distant;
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
    void Release() {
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
        if (l.agent) l.agent->EndInput();
    }
  };

  // A thread's agents, most recently used server first.
  struct ThreadAgents {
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

  static std::int64_t Least(std::int64_t a, std::int64_t b) { return b >= 0 && (a < 0 || b < a) ? b : a; }

  // An idle agent whose process has not ended (killed, crashed) meanwhile; an idle agent that
  // sent something unasked no longer serves.
  static bool Standing(AgentT& agent) {
    if (agent.dead()) return false;
    if (agent.busy) return true;
    std::string unasked;
    return agent.Receive(unasked) == Got::Nothing;
  }

  ThreadAgents& Mine() {
    std::lock_guard<std::mutex> lock(threadsMutex_);
    auto [it, added] = threads_.try_emplace(std::this_thread::get_id());
    if (added) EndLanesAtThreadExit(this->weak_from_this());
    return it->second;
  }

  // This thread's agents of a server, without those that ended meanwhile or that hold other
  // credentials than want (idle ones: busy ones end with their requests).
  ServerAgents& Lanes(const std::string& serverKey, const Credentials& want) {
    ServerAgents& sa = Mine().For(serverKey);
    for (auto it = sa.lanes.begin(); it != sa.lanes.end();) {
      bool stale = !it->agent || it->agent->dead() || (!it->agent->busy && !(it->agent->credentials() == want));
      if (!stale && !it->agent->busy) {
        std::string ignored;
        stale = it->agent->Receive(ignored) == Got::Lost;
      }
      it = stale ? sa.lanes.erase(it) : std::next(it);
    }
    return sa;
  }

  static int ExtrasOf(const ServerAgents& sa) {
    return static_cast<int>(std::count_if(sa.lanes.begin(), sa.lanes.end(), [](const Lane& l) { return l.extra(); }));
  }

  // An idle agent of the lanes; an idle further one is ended instead while the budget is over
  // its bound (more jobs run than when it started).
  AgentT* IdleAgent(ServerAgents& sa) {
    for (auto it = sa.lanes.begin(); it != sa.lanes.end();) {
      if (it->agent->busy) {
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
    lane.agent = waitForLogon ? factory_->Start(t.share, t.credentials, result, further)
                              : factory_->Begin(t.share, t.credentials, result, further);
    if (!lane.agent) {
      SetLastError(result);
      return nullptr;
    }
    lane.agent->busy = !waitForLogon;
    sa.lanes.push_back(std::move(lane));
    return sa.lanes.back().agent.get();
  }

  std::shared_ptr<AgentFactory<AgentT>> factory_;
  std::atomic<int> first_{0};  // first agents of each thread and server alive now
  ExtraBudget budget_;
  KeptAgents<AgentT> kept_;
  std::mutex threadsMutex_;
  std::map<std::thread::id, ThreadAgents> threads_;  // last: its lanes end before the budget
};

}  // namespace plat::smb
