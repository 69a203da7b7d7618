// SIGTERM, SIGINT and SIGHUP reach the console as a stop request outside the signal handler; a
// second signal ends the process at once with 3; the previous handlers come back afterwards.
#include "console/stop_signals.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

bool WaitFor(const std::atomic<int>& value) {
  for (int i = 0; i < 200 && value == 0; ++i) std::this_thread::sleep_for(10ms);
  return value != 0;
}

TEST(StopSignals, EachSignalIsHandedOverOnceAndThePreviousHandlersComeBack) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before {};
    sigaction(signo, nullptr, &before);
    std::atomic<int> got{0};
    {
      CStopSignals signals([&](int s) { got = s; });
      ASSERT_TRUE(signals.IsInstalled());
      raise(signo);
      ASSERT_TRUE(WaitFor(got));
      EXPECT_EQ(got, signo);
    }
    struct sigaction after {};
    sigaction(signo, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
  }
}

TEST(StopSignals, ADetachedWatcherTakesTheFirstSignalAndIgnoresIt) {
  std::atomic<int> got{0};
  CStopSignals signals([&](int s) { got = s; });
  signals.Detach();
  raise(SIGTERM);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(got, 0);
}

// A signal before there is a handler (the console still starting) waits for the handler the
// view gives, and reaches it once.
TEST(StopSignals, ASignalBeforeTheHandlerReachesTheHandlerGivenLater) {
  CStopSignals signals(nullptr);
  ASSERT_EQ(CStopSignals::Installed(), &signals);
  raise(SIGHUP);
  std::this_thread::sleep_for(100ms);
  std::atomic<int> got{0}, calls{0};
  signals.Retarget([&](int s) {
    got = s;
    ++calls;
  });
  ASSERT_TRUE(WaitFor(got));
  EXPECT_EQ(got, SIGHUP);
  signals.Retarget([&](int) { ++calls; });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(calls, 1);
}

// The launcher blocks the signals while the library loads: one that came then is pending, and
// is taken once the watcher is installed, which leaves them unblocked on its thread.
TEST(StopSignals, ASignalHeldBlockedBeforeTheWatcherIsTakenByIt) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    sigset_t stop, old;
    sigemptyset(&stop);
    sigaddset(&stop, signo);
    ASSERT_EQ(pthread_sigmask(SIG_BLOCK, &stop, &old), 0);
    raise(signo);  // pending on this thread
    std::atomic<int> got{0};
    {
      CStopSignals signals(nullptr);
      ASSERT_TRUE(signals.IsInstalled());
      sigset_t now;
      pthread_sigmask(SIG_SETMASK, nullptr, &now);
      EXPECT_FALSE(sigismember(&now, signo));
      signals.Retarget([&](int s) { got = s; });
      ASSERT_TRUE(WaitFor(got));
      EXPECT_EQ(got, signo);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
}

TEST(StopSignalsDeathTest, ASecondSignalEndsTheProcessWith3) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CStopSignals signals([](int) {});
        raise(SIGTERM);
        raise(SIGTERM);
        std::this_thread::sleep_for(2s);
        std::exit(0);
      },
      ::testing::ExitedWithCode(CStopSignals::kSecondSignalExitCode), "");
}

}  // namespace
