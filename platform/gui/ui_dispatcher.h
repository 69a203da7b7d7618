#pragma once
// The one way worker threads reach windows: a call is posted to the user-interface thread, or
// run there while the calling worker waits (a "sent message"; on the user-interface thread
// itself it runs inline).
//
// Deadlock rule: a worker may wait in Send only while the user-interface thread keeps handling
// events. So the user-interface thread never waits for a worker (no join, no lock that a worker
// holds across a Send, no busy wait) while the dispatcher is open. Code that must wait for
// workers (tearing a window down during a run) first calls Shutdown: every waiting and later
// Send then returns false at once without running its call, and posts are dropped.
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace plat::gui {

class IUiDispatcher {
 public:
  virtual ~IUiDispatcher() = default;
  // Queues fn to run on the user-interface thread; calls run in the order they were queued.
  // Safe from any thread. Dropped after Shutdown.
  virtual void Post(std::function<void()> fn) = 0;
  // Runs fn on the user-interface thread and waits for it; inline when called there. True
  // when fn ran; false after Shutdown. An exception thrown by fn reaches the caller.
  virtual bool Send(std::function<void()> fn) = 0;
  virtual bool IsUiThread() const = 0;
  // Releases every waiting sender and refuses further calls. Idempotent.
  virtual void Shutdown() = 0;
  virtual bool IsShutDown() const = 0;
};

// Shared machinery of the two dispatchers: the waiting senders and the shutdown flag.
class UiDispatcherBase : public IUiDispatcher {
 public:
  bool Send(std::function<void()> fn) override;
  void Shutdown() override;
  bool IsShutDown() const override;

 protected:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    bool shutDown = false;
  };
  // Hands a call to the user-interface thread's queue (the dispatcher's own, or wx's); false
  // when there is no queue to take it.
  virtual bool Enqueue(std::function<void()> fn) = 0;
  // A call wrapped so that it does nothing once the dispatcher is shut down.
  std::function<void()> Guard(std::function<void()> fn) const;

  std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Posts through wx's event queue (wxTheApp->CallAfter); the user-interface thread is wx's main
// thread. Needs a wx application object.
class WxUiDispatcher : public UiDispatcherBase {
 public:
  WxUiDispatcher();
  ~WxUiDispatcher() override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const override;

 protected:
  bool Enqueue(std::function<void()> fn) override;
};

// A queue for code without wx (tests, headless use): the thread that constructs it is the
// user-interface thread, and it runs the queued calls when it calls RunPending or WaitAndRun.
class QueueUiDispatcher : public UiDispatcherBase {
 public:
  QueueUiDispatcher();
  ~QueueUiDispatcher() override;
  void Post(std::function<void()> fn) override;
  bool IsUiThread() const override;

  // On the user-interface thread: runs every call queued so far (and those they queue); returns
  // how many ran.
  int RunPending();
  // Waits until a call is queued, then runs the queue as RunPending. Returns how many ran
  // (0 only after Shutdown).
  int WaitAndRun();
  // Runs queued calls, waiting for more, until done() is true (checked after each call).
  void RunUntil(const std::function<bool()>& done);
  std::size_t PendingCount() const;
  void Shutdown() override;

 protected:
  bool Enqueue(std::function<void()> fn) override;

 private:
  std::thread::id uiThread_;
  mutable std::mutex queueMutex_;
  std::condition_variable queueCv_;
  std::deque<std::function<void()>> queue_;
};

// The process's dispatcher: what windows and their engines use unless given another one.
// A WxUiDispatcher made on first use when none was installed.
IUiDispatcher& UiDispatcher();
// Tests install their own (nullptr restores the default). Returns the previous one.
IUiDispatcher* SetUiDispatcher(IUiDispatcher* dispatcher);

}  // namespace plat::gui
