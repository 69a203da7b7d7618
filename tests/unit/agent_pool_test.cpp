// The agent pool's policy on fake agents from a fake factory: no server, no process. Each row's
// thread is a thread of its own (lanes belong to a thread), stepped one call at a time.
#include "platform/agent_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/last_error.h"

namespace {

using plat::smb::AgentTarget;
using plat::smb::Credentials;
using plat::smb::Lease;
using plat::smb::Need;

struct World;

// An agent logged on to one share with one set of credentials; what a real one would say comes
// from the test.
struct FakeAgent {
  enum class Got { Nothing, Result, Lost };
  FakeAgent(World& w, std::string serverKey, std::string shareKey, Credentials c, bool loggingOn);
  ~FakeAgent();

  bool dead() const { return dead_; }
  DWORD lostReason() const { return lost_; }
  const Credentials& credentials() const { return credentials_; }
  const std::string& shareKey() const { return shareKey_; }
  std::int64_t LogonUs() const { return logonUs_; }
  std::int64_t QuickestAnswerUs() const { return quickestUs_; }
  void LogonEnded() { logonUs_ = 1000; }
  Got Receive(std::string& result);
  bool Overdue(std::chrono::steady_clock::time_point) const { return false; }
  void Stop(DWORD why);
  void EndInput();
  DWORD CheckAgain(const plat::smb::SharePath&);
  static DWORD LogonFailure(const FakeAgent& a) { return a.dead() ? a.lostReason() : plat::GetLastError(); }

  // The agent's process ends by itself (killed, crashed).
  void Die() {
    dead_ = true;
    lost_ = ERROR_UNEXP_NET_ERR;
  }
  void AnswerLogon(DWORD code) { logonAnswer_ = code; }

  World& world;
  const std::string serverKey;
  const int id;

