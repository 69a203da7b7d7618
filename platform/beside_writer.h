#pragma once
// Writes a stream's buffers on a thread of its own, one at a time, while the caller reads the next.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "platform/fs_backend.h"

namespace plat::fs::detail {

class BesideWriter {
 public:
  // out: a stream that may be written on another thread (Stream::WritesBeside).
  explicit BesideWriter(Stream& out);
  ~BesideWriter();  // waits for the write in flight
  BesideWriter(const BesideWriter&) = delete;
  BesideWriter& operator=(const BesideWriter&) = delete;

  // Starts writing size bytes from data, which stay untouched until Wait returns.
  void Write(const char* data, std::size_t size);
  // Waits for the write in flight: FALSE with its error set on this thread when it failed.
  BOOL Wait();

 private:
  void Run();

  Stream& out_;
  std::mutex m_;
  std::condition_variable cv_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  bool busy_ = false, quit_ = false;
  DWORD failure_ = ERROR_SUCCESS;
  std::thread thread_;
};

}  // namespace plat::fs::detail
