// Copies run at once on several agents of one server; outcomes are handed back in the order
// the copies were handed over.
#include <poll.h>

#include <chrono>
#include <deque>
#include <vector>

#include "platform/agent_wire.h"
#include "platform/file_system.h"
#include "platform/fs_backend.h"
#include "platform/in_use_wait.h"
#include "platform/last_error.h"
#include "platform/smb_agent_client.h"

namespace plat::fs {
namespace {

using Clock = std::chrono::steady_clock;

std::int64_t MillisecondsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

// The share path a copy's agent serves, or "" when the copy runs here (local to local, or
// between two servers).
std::string AgentPathOf(const std::string& from, const std::string& to) {
  const bool a = IsSharePath(from), b = IsSharePath(to);
  if (a && b) return smb::SameServer(from, to) ? from : std::string();
  return a ? from : (b ? to : std::string());
}

}  // namespace

// The thread's busy agents are its copies' and logons': a request of the thread that finds
// them all busy waits here for one to end.
class CopyQueue::Impl : public smb::BusyAgents {
 public:
  Impl(int width, detail::WaitClock clock)
      : width_(width > 0 ? width : smb::CurrentAgentSettings().perServer), clock_(std::move(clock)), scope_(this) {}
  ~Impl() {
    Finish([](std::vector<Outcome>&) { return true; });
  }

  bool WaitForOne() override {
    if (InFlight() == 0 && logons_.empty()) return false;
    WaitAny();
    return true;
  }

