#include "platform/agent_pool.h"

namespace plat::smb {

namespace {
thread_local BusyAgents* t_busyAgents = nullptr;

// The pools whose lanes this thread has: theirs end at its exit.
struct LanesAtExit {
  std::vector<std::weak_ptr<ThreadLanesOwner>> owners;
  ~LanesAtExit() {
    for (auto& weak : owners)
      if (auto owner = weak.lock()) owner->ThreadEnded();
  }
};
thread_local LanesAtExit t_lanesAtExit;
}  // namespace

BusyAgentsScope::BusyAgentsScope(BusyAgents* holder) : outer_(t_busyAgents) { t_busyAgents = holder; }
BusyAgentsScope::~BusyAgentsScope() { t_busyAgents = outer_; }
BusyAgents* ThisThreadsBusyAgents() { return t_busyAgents; }

void EndLanesAtThreadExit(std::weak_ptr<ThreadLanesOwner> owner) {
  if (owner.expired()) return;
  auto& owners = t_lanesAtExit.owners;
  // Pools that ended meanwhile make room.
  owners.erase(std::remove_if(owners.begin(), owners.end(), [](const auto& w) { return w.expired(); }), owners.end());
  owners.push_back(std::move(owner));
}

}  // namespace plat::smb