 private:
  std::string shareKey_;
  Credentials credentials_;
  bool dead_ = false;
  DWORD lost_ = ERROR_SUCCESS;
  std::optional<DWORD> logonAnswer_;
  std::int64_t logonUs_ = -1;
  std::int64_t quickestUs_;
};

// What the fake factory made and what became of it.
struct World {
  std::mutex m;
  int started = 0;                       // Start and Begin together
  std::vector<int> endedInput, stopped;  // agents' ids
  std::map<int, FakeAgent*> alive;
  int peak = 0;
  std::int64_t quickestUs = 1000;  // of new agents: 15 ms or more is a distant server
  int perServer = 32;
  DWORD refuse = ERROR_SUCCESS;  // a logon's answer
  DWORD checkAgain = ERROR_SUCCESS;
  int checkedAgain = 0;
  // The agent whose Receive waits (a look at whether it stands) until `answer`.
  std::atomic<int> slowId{0};
  std::atomic<bool> slowEntered{false}, answer{false};
  int Alive() {
    std::lock_guard<std::mutex> lock(m);
    return static_cast<int>(alive.size());
  }
};

FakeAgent::FakeAgent(World& w, std::string sk, std::string shareKey, Credentials c, bool loggingOn)
    : world(w), serverKey(std::move(sk)), id(++w.started), shareKey_(std::move(shareKey)),
      credentials_(std::move(c)), quickestUs_(w.quickestUs) {
  if (!loggingOn) LogonEnded();
  std::lock_guard<std::mutex> lock(world.m);
  world.alive[id] = this;
  world.peak = std::max(world.peak, static_cast<int>(world.alive.size()));
}
FakeAgent::Got FakeAgent::Receive(std::string& result) {
  if (id == world.slowId) {
    world.slowEntered = true;
    while (!world.answer) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (dead_) return Got::Lost;
  if (!logonAnswer_) return Got::Nothing;
  plat::smb::wire::Writer w;
  w.U32(*logonAnswer_);
  result = w.Frame().substr(4);
  logonAnswer_.reset();
  return Got::Result;
}
FakeAgent::~FakeAgent() {
  std::lock_guard<std::mutex> lock(world.m);
  world.alive.erase(id);
}
void FakeAgent::Stop(DWORD why) {
  dead_ = true;
  lost_ = why;
  std::lock_guard<std::mutex> lock(world.m);
  world.stopped.push_back(id);
}
void FakeAgent::EndInput() {
  std::lock_guard<std::mutex> lock(world.m);
  world.endedInput.push_back(id);
}
DWORD FakeAgent::CheckAgain(const plat::smb::SharePath&) {
  ++world.checkedAgain;
  if (plat::fs::Interrupted()) {
    Stop(ERROR_CANCELLED);
    return ERROR_CANCELLED;
  }
  return world.checkAgain;
}

class FakeFactory : public plat::smb::AgentFactory<FakeAgent> {
 public:
  explicit FakeFactory(World& w) : w_(w) {}
  std::unique_ptr<FakeAgent> Start(const plat::smb::SharePath& share, const Credentials& c, DWORD& result,
                                   plat::smb::wire::Logon logon) override {
    further_ += logon == plat::smb::wire::Logon::kFurther ? 1 : 0;
    result = w_.refuse;
    if (plat::fs::Interrupted()) result = ERROR_CANCELLED;
    if (result != ERROR_SUCCESS) return nullptr;
    return std::make_unique<FakeAgent>(w_, plat::smb::ServerKey(share.server), plat::smb::ShareKeyOf(share), c, false);
  }
  std::unique_ptr<FakeAgent> Begin(const plat::smb::SharePath& share, const Credentials& c, DWORD& result,
                                   plat::smb::wire::Logon logon) override {
    further_ += logon == plat::smb::wire::Logon::kFurther ? 1 : 0;
    if (logon == plat::smb::wire::Logon::kCheckWithVolume) ++ahead_;
    result = ERROR_SUCCESS;
    return std::make_unique<FakeAgent>(w_, plat::smb::ServerKey(share.server), plat::smb::ShareKeyOf(share), c, true);
  }
  int AliveFor(const std::string& serverKey) override {
    std::lock_guard<std::mutex> lock(w_.m);
    int n = 0;
    for (const auto& [id, a] : w_.alive) n += a->serverKey == serverKey ? 1 : 0;
    return n;
  }
  int PerServer() override { return w_.perServer; }
  int further_ = 0;  // agents started only to log on
  int ahead_ = 0;    // logons begun ahead (with the share's volume)

 private:
  World& w_;
};

using Pool = plat::smb::AgentPool<FakeAgent>;

const Credentials kU{"", "u", "pw-u"};
const Credentials kV{"", "v", "pw-v"};

AgentTarget Target(const std::string& server, const std::string& share, const Credentials& c) {
  AgentTarget t;
  t.share.server = server;
  t.share.share = share;
  t.serverKey = plat::smb::ServerKey(server);
  t.credentials = c;
  return t;
}
Pool::Row RowOf(const AgentTarget& t) { return {plat::smb::ShareKeyOf(t.share), t.credentials}; }

// A thread of its own that runs one step at a time, waited for: a row's worker.
class RowThread {
 public:
  RowThread() : thread_([this] { Loop(); }) {}
  ~RowThread() {
    Do(nullptr);
    thread_.join();
  }
  void Do(std::function<void()> step) {
    std::unique_lock<std::mutex> lock(m_);
    step_ = std::move(step);
    pending_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !pending_; });
  }

 private:
  void Loop() {
    for (;;) {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return pending_; });
      auto step = std::move(step_);
      const bool last = !step;
      if (step) step();
      pending_ = false;
      cv_.notify_all();
      if (last) return;
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::function<void()> step_;
  bool pending_ = false;
  std::thread thread_;
};

