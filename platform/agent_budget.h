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

namespace plat::smb {

// The process-wide bound on agents beyond the first one per thread and server: `whole` tokens
// (twice the cores). A server that answers at once gets further agents only while the first
// agents alive leave room in it (the agents together no more than the whole): its rows keep the
// cores busy, and more connections only add logons. A distant server's rows wait on the network:
// they may take the whole budget.
class ExtraBudget {
 public:
  // firstAgents: how many first agents (one per thread and server) are alive now.
  ExtraBudget(int whole, std::function<int()> firstAgents) : whole_(whole), firstAgents_(std::move(firstAgents)) {}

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
  int Limit(bool distant) const { return distant ? whole_ : std::max(0, whole_ - firstAgents_()); }
  const int whole_;
  std::function<int()> firstAgents_;
  std::atomic<int> used_{0};
};

// Agents whose connection ended while runs are in progress, kept for the next use of their share
// with the same credentials. With the budget's tokens they are no more than the whole budget; a
// token taken for a further agent ends the longest kept. AgentT has shareKey(), credentials()
// (comparable with ==) and EndInput() (it logs off and ends by itself; its destructor waits).
template <class AgentT>
class KeptAgents {
 public:
  explicit KeptAgents(ExtraBudget& budget) : budget_(budget) {}
  ~KeptAgents() {
    if (owner_ == getpid()) {
      EndAll(agents_);
    } else {
      for (auto& a : agents_) a.release();
    }
  }
  KeptAgents(const KeptAgents&) = delete;
  KeptAgents& operator=(const KeptAgents&) = delete;

  void BeginRun() {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    ++runs_;
  }
  // The last run's end ends every kept agent.
  void EndRun() {
    std::list<std::unique_ptr<AgentT>> ending;
    {
      std::lock_guard<std::mutex> lock(m_);
      TakeOver();
      if (runs_ > 0 && --runs_ > 0) return;
      ending.swap(agents_);
    }
    EndAll(ending);
  }
  // Takes agent when a run is in progress; the longest kept makes room when the budget is full.
  bool Keep(std::unique_ptr<AgentT>& agent) {
    std::list<std::unique_ptr<AgentT>> ending;
    {
      std::lock_guard<std::mutex> lock(m_);
      TakeOver();
      if (runs_ == 0) return false;
      if (budget_.Used() + Kept() >= budget_.Whole()) {
        if (agents_.empty()) return false;
        ending.splice(ending.end(), agents_, agents_.begin());
      }
      agents_.push_back(std::move(agent));
    }
    EndAll(ending);
    return true;
  }
  // The most recently kept agent of shareKey with these credentials; nullptr without one.
  template <class Credentials>
  std::unique_ptr<AgentT> Take(const std::string& shareKey, const Credentials& credentials) {
    std::lock_guard<std::mutex> lock(m_);
    TakeOver();
    for (auto it = agents_.rbegin(); it != agents_.rend(); ++it) {
      if ((*it)->shareKey() != shareKey || !((*it)->credentials() == credentials)) continue;
      std::unique_ptr<AgentT> agent = std::move(*it);
      agents_.erase(std::next(it).base());
      return agent;
    }
    return nullptr;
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

 private:
  int Kept() const { return static_cast<int>(agents_.size()); }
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
    runs_ = 0;
    owner_ = getpid();
  }

  ExtraBudget& budget_;
  std::mutex m_;
  pid_t owner_ = getpid();
  int runs_ = 0;
  std::list<std::unique_ptr<AgentT>> agents_;  // longest kept first
};

}  // namespace plat::smb
