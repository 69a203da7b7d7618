/*
 * Writes one buffer at a time to the stream on a worker thread, so the caller can fill the next
 * buffer meanwhile. Write waits for the previous write to end before posting, Wait reports the
 * first failure since the last Wait, and the destructor lets the write in flight finish before the
 * thread quits.
 */
#include "platform/beside_writer.h"

#include <signal.h>

#include "platform/last_error.h"

namespace plat::fs::detail {

BesideWriter::BesideWriter(Stream& out) : out_(out) {
  // Signals (a stop) are the caller's thread's, never the writer's.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  thread_ = std::thread([this] { Run(); });
  // Only the new thread keeps every signal blocked; the caller's own mask comes back unchanged.
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

BesideWriter::~BesideWriter() {
  {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !busy_; });
    quit_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void BesideWriter::Write(const char* data, std::size_t size) {
  {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return !busy_; });
    data_ = data;
    size_ = size;
    busy_ = true;
  }
  cv_.notify_all();
}

BOOL BesideWriter::Wait() {
  std::unique_lock<std::mutex> lock(m_);
  cv_.wait(lock, [this] { return !busy_; });
  if (failure_ == ERROR_SUCCESS) return TRUE;
  const DWORD code = failure_;
  failure_ = ERROR_SUCCESS;
  return Fail(code);
}

void BesideWriter::Run() {
  std::unique_lock<std::mutex> lock(m_);
  for (;;) {
    cv_.wait(lock, [this] { return busy_ || quit_; });
    if (!busy_) return;
    const char* data = data_;
    const std::size_t size = size_;
    lock.unlock();
    // Runs unlocked so Write and Wait callers can block on cv_ meanwhile; data stays untouched
    // until busy_ clears.
    const DWORD code = out_.Write(data, size) ? ERROR_SUCCESS : GetLastError();
    lock.lock();
    // Keeps the first error until Wait reads and clears it.
    if (failure_ == ERROR_SUCCESS) failure_ = code;
    busy_ = false;
    cv_.notify_all();
  }
}

}  // namespace plat::fs::detail