// Begins further agents until the pool refuses one, and lets their logons succeed; how many.
int FurtherUntilRefused(Pool& pool, const AgentTarget& t, std::vector<FakeAgent*>* begun = nullptr) {
  int n = 0;
  while (FakeAgent* a = pool.BeginFurther(t)) {
    if (pool.LeaseOf(a) == Lease::kLoggingOn) a->AnswerLogon(ERROR_SUCCESS);
    EXPECT_EQ(pool.PollLogon(a), FakeAgent::Got::Result);
    pool.Hold(a);  // a copy runs on it
    if (begun) begun->push_back(a);
    ++n;
  }
  EXPECT_EQ(plat::GetLastError(), ERROR_BUSY);
  return n;
}

// The first row on a: it checks the share, copies on its first agent, begins `further` further
// agents that log on, and ends with them all idle. Its agents' ids, the first one first.
std::vector<int> FirstRowEnds(Pool& pool, const AgentTarget& a, int further) {
  std::vector<int> ids;
  pool.RowStarted(0);
  EXPECT_EQ(pool.Check(a), ERROR_SUCCESS);
  FakeAgent* agent = pool.Acquire(a);
  if (!agent) return ids;
  pool.Hold(agent);
  ids.push_back(agent->id);
  for (int i = 0; i < further; ++i) {
    FakeAgent* f = pool.BeginFurther(a);
    EXPECT_NE(f, nullptr);
    if (!f) break;
    f->AnswerLogon(ERROR_SUCCESS);
    EXPECT_EQ(pool.PollLogon(f), FakeAgent::Got::Result);
    ids.push_back(f->id);
  }
  pool.Free(agent);
  pool.Close(a.serverKey, plat::smb::ShareKeyOf(a.share));
  return ids;
}

// Every agent alive at once, first, further and kept, stays within the profile's threads and the
// whole budget; on a server that answers at once the first agents leave less room; each job gets
// its fair share of what there is, not the first job all of it.
TEST(AgentPool, EveryAgentStaysWithinTheBoundAndEachJobGetsItsFairShare) {
  const struct {
    const char* name;
    std::int64_t quickestUs;
    int rows, threads, whole;
    int furtherEach;  // further agents each row gets
  } cases[] = {
      // 8 + 8 threads, 8 of them without a row: a distant fleet takes the whole and those threads.
      {"distant, threads without a row", 20000, 8, 16, 8, 2},
      {"distant, every thread a row", 20000, 8, 8, 8, 1},
      // Near: the whole less the first agents alive, shared evenly.
      {"near, two rows", 1000, 2, 2, 8, 3},
      {"near, as many rows as the whole", 1000, 8, 8, 8, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.quickestUs = c.quickestUs;
    std::vector<Pool::Row> rows;
    for (int r = 0; r < c.rows; ++r) rows.push_back(RowOf(Target("s" + std::to_string(r), "data", kU)));
    auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), c.whole, rows, c.threads);
    std::vector<std::unique_ptr<RowThread>> threads;
    // Every row's first agent first (the jobs start together), then its further ones.
    for (int r = 0; r < c.rows; ++r) {
      threads.push_back(std::make_unique<RowThread>());
      threads.back()->Do([&, r] {
        pool->RowStarted(r);
        FakeAgent* first = pool->Acquire(Target("s" + std::to_string(r), "data", kU));
        ASSERT_NE(first, nullptr);
        pool->Hold(first);
      });
    }
    for (int r = 0; r < c.rows; ++r) {
      threads[r]->Do([&, r] {
        EXPECT_EQ(FurtherUntilRefused(*pool, Target("s" + std::to_string(r), "data", kU)), c.furtherEach) << r;
      });
    }
    EXPECT_LE(w.peak, c.threads + c.whole);
    EXPECT_EQ(w.Alive(), c.rows * (1 + c.furtherEach));
    threads.clear();  // the rows' threads end: their agents with them
    EXPECT_EQ(w.Alive(), 0);
    EXPECT_EQ(pool->Budget().Used(), 0);
    EXPECT_EQ(pool->FirstAgents(), 0);
  }
}

