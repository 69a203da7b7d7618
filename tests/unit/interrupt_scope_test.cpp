// A scope that lets work go on after a stop for a grace ends it once the stop has been set for
// that long, whether the stop came before the scope or during it; a plain scope ends at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/file_system.h"

namespace {
namespace fs = plat::fs;
using namespace std::chrono_literals;

TEST(InterruptScope, AStopEndsCallsOnlyAfterTheGraceWhenItCameBeforeOrDuringTheScope) {
  for (const bool stopBefore : {true, false}) {
    SCOPED_TRACE(stopBefore ? "stop before the scope" : "stop during the scope");
    std::atomic<int> stop{stopBefore ? 1 : 0};
    const fs::InterruptScope run(&stop);
    EXPECT_EQ(fs::Interrupted(), stopBefore);
    {
      const fs::InterruptScope removal(fs::InterruptScope::AfterStop{1s});
      EXPECT_FALSE(fs::Interrupted());
      stop = 1;
      EXPECT_FALSE(fs::Interrupted());  // seen now: the grace starts
      std::this_thread::sleep_for(1100ms);
      EXPECT_TRUE(fs::Interrupted());
    }
    EXPECT_TRUE(fs::Interrupted());  // the enclosing scope ends calls at once again
  }
}

TEST(InterruptScope, WithoutAStopTheGraceScopeKeepsTheEnclosingDeadline) {
  std::atomic<int> stop{0};
  const fs::InterruptScope run(&stop, std::chrono::steady_clock::now() + 100ms);
  const fs::InterruptScope removal(fs::InterruptScope::AfterStop{10s});
  EXPECT_FALSE(fs::Interrupted());
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(fs::Interrupted());
}

}  // namespace

// A grace scope with a time of its own ends calls then without any stop (a removal after a
// broken connection), and its end puts the enclosing scope's time back.
TEST(InterruptScope, AGraceScopeWithATimeOfItsOwnEndsCallsThenWithoutAStop) {
  std::atomic<int> stop{0};
  const fs::InterruptScope run(&stop);
  {
    const fs::InterruptScope removal(fs::InterruptScope::AfterStop{10s}, std::chrono::steady_clock::now() + 100ms);
    EXPECT_FALSE(fs::Interrupted());
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(fs::Interrupted());
  }
  EXPECT_FALSE(fs::Interrupted());
}
