/*
 * Tests QueueUiDispatcher, with the test's own thread playing the user-interface thread and
 * std::thread workers as callers. Post only queues a call, and RunPending, WaitAndRun or RunUntil
 * later run queued calls on the user-interface thread. Send runs inline on that thread; from a
 * worker it blocks until the user-interface thread has run the call, then returns true or rethrows
 * the call's exception. Shutdown releases blocked senders with false, and every later call is
 * dropped.
 */
#include "platform/gui/ui_dispatcher.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using plat::gui::QueueUiDispatcher;

TEST(UiDispatcher, PostsRunInOrderOnTheUserInterfaceThread) {
  QueueUiDispatcher d;
  std::vector<int> order;
  std::thread worker([&] {
    for (int i = 0; i < 5; ++i) d.Post([&order, i] { order.push_back(i); });
  });
  // Post never waits, so the worker finishes at once, and the still empty vector shows that
  // nothing ran before RunPending.
  worker.join();
  EXPECT_TRUE(order.empty());
  // RunPending returns how many queued calls it ran.
  EXPECT_EQ(d.RunPending(), 5);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(UiDispatcher, SendRunsInlineOnTheUserInterfaceThread) {
  QueueUiDispatcher d;
  bool ran = false;
  EXPECT_TRUE(d.Send([&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(d.PendingCount(), 0u);
}

TEST(UiDispatcher, SendFromAWorkerWaitsForTheUserInterfaceThread) {
  QueueUiDispatcher d;
  std::atomic<bool> returned{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    EXPECT_TRUE(d.Send([&] { ranOn = std::this_thread::get_id(); }));
    returned = true;
  });
  // WaitAndRun blocks until the worker's call is queued and runs it, and only then can the
  // worker's Send return.
  d.WaitAndRun();
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(UiDispatcher, SentAndPostedCallsKeepTheirOrder) {
  // A worker's row updates go by Send, the end of its run by Post: the end comes last.
  QueueUiDispatcher d;
  std::vector<std::string> seen;
  std::thread worker([&] {
    d.Send([&] { seen.push_back("row"); });
    d.Send([&] { seen.push_back("row2"); });
    d.Post([&] { seen.push_back("end"); });
  });
  // Each Send blocks its worker until its call has run, so the Post cannot be queued before both
  // rows.
  d.RunUntil([&] { return seen.size() == 3; });
  worker.join();
  EXPECT_EQ(seen, (std::vector<std::string>{"row", "row2", "end"}));
}

TEST(UiDispatcher, ShutdownReleasesAWaitingSenderWithoutRunningItsCall) {
  QueueUiDispatcher d;
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  std::thread worker([&] { result = d.Send([&] { ran = true; }) ? 1 : 0; });
  while (d.PendingCount() == 0) std::this_thread::yield();
  d.Shutdown();  // the user-interface thread is about to wait for the worker
  worker.join();
  EXPECT_EQ(result, 0);
  // The released call was dropped, so nothing is left to run.
  d.RunPending();
  EXPECT_FALSE(ran);
  EXPECT_FALSE(d.Send([] {}));
  d.Post([&] { ran = true; });
  d.RunPending();
  EXPECT_FALSE(ran);
}

TEST(UiDispatcher, AnExceptionOfASentCallReachesTheSender) {
  QueueUiDispatcher d;
  std::atomic<bool> caught{false};
  std::thread worker([&] {
    try {
      d.Send([] { throw std::runtime_error("x"); });
    } catch (const std::runtime_error&) {
      caught = true;
    }
  });
  d.WaitAndRun();
  worker.join();
  EXPECT_TRUE(caught);
}

TEST(UiDispatcher, InstalledDispatcherIsTheProcessDispatcher) {
  QueueUiDispatcher d;
  plat::gui::IUiDispatcher* previous = plat::gui::SetUiDispatcher(&d);
  EXPECT_EQ(&plat::gui::UiDispatcher(), &d);
  // Restore the previous dispatcher, because d dies at the end of this test.
  plat::gui::SetUiDispatcher(previous);
}