// Kept agents count in the bound: a row's idle agents kept for a later row leave no room for a
// further agent beyond the whole, and a token taken ends the longest kept instead.
TEST(AgentPool, KeptAgentsCountInTheBound) {
  World w;
  w.quickestUs = 20000;
  const AgentTarget a = Target("s1", "data", kU), b = Target("s2", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 4, std::vector<Pool::Row>{RowOf(a), RowOf(b), RowOf(a)}, 2);
  RowThread one, two;
  one.Do([&] {
    pool->RowStarted(0);
    FakeAgent* first = pool->Acquire(a);
    pool->Hold(first);
    // The whole and the thread that has no row yet.
    EXPECT_EQ(FurtherUntilRefused(*pool, a), 5);
    for (auto& [id, agent] : w.alive) pool->Free(agent);
    pool->Close("S1", plat::smb::ShareKeyOf(a.share));
  });
  EXPECT_EQ(pool->Kept(), 4) << "the row's 6 agents, kept within the whole";
  EXPECT_EQ(w.Alive(), 4);
  two.Do([&] {
    pool->RowStarted(1);
    FakeAgent* first = pool->Acquire(b);
    pool->Hold(first);
    // Each token taken ends a kept agent first.
    EXPECT_EQ(FurtherUntilRefused(*pool, b), 5);
  });
  EXPECT_EQ(pool->Kept(), 0);
  EXPECT_EQ(w.Alive(), 6);
  EXPECT_LE(w.peak, 4 + 2);
}

// A row's agents are kept only for a row still to come on their share with the same credentials;
// that row takes them all, its first agent (checked again) and its further ones, with no logon;
// a row with other credentials takes none of them.
TEST(AgentPool, ARowsAgentsGoOnlyToALaterRowOfTheirShareAndCredentials) {
  const AgentTarget a = Target("s1", "data", kU), aOther = Target("s1", "data", kV), b = Target("s1", "other", kU);
  const struct {
    const char* name;
    AgentTarget later;
    int kept;
  } cases[] = {{"same share, same credentials", a, 3}, {"other credentials", aOther, 0}, {"other share", b, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    w.quickestUs = 20000;
    auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8, std::vector<Pool::Row>{RowOf(a), RowOf(c.later)}, 2);
    RowThread first, second;
    first.Do([&] { EXPECT_EQ(FirstRowEnds(*pool, a, 2).size(), 3u); });
    EXPECT_EQ(pool->Kept(), c.kept);
    EXPECT_EQ(w.Alive(), c.kept);
    const int startedBefore = w.started;
    second.Do([&] {
      pool->RowStarted(1);
      ASSERT_EQ(pool->Check(c.later), ERROR_SUCCESS);
      FakeAgent* agent = pool->Acquire(c.later, Need::kCopy);
      ASSERT_NE(agent, nullptr);
      EXPECT_EQ(agent->credentials(), c.later.credentials);
      pool->Hold(agent);
      for (int i = 0; i < 2; ++i) {
        FakeAgent* further = pool->BeginFurther(c.later);
        ASSERT_NE(further, nullptr);
        if (pool->LeaseOf(further) == Lease::kLoggingOn) further->AnswerLogon(ERROR_SUCCESS);
        ASSERT_EQ(pool->PollLogon(further), FakeAgent::Got::Result);
        EXPECT_EQ(further->credentials(), c.later.credentials);
        EXPECT_EQ(further->shareKey(), plat::smb::ShareKeyOf(c.later.share));
        pool->Hold(further);
      }
    });
    EXPECT_EQ(w.started - startedBefore, c.kept ? 0 : 3) << "the kept agents served the later row";
    EXPECT_EQ(w.checkedAgain, c.kept ? 1 : 0);
    EXPECT_EQ(pool->Kept(), 0);
  }
}