  void Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
              DWORD attributes, const ICopyQueue::Deliver& ready) {
    const std::string agentPath = AgentPathOf(from, to);
    Item item;
    item.outcome.tag = tag;
    // Nothing starts after a stop, nor once the caller wants no further copy.
    const auto notStarted = [&] {
      item.outcome.error = ERROR_CANCELLED;
      item.done = true;
      items_.push_back(std::move(item));
      HandBack(ready);
    };
    if (Interrupted() || !HandBack(ready)) return notStarted();
    if (agentPath.empty()) {
      if (!Finish(ready)) return notStarted();
      const auto started = Clock::now();
      item.outcome.started = true;
      item.outcome.ok = CopyFile(from, to, false, destination, attributes) != FALSE;
      item.outcome.error = item.outcome.ok ? ERROR_SUCCESS : GetLastError();
      item.outcome.milliseconds = MillisecondsSince(started);
      busyMs_ += item.outcome.milliseconds;
      item.outcome.busyMilliseconds = busyMs_;
      item.done = true;
      items_.push_back(std::move(item));
      HandBack(ready);
      return;
    }
    item.to = to;
    item.agentPath = agentPath;
    item.mark = detail::CopyRunMark();
    smb::wire::Writer request;
    request.U8(static_cast<std::uint8_t>(smb::wire::Op::Copy))
        .Str(from)
        .Str(to)
        .U8(0)
        .U8(static_cast<std::uint8_t>(destination))
        .U32(attributes)
        .Str(item.mark);
    // An agent that is found gone when the request goes out (it died between files) is
    // replaced once.
    for (int attempt = 0;; ++attempt) {
      smb::Agent* agent = nullptr;
      for (;;) {
        Collect();
        if (!HandBack(ready)) return notStarted();
        agent = smb::AcquireAgent(agentPath, smb::Need::kCopy);
        if (agent) break;
        if (GetLastError() != ERROR_BUSY || Interrupted()) {
          // No agent at all: the copy fails with the reason.
          item.outcome.error = Interrupted() ? ERROR_CANCELLED : GetLastError();
          item.done = true;
          items_.push_back(std::move(item));
          HandBack(ready);
          return;
        }
        // Every agent is busy: a further one logs on while the copies go on, unless the job has
        // its width, the pool's bound is reached or the server refused one (then the job
        // carries on with those there are).
        if (Busy() + static_cast<int>(logons_.size()) < width_ && BeginFurther(agentPath, waited_)) waited_ = {};
        const auto waitFrom = Clock::now();
        WaitAny();
        waited_ += std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - waitFrom);
      }
      if (Interrupted()) {
        item.outcome.error = ERROR_CANCELLED;
        item.done = true;
        break;
      }
      item.started = Clock::now();
      item.outcome.started = true;
      if (agent->Send(request.Frame())) {
        if (InFlight() == 0) busySince_ = item.started;
        smb::HoldAgent(agent);
        item.agent = agent;
        break;
      }
      if (attempt > 0 || !agent->dead()) {
        item.outcome.error = GetLastError();
        item.done = true;
        break;
      }
    }
    items_.push_back(std::move(item));
    HandBack(ready);
  }

  // deliver's answer. The stopped copies' temporary files are removed before the outcomes are
  // handed back, so the row's end is told with them gone.
  bool Finish(const ICopyQueue::Deliver& ready) {
    while (InFlight() > 0) WaitAny();
    // No copy waits for a logon still under way; one that a later row on its share would take
    // (kept with the row's other agents) ends its logon first, so that that row logs on to nothing.
    for (smb::Agent* logon : logons_) {
      if (Interrupted() || !smb::WantedByALaterRow(*logon)) {
        smb::DropAgent(logon);
        continue;
      }
      while (smb::PollLogon(logon) == smb::Agent::Got::Nothing) {
        struct pollfd p{logon->fd(), POLLIN, 0};
        ::poll(&p, 1, 50);
      }
    }
    logons_.clear();
    RemoveLeftovers();
    return HandBack(ready);
  }

  bool Empty() const { return items_.empty(); }

  void Expect(const std::string& from, const std::string& to, std::uint64_t size) {
    const std::string agentPath = AgentPathOf(from, to);
    if (agentPath.empty() || Interrupted()) return;
    // The copy itself takes one of the width.
    BeginHelpers(agentPath, smb::wire::HelpersFor(size), 1);
  }

 private:
  struct Item {
    smb::Agent* agent = nullptr;  // while the copy is in flight
    bool done = false;
    Clock::time_point started;
    std::string to;
    std::string mark;  // of the temporary file's first name
    std::string agentPath;
    std::vector<smb::Agent*> lent;  // agents moving ranges of a large file for the copy
    Outcome outcome;
  };

  int InFlight() const {
    int n = 0;
    for (const Item& i : items_) n += i.agent ? 1 : 0;
    return n;
  }
  // Agents working for the copies: theirs and those lent to them.
  int Busy() const {
    int n = InFlight();
    for (const Item& i : items_) n += static_cast<int>(i.lent.size());
    return n;
  }

  // A large copy that asked for helpers gets the idle agents of its server, and further agents
  // begun for it within the job's width (they log on beside the copy and are lent once idle).
  void LendHelpers() {
    for (Item& item : items_) {
      if (!item.agent) continue;
      const std::size_t wanted = item.agent->helpersWanted();
      while (item.lent.size() < wanted) {
        smb::Agent* helper = smb::AcquireAgent(item.agentPath, smb::Need::kCopy);
        if (!helper) break;
        smb::HoldAgent(helper, smb::Lease::kLent);
        if (!item.agent->Lend(*helper)) {
          smb::FreeAgent(helper);
          break;
        }
        item.lent.push_back(helper);
      }
      BeginHelpers(item.agentPath, wanted - item.lent.size(), 0);
    }
  }

  // Begins further agents until `wanted` log on, within the job's width beside the copies in
  // flight and `coming` about to be.
  void BeginHelpers(const std::string& agentPath, std::size_t wanted, int coming) {
    while (logons_.size() < wanted && Busy() + coming + static_cast<int>(logons_.size()) < width_ &&
           BeginFurther(agentPath)) {
    }
  }

  // Begins one further agent (its logon goes on beside the copies) unless the server refused one
  // before: then the job carries on with those it has.
  bool BeginFurther(const std::string& agentPath, std::chrono::milliseconds waited = std::chrono::hours(24)) {
    if (extraRefused_) return false;
    smb::Agent* begun = smb::BeginExtraAgent(agentPath, waited);
    if (!begun) {
      if (GetLastError() != ERROR_BUSY) extraRefused_ = true;
      return false;
    }
    logons_.push_back(begun);
    return true;
  }

  // agentEnded: the agent was stopped or died in the copy, so its temporary file may be left.
  void End(Item& item, bool ok, DWORD error, bool agentEnded = false) {
    // The name the agent made; its first name when the agent could not tell it.
    std::string temporary = item.agent ? item.agent->temporary() : std::string();
    if (temporary.empty()) temporary = detail::TemporaryNameFor(detail::BackendFor(item.to), item.to, item.mark);
    item.agent = nullptr;
    // Helpers are idle again after the copy's success; after a failure their state is unknown.
    for (smb::Agent* helper : item.lent) {
      if (!ok) helper->Stop(error);
      smb::FreeAgent(helper);
    }
    item.lent.clear();
    item.done = true;
    item.outcome.ok = ok;
    item.outcome.error = ok ? ERROR_SUCCESS : error;
    item.outcome.milliseconds = MillisecondsSince(item.started);
    const auto now = Clock::now();
    const auto sinceBusy = std::chrono::duration_cast<std::chrono::milliseconds>(now - busySince_).count();
    if (InFlight() == 0) {
      busyMs_ += sinceBusy;
      item.outcome.busyMilliseconds = busyMs_;
    } else {
      item.outcome.busyMilliseconds = busyMs_ + sinceBusy;
    }
    if (agentEnded) leftovers_.push_back(temporary);
  }

  // Removes the temporary files of copies whose agents were stopped or died before they could
  // (over a fresh agent, whatever a stop says, but no longer than InterruptScope::kWorkAfterStop,
  // after the stop if one came, before the removal or during it, else from its start: a server
  // that broke the connection may not answer a new one either); a file the server still holds is
  // asked for again until the clock's limit. A server that does not answer keeps them until a
  // job of a later run sending there removes them.
  void RemoveLeftovers() {
    if (leftovers_.empty()) return;
    std::vector<std::string> temporaries;
    temporaries.swap(leftovers_);
    const DWORD keep = GetLastError();
    const InterruptScope bounded(InterruptScope::AfterStop{InterruptScope::kWorkAfterStop},
                                 Clock::now() + InterruptScope::kWorkAfterStop);
    const auto until = clock_.now() + clock_.limit;
    for (const std::string& temp : temporaries) {
      const bool share = IsSharePath(temp);
      if (share && unanswered_) continue;
      detail::Backend& b = detail::BackendFor(temp);
      for (;;) {
        if (b.RemoveFile(temp)) break;
        const DWORD e = GetLastError();
        // The server may not have closed yet what the ended connection held open.
        if (e == ERROR_SHARING_VIOLATION && clock_.now() < until) {
          clock_.sleep(std::chrono::milliseconds(100));
          continue;
        }
        if (share && (e == ERROR_BAD_NETPATH || e == ERROR_NETNAME_DELETED || e == ERROR_UNEXP_NET_ERR ||
                      e == ERROR_CANCELLED))
          unanswered_ = true;
        break;
      }
    }
    SetLastError(keep);
  }

  // Takes the results that have arrived; stops agents past their deadline, or all of them on a
  // stop. True when a copy or a logon ended.
  bool Collect() {
    bool ended = false;
    for (auto it = logons_.begin(); it != logons_.end();) {
      smb::Agent* agent = *it;
      switch (smb::PollLogon(agent)) {
        case smb::Agent::Got::Nothing:
          ++it;
          continue;
        case smb::Agent::Got::Result:
          break;
        case smb::Agent::Got::Lost:
          // The server would not take another connection now: the job goes on with those it has.
          if (GetLastError() != ERROR_CANCELLED) extraRefused_ = true;
          break;
      }
      it = logons_.erase(it);
      ended = true;
    }
    const bool stop = Interrupted();
    const auto now = Clock::now();
    for (Item& item : items_) {
      if (!item.agent) continue;
      smb::Agent& a = *item.agent;
      std::string result;
      // The agent is freed after End has read what it told.
      switch (a.Receive(result)) {
        case smb::Agent::Got::Result: {
          smb::wire::Reader r(result);
          const DWORD code = r.U32();
          // An agent whose connection broke could not remove its temporary file either, and is
          // not asked again: a request on its connection would wait out a deadline of its own.
          const bool broken = code == ERROR_NETNAME_DELETED || code == ERROR_UNEXP_NET_ERR;
          if (broken) a.Stop(code);
          End(item, r.ok() && code == ERROR_SUCCESS, r.ok() ? code : ERROR_INVALID_DATA, broken);
          smb::FreeAgent(&a);
          ended = true;
          continue;
        }
        case smb::Agent::Got::Lost:
          End(item, false, a.lostReason(), true);
          smb::FreeAgent(&a);
          ended = true;
          continue;
        case smb::Agent::Got::Nothing:
          break;
      }
      if (stop || a.Overdue(now)) {
        const DWORD why = stop ? ERROR_CANCELLED : ERROR_NETNAME_DELETED;
        a.Stop(why);
        // A server that let its deadline pass is not logged on to again for the temporary file
        // (a logon would wait out a deadline of its own): a later run's clean-up removes it.
        if (!stop) unanswered_ = true;
        End(item, false, why, true);
        smb::FreeAgent(&a);
        ended = true;
      }
    }
    // A copy that asked for helpers, or an agent that logged on, is lent in this round.
    if (!stop) LendHelpers();
    return ended;
  }

  void WaitAny() {
    while (!Collect()) {
      std::vector<struct pollfd> fds;
      for (const Item& i : items_) {
        if (i.agent) fds.push_back({i.agent->fd(), POLLIN, 0});
      }
      for (const smb::Agent* logon : logons_) fds.push_back({logon->fd(), POLLIN, 0});
      if (fds.empty()) return;
      ::poll(fds.data(), fds.size(), 50);
    }
  }

  // Hands the outcomes that are ready, in order, to the caller; its answer.
  bool HandBack(const ICopyQueue::Deliver& deliver) {
    std::vector<Outcome> ready;
    while (!items_.empty() && items_.front().done) {
      ready.push_back(items_.front().outcome);
      items_.pop_front();
    }
    return deliver(ready);
  }

  const int width_;
  const detail::WaitClock clock_;
  smb::BusyAgentsScope scope_;
  bool extraRefused_ = false;
  // How long copies waited for a busy agent since the last further agent was begun.
  std::chrono::milliseconds waited_{0};
  std::vector<smb::Agent*> logons_;  // further agents of this thread logging on
  std::deque<Item> items_;
  // Wall time with at least one copy in flight: the total of the spans that ended, and the
  // start of the current one.
  std::int64_t busyMs_ = 0;
  Clock::time_point busySince_;
  std::vector<std::string> leftovers_;  // temporary files that may be left
  bool unanswered_ = false;             // a removal found the server not answering
};

