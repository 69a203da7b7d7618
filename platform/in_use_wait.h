#pragma once
// Waits for a file that another client holds for a moment, on a clock that tests may give.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

#include "platform/fs_backend.h"
#include "platform/last_error.h"

namespace plat::fs::detail {

struct WaitClock {
  using TimePoint = std::chrono::steady_clock::time_point;
  std::function<TimePoint()> now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::milliseconds)> sleep = [](std::chrono::milliseconds d) {
    std::this_thread::sleep_for(d);
  };
  std::chrono::milliseconds limit{10000};
};

// Waits out a file that another copy or reader holds for a moment (two rows writing one name on
// one share): a step is run again while it fails with the file in use, for up to the clock's
// limit in all (10 s), then fails with ERROR_SHARING_VIOLATION. The wait counts as progress of
// the copy; a stop ends it with ERROR_CANCELLED.
class InUseWait {
 public:
  InUseWait(const CopyOptions& options, std::uint64_t moved, WaitClock clock = {})
      : options_(options), moved_(moved), clock_(std::move(clock)), until_(clock_.now() + clock_.limit) {}
  template <class Step>
  BOOL Retry(Step step) {
    for (;;) {
      if (step()) return TRUE;
      const DWORD code = GetLastError();
      if (code != ERROR_SHARING_VIOLATION && code != ERROR_LOCK_VIOLATION) return FALSE;
      if (GiveUp()) return FALSE;
      clock_.sleep(std::chrono::milliseconds(pauseMs_));
      pauseMs_ = std::min(pauseMs_ * 2, 200);
    }
  }

  // Between tries of a step (Retry), or rounds of one that another client keeps undoing (it
  // replaced the destination again): true, with the last error set, once the limit has passed
  // (ERROR_SHARING_VIOLATION) or a stop came (ERROR_CANCELLED); else the wait counts as progress.
  bool GiveUp() {
    DWORD why = ERROR_SUCCESS;
    if (clock_.now() >= until_) why = ERROR_SHARING_VIOLATION;
    else if (options_.stopped && options_.stopped()) why = ERROR_CANCELLED;
    if (why != ERROR_SUCCESS) {
      SetLastError(why);
      return true;
    }
    if (options_.progress) options_.progress(moved_);
    return false;
  }

 private:
  const CopyOptions& options_;
  std::uint64_t moved_;
  WaitClock clock_;
  WaitClock::TimePoint until_;
  int pauseMs_ = 5;
};

// Removes an old file that stepped aside, and makes sure it went. Another client may still hold
// it open for a moment (it looked the file up, or libsmbclient's own rename marked it for
// removal under its old name before it moved): the server then refuses, or only marks it, and a
// file marked under its old name survives its last close. So it is removed again until a lookup
// finds it gone, every 50 ms for up to the clock's limit (2 s on the agents). remove() returns 0
// or the errno of its failure; gone() is true when a lookup finds the file gone.
template <class Remove, class Gone>
void RemoveUntilGone(Remove remove, Gone gone, const WaitClock& clock) {
  const WaitClock::TimePoint until = clock.now() + clock.limit;
  for (;;) {
    const int err = remove();
    if (err != 0 && err != EBUSY && err != EINVAL && err != EACCES) return;
    if (gone()) return;
    if (clock.now() >= until) return;
    clock.sleep(std::chrono::milliseconds(50));
  }
}

}  // namespace plat::fs::detail