// A thread never gets an agent logged on with other credentials than its connection's, whether
// its own idle one or a kept one; the other credentials' idle agent ends.
TEST(AgentPool, CredentialsAreNeverCrossed) {
  World w;
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8);
  RowThread t;
  t.Do([&] {
    FakeAgent* u = pool->Acquire(Target("s1", "data", kU));
    ASSERT_NE(u, nullptr);
    const int uId = u->id;
    FakeAgent* v = pool->Acquire(Target("s1", "data", kV));
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->id, uId);
    EXPECT_EQ(v->credentials(), kV);
    EXPECT_EQ(w.alive.count(uId), 0u) << "the idle agent of other credentials ended";
    EXPECT_EQ(pool->Check(Target("s1", "data", kU)), ERROR_SUCCESS);
    FakeAgent* again = pool->Acquire(Target("s1", "data", kU));
    EXPECT_EQ(again->credentials(), kU);
  });
}

// A stop stays set until the scope ends: every logon under way, and every one begun after the
// first was ended, ends with ERROR_CANCELLED and its agent stopped; a kept agent's check says so.
TEST(AgentPool, AStopThatStaysSetEndsEveryLogonAfterIt) {
  World w;
  w.quickestUs = 20000;
  const AgentTarget a = Target("s1", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8, std::vector<Pool::Row>{RowOf(a), RowOf(a)}, 2);
  RowThread first, second;
  std::atomic<int> stop{0};
  first.Do([&] {
    const plat::fs::InterruptScope scope(&stop);
    pool->RowStarted(0);
    FakeAgent* agent = pool->Acquire(a);
    pool->Hold(agent);
    FakeAgent* one = pool->BeginFurther(a);
    FakeAgent* two = pool->BeginFurther(a);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(pool->PollLogon(one), FakeAgent::Got::Nothing);
    stop = 1;
    for (FakeAgent** logon : {&one, &two}) {
      const int id = (*logon)->id;
      EXPECT_EQ(pool->PollLogon(*logon), FakeAgent::Got::Lost);
      EXPECT_EQ(*logon, nullptr);
      EXPECT_EQ(plat::GetLastError(), ERROR_CANCELLED);
      EXPECT_EQ(std::count(w.stopped.begin(), w.stopped.end(), id), 1);
    }
    FakeAgent* three = pool->BeginFurther(a);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(pool->PollLogon(three), FakeAgent::Got::Lost) << "the stop is still set";
    EXPECT_EQ(plat::GetLastError(), ERROR_CANCELLED);
    pool->Free(agent);
    pool->Close("S1", plat::smb::ShareKeyOf(a.share));
  });
  ASSERT_EQ(pool->Kept(), 1);
  second.Do([&] {
    const plat::fs::InterruptScope scope(&stop);
    pool->RowStarted(1);
    EXPECT_EQ(pool->Check(a), ERROR_CANCELLED);
  });
}

// A kept agent that ended meanwhile is never handed out, as a first agent or a further one: the
// later row takes the kept agent that still stands and logs on afresh for the others.
TEST(AgentPool, AKeptAgentThatDiedIsPassedOver) {
  World w;
  w.quickestUs = 20000;
  const AgentTarget a = Target("s1", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8, std::vector<Pool::Row>{RowOf(a), RowOf(a)}, 2);
  RowThread first, second;
  std::vector<int> ids;
  first.Do([&] { ids = FirstRowEnds(*pool, a, 2); });
  ASSERT_EQ(pool->Kept(), 3);
  // The most recently kept (the first a row takes) stands; the two before it died.
  for (auto& [id, agent] : w.alive)
    if (id != ids.back()) agent->Die();
  const int startedBefore = w.started;
  second.Do([&] {
    pool->RowStarted(1);
    ASSERT_EQ(pool->Check(a), ERROR_SUCCESS);
    FakeAgent* agent = pool->Acquire(a);
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(agent->id, ids.back());
    pool->Hold(agent);
    FakeAgent* f = pool->BeginFurther(a);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->dead());
  });
  EXPECT_EQ(w.started - startedBefore, 1) << "a fresh further agent in place of the dead ones";
  EXPECT_EQ(pool->Kept(), 0);
  EXPECT_EQ(w.checkedAgain, 1);
}