namespace {
// A server that still holds a stopped copy's temporary file is asked again for up to 3 s.
detail::WaitClock LeftoverClock() {
  detail::WaitClock clock;
  clock.limit = std::chrono::milliseconds(3000);
  return clock;
}
}  // namespace

CopyQueue::CopyQueue(int width) : impl_(std::make_unique<Impl>(width, LeftoverClock())) {}
CopyQueue::CopyQueue(int width, const detail::WaitClock& clock) : impl_(std::make_unique<Impl>(width, clock)) {}
CopyQueue::~CopyQueue() = default;
void CopyQueue::Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
                       DWORD destinationAttributes, const Deliver& deliver) {
  impl_->Submit(tag, from, to, destination, destinationAttributes, deliver);
}
void CopyQueue::Finish(const Deliver& deliver) { impl_->Finish(deliver); }
void CopyQueue::Expect(const std::string& from, const std::string& to, std::uint64_t size) {
  impl_->Expect(from, to, size);
}
namespace {
ICopyQueue::Deliver AppendTo(std::vector<CopyOutcome>& ready) {
  return [&ready](std::vector<CopyOutcome>& outcomes) {
    ready.insert(ready.end(), outcomes.begin(), outcomes.end());
    return true;
  };
}
}  // namespace
void CopyQueue::Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
                       DWORD destinationAttributes, std::vector<Outcome>& ready) {
  impl_->Submit(tag, from, to, destination, destinationAttributes, AppendTo(ready));
}
void CopyQueue::Finish(std::vector<Outcome>& ready) { impl_->Finish(AppendTo(ready)); }
bool CopyQueue::Empty() const { return impl_->Empty(); }

}  // namespace plat::fs
