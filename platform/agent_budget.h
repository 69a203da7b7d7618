#pragma once
// The share agents' bound beyond each thread's first agent per server, and the agents kept
// between rows of a run: policy only, over any agent type (the product's smb::Agent, a fake in
// tests).
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace plat::smb {

// The process-wide bound on agents beyond the first one per thread and server: `whole` tokens
// (twice the cores). A server that answers at once gets further agents only while the first
// agents alive leave room in it (the agents together no more than the whole): its rows keep the
// cores busy, and more connections only add logons. A distant server's rows wait on the network:
// they may take the whole budget, and the run's threads that have no row (the agents together no
// more than the threads and the whole).
class ExtraBudget {
 public:
  // firstAgents: how many first agents (one per thread and server) are alive now; threads: the
  // run's threads.
  ExtraBudget(int whole, std::function<int()> firstAgents, int threads = 0)
      : whole_(whole), threads_(threads), firstAgents_(std::move(firstAgents)) {}

  bool TryTake(bool distant) {
    int now = used_.load();
    while (now < Limit(distant)) {
      if (used_.compare_exchange_weak(now, now + 1)) return true;
    }
    return false;
  }
  void Give() { used_.fetch_sub(1); }
  int Used() const { return used_.load(); }
  // More tokens are out than the running jobs leave room for now.
  bool Over(bool distant) const { return used_.load() > Limit(distant); }
  // The tokens one job may hold: the budget shared evenly among the jobs running (their first
  // agents), so that the first jobs to ask do not leave the others with one agent each; the
  // slowest job ends the run.
  int FairShare(bool distant) const {
    const int jobs = std::max(1, firstAgents_());
    return (Limit(distant) + jobs - 1) / jobs;
  }
  int Whole() const { return whole_; }

 private:
  int Limit(bool distant) const {
    const int first = firstAgents_();
    return distant ? std::max(whole_, whole_ + threads_ - first) : std::max(0, whole_ - first);
  }
  const int whole_;
  const int threads_;
  std::function<int()> firstAgents_;
  std::atomic<int> used_{0};
};

// Agents whose row ended, kept for a row of the run that is still to come on their share with the
// same credentials: its first agent and its further ones need no logon of their own.
// With the budget's tokens they are no more than the whole budget; a token taken for a further
// agent ends the longest kept. AgentT has shareKey(), credentials() (comparable with ==) and
// EndInput() (it logs off and ends by itself; its destructor waits).
template <class AgentT>
class KeptAgents {
 public:
  using Credentials = std::decay_t<decltype(std::declval<const AgentT&>().credentials())>;
  // What one row of a run connects to.
  struct Row {
    std::string shareKey;
    Credentials credentials;
  };

  // rows: the run's rows in the order they are to run (none: nothing is kept).
  explicit KeptAgents(ExtraBudget& budget, std::vector<Row> rows = {}) : budget_(budget), rows_(std::move(rows)) {}
  ~KeptAgents() {
    if (owner_ == getpid()) {
      EndAll(agents_);
    } else {
      for (auto& a : agents_) a.release();
    }
  }
  KeptAgents(const KeptAgents&) = delete;
  KeptAgents& operator=(const KeptAgents&) = delete;

  // The run's rows up to index have started: none of them is still to come.
  void RowTaken(std::size_t index) {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    taken_ = std::max(taken_, std::min(index + 1, rows_.size()));
  }
  // Takes agent when a row still to come connects to its share with its credentials; the longest
  // kept makes room when the budget is full.
  bool Keep(std::unique_ptr<AgentT>& agent) {
    std::vector<std::unique_ptr<AgentT>*> one{&agent};
    return KeepAll(one, 0, nullptr) == 1;
  }
  // The same for the idle agents of a row that ends, which hold `tokens` of the budget between
  // them: those a row still to come wants are kept while the tokens out beside theirs leave room
  // in the whole (the longest kept make room), and handOver(i) gives the place of agents[i] back
  // as it is kept, under the lock. Those not kept stay where they are. How many were kept.
  int KeepAll(const std::vector<std::unique_ptr<AgentT>*>& agents, int tokens,
              const std::function<void(std::size_t)>& handOver) {
    std::list<std::unique_ptr<AgentT>> ending;
    int n = 0;
    {
      std::lock_guard<std::mutex> lock(m_);
      TakeOver();
      const int room = budget_.Whole() - (budget_.Used() - tokens);
      for (std::size_t i = 0; i < agents.size() && n < room; ++i) {
        std::unique_ptr<AgentT>& agent = *agents[i];
        if (!RowToCome(agent->shareKey(), agent->credentials())) continue;
        if (Kept() >= room) ending.splice(ending.end(), agents_, agents_.begin());
        if (handOver) handOver(i);
        agents_.push_back(std::move(agent));
        ++n;
      }
    }
    EndAll(ending);
    return n;
  }
  // The most recently kept agent of shareKey with these credentials that still stands (standing:
  // a kept agent that ended meanwhile is dropped); nullptr without one.
  std::unique_ptr<AgentT> Take(const std::string& shareKey, const Credentials& credentials,
                               const std::function<bool(AgentT&)>& standing = nullptr) {
    return TakeOne(shareKey, credentials, standing, nullptr);
  }
  // The same for a further agent: taken only with a token of the budget (distant: its limit).
  std::unique_ptr<AgentT> TakeFurther(const std::string& shareKey, const Credentials& credentials, bool distant,
                                      const std::function<bool(AgentT&)>& standing = nullptr) {
    return TakeOne(shareKey, credentials, standing, &distant);
  }
  // A token of the budget for a further agent; kept agents end while the tokens and they are
  // more than the whole budget. Under the lock, so that no agent is kept meanwhile.
  bool TakeToken(bool distant) {
    std::list<std::unique_ptr<AgentT>> ending;
    {
      std::lock_guard<std::mutex> lock(m_);
      TakeOver();
      if (!budget_.TryTake(distant)) return false;
      while (!agents_.empty() && budget_.Used() + Kept() > budget_.Whole())
        ending.splice(ending.end(), agents_, agents_.begin());
    }
    EndAll(ending);
    return true;
  }
  int Count() {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    return Kept();
  }
  // Whether an agent of shareKey with these credentials is kept.
  bool Holds(const std::string& shareKey, const Credentials& credentials) {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    return std::any_of(agents_.begin(), agents_.end(), [&](const std::unique_ptr<AgentT>& a) {
      return a->shareKey() == shareKey && a->credentials() == credentials;
    });
  }
  // Whether a row still to come connects to shareKey with these credentials.
  bool Wanted(const std::string& shareKey, const Credentials& credentials) {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    return RowToCome(shareKey, credentials);
  }

 private:
  int Kept() const { return static_cast<int>(agents_.size()); }
  // The candidate leaves the kept ones under the lock; whether it still stands is asked outside
  // it (an agent found ended is waited for), and one that does not is ended and the next tried.
  std::unique_ptr<AgentT> TakeOne(const std::string& shareKey, const Credentials& credentials,
                                  const std::function<bool(AgentT&)>& standing, const bool* tokenFor) {
    for (;;) {
      std::unique_ptr<AgentT> agent;
      {
        std::lock_guard<std::mutex> lock(m_);
        TakeOver();
        for (auto it = agents_.end(); it != agents_.begin();) {
          --it;
          if ((*it)->shareKey() != shareKey || !((*it)->credentials() == credentials)) continue;
          // The agent leaves the kept ones as its token comes: the two together stay within the whole.
          if (tokenFor && !budget_.TryTake(*tokenFor)) return nullptr;
          agent = std::move(*it);
          agents_.erase(it);
          break;
        }
      }
      if (!agent || !standing || standing(*agent)) return agent;
      if (tokenFor) budget_.Give();
      std::list<std::unique_ptr<AgentT>> ending;
      ending.push_back(std::move(agent));
      EndAll(ending);
    }
  }
  // Whether a row not yet started connects to shareKey with these credentials (the next such
  // row is commonly near: the scan ends there).
  bool RowToCome(const std::string& shareKey, const Credentials& credentials) const {
    for (std::size_t i = taken_; i < rows_.size(); ++i)
      if (rows_[i].shareKey == shareKey && rows_[i].credentials == credentials) return true;
    return false;
  }
  // All see their input end before the first is waited for.
  static void EndAll(std::list<std::unique_ptr<AgentT>>& agents) {
    for (auto& a : agents) a->EndInput();
    agents.clear();
  }
  // A forked copy of the process neither uses nor ends its parent's agents.
  void TakeOver() {
    if (owner_ == getpid()) return;
    for (auto& a : agents_) a.release();
    agents_.clear();
    taken_ = rows_.size();
    owner_ = getpid();
  }

  ExtraBudget& budget_;
  std::mutex m_;
  pid_t owner_ = getpid();
  const std::vector<Row> rows_;
  std::size_t taken_ = 0;  // rows_[0, taken_) have started
  std::list<std::unique_ptr<AgentT>> agents_;  // longest kept first
};

}  // namespace plat::smb