// An agent a copy holds, or one lent to it, outlives its connection's close: it is neither
// stopped nor handed out again, and ends (logging off) when the copy frees it; the thread's next
// connection to the server gets an agent of its own.
TEST(AgentPool, CloseLeavesAHeldAgentToItsCopyUntilFreed) {
  World w;
  const AgentTarget a = Target("s1", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8);
  RowThread t;
  t.Do([&] {
    FakeAgent* copying = pool->Acquire(a, Need::kCopy);
    ASSERT_NE(copying, nullptr);
    pool->Hold(copying);
    FakeAgent* lent = pool->BeginFurther(a);
    ASSERT_NE(lent, nullptr);
    lent->AnswerLogon(ERROR_SUCCESS);
    ASSERT_EQ(pool->PollLogon(lent), FakeAgent::Got::Result);
    pool->Hold(lent, Lease::kLent);
    const int ids[] = {copying->id, lent->id};
    pool->Close(a.serverKey);
    EXPECT_EQ(w.Alive(), 2);
    EXPECT_TRUE(w.stopped.empty());
    EXPECT_TRUE(w.endedInput.empty());
    FakeAgent* fresh = pool->Acquire(a, Need::kCopy);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh->id, ids[0]);
    EXPECT_NE(fresh->id, ids[1]);
    pool->Free(copying);
    pool->Free(lent);
    for (int id : ids) {
      EXPECT_EQ(w.alive.count(id), 0u) << id;
      EXPECT_EQ(std::count(w.endedInput.begin(), w.endedInput.end(), id), 1) << id;
    }
    EXPECT_TRUE(w.stopped.empty());
    EXPECT_EQ(pool->Acquire(a), fresh) << "the fresh agent serves the thread";
  });
}

