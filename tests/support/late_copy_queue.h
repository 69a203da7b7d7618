#pragma once
// A copy queue that stands in for a distant server's agents: it copies nothing and hands each
// outcome back only `lag` hand-overs later (or at Finish), optionally the held ones in reverse
// order. What each copy comes to is scripted by its destination; every copy handed over is
// recorded. Like the real queue, nothing starts while the thread's stop flag is set.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "transfer/server_item.h"

namespace jobtest {

using plat::fs::CopyOutcome;

class LateCopyQueue : public plat::fs::ICopyQueue {
 public:
  struct Script {
    int lag = 0;           // hand-overs an outcome waits for; 0: at once
    bool reversed = false;  // the held outcomes handed back last first
    // The outcome of a copy to a destination (ok unless it says otherwise).
    std::function<Outcome(const std::string& to)> outcomeOf;
    std::vector<std::string>* handedOver = nullptr;  // destinations of the copies started
  };
  explicit LateCopyQueue(Script script) : script_(std::move(script)) {}

  void Submit(std::uint64_t tag, const std::string&, const std::string& to, plat::fs::DestinationState, DWORD,
              const Deliver& deliver) override {
    Outcome outcome;
    outcome.tag = tag;
    const bool wanted = HandBack(deliver, script_.lag);
    if (!wanted || plat::fs::Interrupted()) {
      outcome.error = ERROR_CANCELLED;
      held_.push_back(outcome);
      HandBack(deliver, 0);
      return;
    }
    if (script_.handedOver) script_.handedOver->push_back(to);
    Outcome scripted = script_.outcomeOf ? script_.outcomeOf(to) : Outcome{};
    outcome.started = true;
    outcome.ok = scripted.error == ERROR_SUCCESS;
    outcome.error = scripted.error;
    outcome.busyMilliseconds = static_cast<std::int64_t>(held_.size() + 1);
    held_.push_back(outcome);
    if (script_.lag == 0) HandBack(deliver, 0);
  }

  void Finish(const Deliver& deliver) override { HandBack(deliver, 0); }

 private:
  // Hands back what waited longer than keep hand-overs; deliver's answer.
  bool HandBack(const Deliver& deliver, int keep) {
    std::vector<Outcome> ready;
    while (static_cast<int>(held_.size()) > keep) {
      ready.push_back(held_.front());
      held_.erase(held_.begin());
    }
    if (script_.reversed) std::reverse(ready.begin(), ready.end());
    return deliver(ready);
  }

  Script script_;
  std::vector<Outcome> held_;
};

inline CopyOutcome Failing(DWORD error) {
  CopyOutcome o;
  o.error = error;
  return o;
}

// A server whose share is a local folder (connect says what it is told, TRUE by default) and
// whose copies go to a LateCopyQueue.
class LateServer : public CServerItem {
 public:
  BOOL Connect() override { return connect ? connect() : TRUE; }
  BOOL Disconnect() override { return TRUE; }
  LateCopyQueue::Script script;
  std::function<BOOL()> connect;

 protected:
  CServerTransferRun::QueueMaker CopyQueueMaker() const override {
    return [this] { return std::make_unique<LateCopyQueue>(script); };
  }
};

}  // namespace jobtest
