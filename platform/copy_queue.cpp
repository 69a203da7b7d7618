// Copies run at once on several agents of one server; outcomes are handed back in the order
// the copies were handed over.
#include <poll.h>

#include <chrono>
#include <deque>
#include <vector>

#include "platform/agent_wire.h"
#include "platform/file_system.h"
#include "platform/fs_backend.h"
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

class CopyQueue::Impl {
 public:
  explicit Impl(int width) : width_(width > 0 ? width : smb::CurrentAgentSettings().perServer) {}
  ~Impl() {
    std::vector<Outcome> ignored;
    Finish(ignored);
  }

  void Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
              DWORD attributes, std::vector<Outcome>& ready) {
    const std::string agentPath = AgentPathOf(from, to);
    if (agentPath.empty()) {
      Finish(ready);
      const auto started = Clock::now();
      Outcome o{tag};
      o.ok = CopyFile(from, to, false, destination, attributes) != FALSE;
      o.error = o.ok ? ERROR_SUCCESS : GetLastError();
      o.milliseconds = MillisecondsSince(started);
      ready.push_back(o);
      return;
    }
    Item item;
    item.outcome.tag = tag;
    smb::Agent* agent = nullptr;
    for (;;) {
      Collect(false);
      Deliver(ready);
      const int inFlight = InFlight();
      if (inFlight < width_ && !(inFlight > 0 && extraRefused_)) {
        agent = smb::AcquireAgent(agentPath, inFlight > 0);
        if (agent) break;
        if (inFlight == 0 || Interrupted()) {
          // No agent at all: the copy fails with the reason.
          item.outcome.error = GetLastError();
          item.done = true;
          items_.push_back(std::move(item));
          Deliver(ready);
          return;
        }
        // No further agent for now (the process's bound, or the server refuses another
        // connection): carry on with those there are.
        if (GetLastError() != ERROR_BUSY) extraRefused_ = true;
      }
      WaitAny();
    }
    detail::CopyOptions options;
    options.destination = destination;
    options.destinationAttributes = attributes;
    smb::wire::Writer request;
    request.U8(static_cast<std::uint8_t>(smb::wire::Op::Copy))
        .Str(from)
        .Str(to)
        .U8(0)
        .U8(static_cast<std::uint8_t>(destination))
        .U32(attributes);
    item.started = Clock::now();
    if (!agent->Send(request.Frame())) {
      item.outcome.error = GetLastError();
      item.done = true;
    } else {
      agent->busy = true;
      item.agent = agent;
    }
    items_.push_back(std::move(item));
    Deliver(ready);
  }

  void Finish(std::vector<Outcome>& ready) {
    while (InFlight() > 0) WaitAny();
    Deliver(ready);
  }

  bool Empty() const { return items_.empty(); }

 private:
  struct Item {
    smb::Agent* agent = nullptr;  // while the copy is in flight
    bool done = false;
    Clock::time_point started;
    Outcome outcome;
  };

  static bool Interrupted() {
    const std::atomic<int>* flag = CurrentInterrupt();
    return flag && flag->load() != 0;
  }

  int InFlight() const {
    int n = 0;
    for (const Item& i : items_) n += i.agent ? 1 : 0;
    return n;
  }

  void End(Item& item, bool ok, DWORD error) {
    item.agent = nullptr;
    item.done = true;
    item.outcome.ok = ok;
    item.outcome.error = ok ? ERROR_SUCCESS : error;
    item.outcome.milliseconds = MillisecondsSince(item.started);
  }

  // Takes the results that have arrived; stops agents past their deadline, or all of them on a
  // stop. True when a copy ended.
  bool Collect(bool) {
    bool ended = false;
    const bool stop = Interrupted();
    const auto now = Clock::now();
    for (Item& item : items_) {
      if (!item.agent) continue;
      smb::Agent& a = *item.agent;
      std::string result;
      switch (a.Receive(result)) {
        case smb::Agent::Got::Result: {
          a.busy = false;
          smb::wire::Reader r(result);
          const DWORD code = r.U32();
          End(item, r.ok() && code == ERROR_SUCCESS, r.ok() ? code : ERROR_INVALID_DATA);
          ended = true;
          continue;
        }
        case smb::Agent::Got::Lost:
          End(item, false, a.lostReason());
          ended = true;
          continue;
        case smb::Agent::Got::Nothing:
          break;
      }
      if (stop || a.Overdue(now)) {
        const DWORD why = stop ? ERROR_CANCELLED : ERROR_NETNAME_DELETED;
        a.Stop(why);
        End(item, false, why);
        ended = true;
      }
    }
    return ended;
  }

  void WaitAny() {
    while (!Collect(false)) {
      std::vector<struct pollfd> fds;
      for (const Item& i : items_) {
        if (i.agent) fds.push_back({i.agent->fd(), POLLIN, 0});
      }
      if (fds.empty()) return;
      ::poll(fds.data(), fds.size(), 50);
    }
  }

  void Deliver(std::vector<Outcome>& ready) {
    while (!items_.empty() && items_.front().done) {
      ready.push_back(items_.front().outcome);
      items_.pop_front();
    }
  }

  const int width_;
  bool extraRefused_ = false;
  std::deque<Item> items_;
};

CopyQueue::CopyQueue(int width) : impl_(std::make_unique<Impl>(width)) {}
CopyQueue::~CopyQueue() = default;
void CopyQueue::Submit(std::uint64_t tag, const std::string& from, const std::string& to, DestinationState destination,
                       DWORD destinationAttributes, std::vector<Outcome>& ready) {
  impl_->Submit(tag, from, to, destination, destinationAttributes, ready);
}
void CopyQueue::Finish(std::vector<Outcome>& ready) { impl_->Finish(ready); }
bool CopyQueue::Empty() const { return impl_->Empty(); }

}  // namespace plat::fs