// Whether a kept agent still stands is asked outside the kept agents' lock: while one row's look
// at its kept agent waits (an agent found ended is waited for), another thread's calls on the
// kept agents and the budget go on.
TEST(AgentPool, AKeptAgentsStandingIsAskedOutsideTheLock) {
  World w;
  w.quickestUs = 20000;
  const AgentTarget a = Target("s1", "data", kU), b = Target("s2", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8,
                                     std::vector<Pool::Row>{RowOf(a), RowOf(a), RowOf(b)}, 3);
  RowThread first, other;
  std::vector<int> ids;
  first.Do([&] { ids = FirstRowEnds(*pool, a, 0); });
  ASSERT_EQ(pool->Kept(), 1);
  w.slowId = ids.front();
  std::thread second([&] {
    pool->RowStarted(1);
    EXPECT_EQ(pool->Check(a), ERROR_SUCCESS);
  });
  while (!w.slowEntered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<bool> done{false};
  std::thread third([&] {
    other.Do([&] {
      pool->RowStarted(2);
      FakeAgent* agent = pool->Acquire(b);
      ASSERT_NE(agent, nullptr);
      pool->Hold(agent);
      EXPECT_NE(pool->BeginFurther(b), nullptr) << "a token taken beside the look";
      EXPECT_EQ(pool->Kept(), 0);
    });
    done = true;
  });
  for (int i = 0; i < 5000 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(done) << "the other thread waited for the look at the kept agent";
  w.answer = true;
  second.join();
  third.join();
  EXPECT_EQ(w.checkedAgain, 1);
}

// The agent a thread began most recently.
FakeAgent* Newest(World& w) {
  std::lock_guard<std::mutex> lock(w.m);
  return w.alive.empty() ? nullptr : std::prev(w.alive.end())->second;
}

// A logon begun ahead serves only the row it was begun for: the same share with the same
// credentials takes it, with its answer (a refusal fails that row alone) and no logon of its own;
// a row that logs on with other credentials, or to another share, never gets it: it is left for
// its row, and ends with the thread.
TEST(AgentPool, ALogonAheadServesOnlyItsRowsShareAndCredentials) {
  const AgentTarget a = Target("s1", "data", kU);
  const struct {
    const char* name;
    AgentTarget row;
    DWORD answer;    // of the logon begun ahead
    DWORD expected;  // the row's check
    bool taken;
  } cases[] = {
      {"its row", a, ERROR_SUCCESS, ERROR_SUCCESS, true},
      {"its row, refused", a, ERROR_LOGON_FAILURE, ERROR_LOGON_FAILURE, true},
      {"other credentials", Target("s1", "data", kV), ERROR_SUCCESS, ERROR_SUCCESS, false},
      {"other share", Target("s1", "other", kU), ERROR_SUCCESS, ERROR_SUCCESS, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    World w;
    auto factory = std::make_shared<FakeFactory>(w);
    auto pool = std::make_shared<Pool>(factory, 8);
    RowThread t;
    t.Do([&] {
      pool->BeginAhead(a);
      FakeAgent* ahead = Newest(w);
      ASSERT_NE(ahead, nullptr);
      EXPECT_EQ(factory->ahead_, 1);
      EXPECT_EQ(ahead->credentials(), kU);
      const int id = ahead->id;
      ahead->AnswerLogon(c.answer);
      const int startedBefore = w.started;
      EXPECT_EQ(pool->Check(c.row), c.expected);
      EXPECT_EQ(w.started - startedBefore, c.taken ? 0 : 1);
      EXPECT_EQ(pool->Ahead(), c.taken ? 0 : 1);
      if (c.taken && c.expected == ERROR_SUCCESS) {
        FakeAgent* agent = pool->Acquire(c.row);
        ASSERT_NE(agent, nullptr);
        EXPECT_EQ(agent->id, id);
      } else if (c.taken) {
        EXPECT_EQ(w.alive.count(id), 0u) << "the refused logon ahead ended";
      } else {
        FakeAgent* agent = pool->Acquire(c.row);
        ASSERT_NE(agent, nullptr);
        EXPECT_NE(agent->id, id);
        EXPECT_EQ(agent->credentials(), c.row.credentials);
      }
    });
    t.Do([&] { pool->ThreadEnded(); });
    EXPECT_EQ(pool->Ahead(), 0);
    EXPECT_EQ(w.Alive(), 0);
  }
}

// One logon ahead per thread: every thread's row at its fair share of agents and each thread one
// row ahead stay within twice the threads and the whole; a second one ends the first; the
// threads' end ends them.
TEST(AgentPool, LogonsAheadAddAtMostOneAgentPerThread) {
  World w;
  w.quickestUs = 20000;
  const int threads = 4, whole = 8;
  std::vector<Pool::Row> rows;
  for (int r = 0; r < 2 * threads; ++r) rows.push_back(RowOf(Target("s" + std::to_string(r), "data", kU)));
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), whole, rows, threads);
  std::vector<std::unique_ptr<RowThread>> workers;
  for (int r = 0; r < threads; ++r) {
    workers.push_back(std::make_unique<RowThread>());
    workers.back()->Do([&, r] {
      pool->RowStarted(r);
      FakeAgent* first = pool->Acquire(Target("s" + std::to_string(r), "data", kU));
      ASSERT_NE(first, nullptr);
      pool->Hold(first);
    });
  }
  for (int r = 0; r < threads; ++r) {
    workers[r]->Do([&, r] {
      FurtherUntilRefused(*pool, Target("s" + std::to_string(r), "data", kU));
      pool->BeginAhead(Target("s" + std::to_string(threads + r), "data", kU));
      pool->BeginAhead(Target("s" + std::to_string(threads + r), "data", kU));
    });
  }
  EXPECT_EQ(pool->Ahead(), threads);
  EXPECT_LE(w.peak, 2 * threads + whole);
  workers.clear();
  EXPECT_EQ(pool->Ahead(), 0);
  EXPECT_EQ(w.Alive(), 0);
}

// After a stop no logon is begun ahead; one under way when the stop comes ends with its row's
// check cancelled, its agent stopped.
TEST(AgentPool, NoLogonAheadOutlivesAStop) {
  World w;
  const AgentTarget a = Target("s1", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8);
  RowThread t;
  std::atomic<int> stop{0};
  t.Do([&] {
    const plat::fs::InterruptScope scope(&stop);
    pool->BeginAhead(a);
    FakeAgent* ahead = Newest(w);
    ASSERT_NE(ahead, nullptr);
    const int id = ahead->id;
    stop = 1;
    EXPECT_EQ(pool->Check(a), ERROR_CANCELLED);
    EXPECT_EQ(std::count(w.stopped.begin(), w.stopped.end(), id), 1);
    const int startedBefore = w.started;
    pool->BeginAhead(a);
    EXPECT_EQ(w.started, startedBefore);
    EXPECT_EQ(pool->Ahead(), 0);
  });
  EXPECT_EQ(w.Alive(), 0);
}

// The pool's end ends every agent it holds, kept ones too; a thread's lanes end with the thread.
TEST(AgentPool, ItsEndEndsEveryAgent) {
  World w;
  const AgentTarget a = Target("s1", "data", kU);
  auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 8, std::vector<Pool::Row>{RowOf(a), RowOf(a)}, 1);
  {
    RowThread t;
    t.Do([&] {
      pool->RowStarted(0);
      ASSERT_NE(pool->Acquire(a), nullptr);
      pool->Close("S1", plat::smb::ShareKeyOf(a.share));
      ASSERT_NE(pool->Acquire(Target("s2", "data", kU)), nullptr);
    });
    EXPECT_EQ(w.Alive(), 2);
  }
  EXPECT_EQ(w.Alive(), 1) << "the thread's agent ended with it; the kept one waits for row 1";
  pool.reset();
  EXPECT_EQ(w.Alive(), 0);
  EXPECT_EQ(w.endedInput.size(), 2u);
}

