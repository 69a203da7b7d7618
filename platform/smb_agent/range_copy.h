#pragma once
// A large copy over more than one agent of its server. Once the copy knows its source's size, its
// agent asks the console for helpers (Reply::Helpers); the console lends it idle agents of the
// same server and credentials, each as its socket (Op::Helper), or begins further ones for it.
// Once the temporary file is made and the source opened, a thread of the copying agent hands
// every helper ranges from the end of the file
// (Op::CopyRange), one at a time, while the copy moves its own bytes from the start on the
// agent's one libsmbclient thread; the copy goes on to its checks once every range has come back
// whole. Each range is its own request on the helper's own connection, so that several requests
// are in flight for one file.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs_backend.h"

namespace plat::agent {

// A helper's range: large enough that opening the two files for it costs little.
constexpr std::uint64_t kRangeBytes = 16u << 20;

// The copying agent's side. input: the console's socket, on which the helpers come; silenceMs:
// how long a helper may move nothing before its range has failed (ERROR_NETNAME_DELETED); ask
// sends the console the number of helpers wanted; tick runs about every 250 ms while Finish
// waits (the copy's progress); stopped ends the wait (ERROR_CANCELLED). Used by one copy at a
// time, on the agent's main thread.
class HelperRanges : public fs::detail::CopyRanges {
 public:
  HelperRanges(int input, int silenceMs, std::function<void(std::uint32_t)> ask, std::function<void()> tick,
               std::function<bool()> stopped);
  ~HelperRanges() override;
  HelperRanges(const HelperRanges&) = delete;
  HelperRanges& operator=(const HelperRanges&) = delete;

  // Asks for the helpers a file of size bytes may have, once per copy: their logons go on while
  // the copy makes its temporary file.
  void Expect(std::uint64_t size) override;
  void Begin(const std::string& from, const std::string& temp, std::uint64_t size) override;
  std::uint64_t Take(std::uint64_t offset, std::uint64_t want) override;
  BOOL Finish(std::uint64_t& moved) override;
  void Abandon() override;
  // The bytes the helpers have moved so far, ranges under way included.
  std::uint64_t Moved();

 private:
  using Clock = std::chrono::steady_clock;
  struct Helper {
    int fd = -1;
    bool busy = false, stopSent = false;
    std::uint64_t offset = 0, length = 0, progress = 0;
    std::string in;
    Clock::time_point last;
  };
  void Run();
  void TakeLent();
  void Read(Helper& h);
  void Lose(Helper& h, DWORD why);
  void FailLocked(DWORD why);
  void HandOut(Helper& h);
  void Wake();
  // Ends the thread once no helper is busy (bounded after a stop) and closes the helpers.
  void End(bool stop);

  const int input_;
  const int silenceMs_;
  std::function<void(std::uint32_t)> ask_;
  std::function<void()> tick_;
  std::function<bool()> stopped_;
  bool active_ = false;  // between Begin and the end, when helpers were asked for
  std::uint32_t asked_ = 0;  // helpers asked for
  std::thread thread_;
  int wake_[2] = {-1, -1};
  std::vector<Helper> helpers_;  // the thread's
  std::string pending_;          // part of a frame from the console
  bool inputClosed_ = false;

  std::mutex m_;
  std::condition_variable cv_;
  // Under m_: the bytes no one has taken yet are [front_, back_).
  std::string from_, temp_;
  std::uint64_t front_ = 0, back_ = 0;
  bool ending_ = false, stopping_ = false;
  Clock::time_point giveUpAt_;
  DWORD failure_ = ERROR_SUCCESS;
  std::uint64_t done_ = 0;    // bytes of ranges that came back whole
  std::uint64_t moving_ = 0;  // progress of the ranges under way
  int busy_ = 0;
  bool running_ = false;
};

// A helper's side: moves length bytes at offset of the existing file from into the existing
// file to (one of them on this agent's share, the other local or on it too), through
// fs::detail::Pump with options' buffer, progress and stop; moved: the bytes moved.
BOOL CopyRange(const std::string& from, const std::string& to, std::uint64_t offset, std::uint64_t length,
               const fs::detail::CopyOptions& options, std::uint64_t& moved);

}  // namespace plat::agent
