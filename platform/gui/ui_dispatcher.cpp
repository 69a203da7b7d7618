/*
 * Carries calls from worker threads to the user-interface thread. Both dispatchers share
 * UiDispatcherBase's State, which holds a mutex, a condition variable and the shutdown flag behind
 * a shared pointer that every queued call captures, so a call that runs late still reads a live
 * flag. Post queues a Guard-wrapped call, while Send queues its own wrapper and sleeps on the
 * shared condition variable. WxUiDispatcher queues into wx through CallAfter, and
 * QueueUiDispatcher into a deque that its own thread drains.
 */
#include "platform/gui/ui_dispatcher.h"

#include <exception>
#include <utility>

#include <wx/app.h>
#include <wx/thread.h>

namespace plat::gui {

// ---- Shared part ----

std::function<void()> UiDispatcherBase::Guard(std::function<void()> fn) const {
  // Captures the state rather than this, so the wrapper stays usable after the dispatcher is
  // destroyed; fn runs outside the lock, so it may Post or Send in turn.
  return [st = state_, fn = std::move(fn)] {
    {
      std::lock_guard<std::mutex> lock(st->mutex);
      if (st->shutDown) return;
    }
    fn();
  };
}

bool UiDispatcherBase::Send(std::function<void()> fn) {
  if (IsShutDown()) return false;
  if (IsUiThread()) {
    // The call runs inline here, since queuing it and waiting would block the very thread that
    // must run it.
    fn();
    return true;
  }
  // The sender waits until its call has run; a shutdown releases it only while the call has not
  // begun (a begun call may refer to the sender's locals, so the sender waits for its end).
  struct Call {
    bool started = false;
    bool finished = false;
    std::exception_ptr error;
  };
  auto call = std::make_shared<Call>();
  auto st = state_;
  const bool queued = Enqueue([st, call, fn = std::move(fn)] {
    {
      std::lock_guard<std::mutex> lock(st->mutex);
      if (st->shutDown) return;
      // Set under the lock that Shutdown takes: either the shutdown comes first and the call is
      // skipped, or the sender stays until the call ends.
      call->started = true;
    }
    try {
      fn();
    } catch (...) {
      // The exception is carried back and rethrown on the sender's thread instead of escaping into
      // the event loop.
      call->error = std::current_exception();
    }
    std::lock_guard<std::mutex> lock(st->mutex);
    call->finished = true;
    st->cv.notify_all();
  });
  // With no queue to take the call, returning here keeps the sender from waiting forever.
  if (!queued) return false;
  std::unique_lock<std::mutex> lock(st->mutex);
  st->cv.wait(lock, [&] { return call->finished || (st->shutDown && !call->started); });
  if (!call->finished) return false;
  if (call->error) std::rethrow_exception(call->error);
  return true;
}

void UiDispatcherBase::Shutdown() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->shutDown = true;
  state_->cv.notify_all();
}

bool UiDispatcherBase::IsShutDown() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->shutDown;
}

// ---- wx ----

WxUiDispatcher::WxUiDispatcher() = default;

WxUiDispatcher::~WxUiDispatcher() { Shutdown(); }

void WxUiDispatcher::Post(std::function<void()> fn) {
  if (IsShutDown()) return;
  Enqueue(Guard(std::move(fn)));
}

bool WxUiDispatcher::IsUiThread() const { return wxIsMainThread(); }

bool WxUiDispatcher::Enqueue(std::function<void()> fn) {
  // The application object outlives every window; CallAfter queues thread-safely and wakes the
  // event loop (a modal dialog's loop included).
  wxAppConsole* app = wxAppConsole::GetInstance();
  if (!app) return false;
  app->CallAfter(std::move(fn));
  wxWakeUpIdle();
  return true;
}

// ---- Queue ----

QueueUiDispatcher::QueueUiDispatcher() : uiThread_(std::this_thread::get_id()) {}

QueueUiDispatcher::~QueueUiDispatcher() {
  Shutdown();
  // Wrappers still queued are destroyed without running.
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.clear();
}

void QueueUiDispatcher::Post(std::function<void()> fn) {
  if (IsShutDown()) return;
  Enqueue(Guard(std::move(fn)));
}

bool QueueUiDispatcher::IsUiThread() const { return std::this_thread::get_id() == uiThread_; }

bool QueueUiDispatcher::Enqueue(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.push_back(std::move(fn));
  queueCv_.notify_all();
  return true;
}

void QueueUiDispatcher::Shutdown() {
  UiDispatcherBase::Shutdown();
  std::lock_guard<std::mutex> lock(queueMutex_);
  // Wakes a WaitAndRun blocked on an empty queue; it then finds nothing and returns 0.
  queueCv_.notify_all();
}

int QueueUiDispatcher::RunPending() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> lock(queueMutex_);
      // The lock is released before each call runs, so calls may queue more, and this same pass
      // runs them.
      if (queue_.empty()) return ran;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
    ++ran;
  }
}

int QueueUiDispatcher::WaitAndRun() {
  {
    std::unique_lock<std::mutex> lock(queueMutex_);
    queueCv_.wait(lock, [&] { return !queue_.empty() || IsShutDown(); });
  }
  return RunPending();
}

void QueueUiDispatcher::RunUntil(const std::function<bool()>& done) {
  RunPending();
  while (!done()) {
    std::function<void()> fn;
    {
      std::unique_lock<std::mutex> lock(queueMutex_);
      queueCv_.wait(lock, [&] { return !queue_.empty(); });
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
  }
}

std::size_t QueueUiDispatcher::PendingCount() const {
  std::lock_guard<std::mutex> lock(queueMutex_);
  return queue_.size();
}

// ---- The process's dispatcher ----

namespace {
std::mutex g_dispatcherMutex;
IUiDispatcher* g_installed = nullptr;
}  // namespace

IUiDispatcher& UiDispatcher() {
  std::lock_guard<std::mutex> lock(g_dispatcherMutex);
  if (g_installed) return *g_installed;
  // Allocated on first use and never deleted, so the reference stays valid until the process ends.
  static WxUiDispatcher* wxDispatcher = new WxUiDispatcher;  // lives as long as the process
  return *wxDispatcher;
}

IUiDispatcher* SetUiDispatcher(IUiDispatcher* dispatcher) {
  std::lock_guard<std::mutex> lock(g_dispatcherMutex);
  IUiDispatcher* previous = g_installed;
  g_installed = dispatcher;
  return previous;
}

}  // namespace plat::gui
