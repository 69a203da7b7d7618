// The waits for a file another client holds, on a clock of the test's own.
#include "platform/in_use_wait.h"

#include <gtest/gtest.h>

namespace {
namespace detail = plat::fs::detail;
using std::chrono::milliseconds;

// A step that fails while the file is in use is tried again until it succeeds, the limit passes
// or a stop comes; other failures end it at once.
TEST(InUseWait, RetriesAFileInUseUntilItsLimit) {
  const struct {
    const char* what;
    int busyTries;     // tries that find the file in use before it is free (-1: never free)
    DWORD otherError;  // a failure that is no "in use" (0: none)
    int stopAfter;     // tries before a stop (-1: none)
    BOOL result;
    DWORD error;
    int tries;
  } cases[] = {
      {"free at once", 0, 0, -1, TRUE, ERROR_SUCCESS, 1},
      {"in use for a moment", 3, 0, -1, TRUE, ERROR_SUCCESS, 4},
      {"in use past the limit", -1, 0, -1, FALSE, ERROR_SHARING_VIOLATION, 56},  // 10 s of pauses from 5 ms up to 200 ms
      {"another failure", 0, ERROR_ACCESS_DENIED, -1, FALSE, ERROR_ACCESS_DENIED, 1},
      {"a stop while waiting", -1, 0, 2, FALSE, ERROR_CANCELLED, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    detail::WaitClock::TimePoint now{};
    detail::WaitClock clock;
    clock.now = [&] { return now; };
    clock.sleep = [&](milliseconds d) { now += d; };
    int tries = 0, progress = 0;
    detail::CopyOptions options;
    options.progress = [&](std::uint64_t) { ++progress; };
    options.stopped = [&] { return c.stopAfter >= 0 && tries > c.stopAfter; };
    const BOOL result = detail::InUseWait(options, 0, clock).Retry([&] {
      ++tries;
      if (c.otherError) return plat::Fail(c.otherError);
      if (c.busyTries < 0 || tries <= c.busyTries) return plat::Fail(ERROR_SHARING_VIOLATION);
      return TRUE;
    });
    EXPECT_EQ(result, c.result);
    if (!result) {
      EXPECT_EQ(plat::GetLastError(), c.error);
    }
    EXPECT_EQ(tries, c.tries);
    // Every wait counts as progress of the copy.
    EXPECT_EQ(progress, std::max(0, tries - 1));
  }
}

// Rounds that another writer of the name keeps winning go on within the same limit as a file in
// use, as progress of the copy; its end or a stop gives up with the reason.
TEST(InUseWait, RoundsLostToAnotherWriterGiveUpOnlyAtTheLimitOrAStop) {
  detail::WaitClock::TimePoint now{};
  detail::WaitClock clock;
  clock.now = [&] { return now; };
  bool stop = false;
  int progress = 0;
  detail::CopyOptions options;
  options.progress = [&](std::uint64_t) { ++progress; };
  options.stopped = [&] { return stop; };
  detail::InUseWait wait(options, 0, clock);
  for (int round = 0; round < 50; ++round) EXPECT_FALSE(wait.GiveUp()) << round;
  EXPECT_EQ(progress, 50);
  stop = true;
  EXPECT_TRUE(wait.GiveUp());
  EXPECT_EQ(plat::GetLastError(), ERROR_CANCELLED);
  now += milliseconds(10000);
  EXPECT_TRUE(wait.GiveUp());
  EXPECT_EQ(plat::GetLastError(), ERROR_SHARING_VIOLATION);
}

// An old file stepped aside is removed again, every 50 ms, until a lookup finds it gone, for up
// to the limit; a removal that fails otherwise than by the file being held ends it at once.
TEST(RemoveUntilGone, RemovesAgainUntilALookupFindsTheFileGone) {
  const struct {
    const char* what;
    int heldTries;  // removals refused (EBUSY) or only marking the file before it goes (-1: never)
    bool refused;   // held by a refusal rather than by a mark
    int error;      // another failure of the first removal (0: none)
    int removals;
  } cases[] = {
      {"gone at once", 0, false, 0, 1},
      {"marked twice", 2, false, 0, 3},
      {"refused twice", 2, true, 0, 3},
      {"held past the limit", -1, false, 0, 41},  // 2 s of 50 ms pauses
      {"another failure", 0, false, ENOENT, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    detail::WaitClock::TimePoint now{};
    detail::WaitClock clock;
    clock.now = [&] { return now; };
    clock.sleep = [&](milliseconds d) { now += d; };
    clock.limit = milliseconds(2000);
    int removals = 0;
    const auto held = [&] { return c.heldTries < 0 || removals <= c.heldTries; };
    detail::RemoveUntilGone(
        [&] {
          ++removals;
          if (c.error) return c.error;
          return held() && c.refused ? EBUSY : 0;
        },
        [&] { return !held(); }, clock);
    EXPECT_EQ(removals, c.removals);
  }
}

}  // namespace