// ConnectionsPerServer binds before the budget: a server's agents of every row, first ones
// included, leave a further agent no room past it; another server is not held back, and an agent
// that ends makes room again.
TEST(AgentPool, NoServerGetsMoreAgentsThanConnectionsPerServer) {
  const struct {
    int perServer;
    int firstRow, secondRow, otherServer, secondRowLater;  // further agents each gets
  } cases[] = {
      {3, 1, 0, 2, 2},   // s1 holds two first agents: one further, then none until the first row ends
      {32, 6, 6, 4, 3},  // a cap that never binds: the budget alone shares the agents out
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.perServer);
    World w;
    w.quickestUs = 20000;
    w.perServer = c.perServer;
    const AgentTarget first = Target("s1", "data", kU), second = Target("s1", "data", kV),
                      other = Target("s2", "data", kU);
    auto pool = std::make_shared<Pool>(std::make_shared<FakeFactory>(w), 16,
                                       std::vector<Pool::Row>{RowOf(first), RowOf(second), RowOf(other)}, 3);
    auto one = std::make_unique<RowThread>();
    RowThread two, three;
    const auto start = [&](int row, const AgentTarget& t) {
      pool->RowStarted(row);
      FakeAgent* agent = pool->Acquire(t);
      ASSERT_NE(agent, nullptr);
      pool->Hold(agent);
    };
    one->Do([&] { start(0, first); });
    two.Do([&] { start(1, second); });
    three.Do([&] { start(2, other); });
    one->Do([&] { EXPECT_EQ(FurtherUntilRefused(*pool, first), c.firstRow); });
    two.Do([&] { EXPECT_EQ(FurtherUntilRefused(*pool, second), c.secondRow); });
    three.Do([&] { EXPECT_EQ(FurtherUntilRefused(*pool, other), c.otherServer); });
    for (const char* server : {"S1", "S2"})
      EXPECT_LE(std::count_if(w.alive.begin(), w.alive.end(),
                              [&](const auto& a) { return a.second->serverKey == server; }),
                std::max(c.perServer, 2))
          << server;
    one.reset();  // the first row's thread ends: its agents with it
    two.Do([&] { EXPECT_EQ(FurtherUntilRefused(*pool, second), c.secondRowLater); });
    EXPECT_LE(w.peak, 3 + 16);
  }
}

}  // namespace
