// The task store while another process holds the account's crontab lock: registering and
// deleting a task wait a few seconds at most, then report the store as in use, and change
// neither the job files nor the crontab.
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/task_scheduler.h"
#include "platform/task_scheduler_cron.h"
#include "tests/support/crontab_lock_holder.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"

namespace {

bool Exists(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0;
}

// The bound of a change's wait: the lock's own wait and room for a loaded machine.
constexpr auto kBound = std::chrono::milliseconds(plat::kCrontabLockWaitMs + 5000);

TEST(TaskStoreWhileTheCrontabIsLocked, ChangesWaitBrieflyThenReportTheStoreInUseAndChangeNothing) {
  testenv::SavedCrontab crontab;
  ASSERT_TRUE(crontab.ok()) << "crontab -l fails";
  plat::SetTaskRunnerProgram(std::string(VARNEL_BIN_DIR) + "/varnel-task-runner");
  const std::string store = testenv::MakeTempDir("busy-tasks") + "/store";
  auto scheduler = plat::OpenTaskScheduler(store);
  tasktest::SaveDailyTask(*scheduler, L"kept", L"/bin/true", {{2030, 1, 1, 3, 0}});
  ASSERT_TRUE(Exists(store + "/kept.job"));
  const std::string before = testenv::SavedCrontab::Now();
  ASSERT_NE(before.find(store), std::string::npos);

  testenv::CrontabLockHolder holder;
  ASSERT_TRUE(holder.held());
  struct Case {
    const char* what;
    std::function<HRESULT()> change;
  };
  const Case cases[] = {
      {"new task",
       [&] {
         std::shared_ptr<plat::ITask> task;
         if (HRESULT hr = scheduler->NewWorkItem(L"added", &task); FAILED(hr)) return hr;
         task->SetApplicationName(L"/bin/true");
         std::shared_ptr<plat::IPersistFile> persist;
         task->QueryPersistFile(&persist);
         return persist->Save(nullptr, FALSE);
       }},
      {"changed task",
       [&] {
         std::shared_ptr<plat::ITask> task;
         if (HRESULT hr = scheduler->Activate(L"kept", &task); FAILED(hr)) return hr;
         task->SetParameters(L"-changed");
         std::shared_ptr<plat::IPersistFile> persist;
         task->QueryPersistFile(&persist);
         return persist->Save(nullptr, FALSE);
       }},
      {"deleted task", [&] { return scheduler->Delete(L"kept"); }},
  };
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(c.change(), kTaskStoreBusy) << c.what;
    EXPECT_LT(std::chrono::steady_clock::now() - start, kBound) << c.what;
  }
  EXPECT_FALSE(Exists(store + "/added.job"));
  ASSERT_TRUE(Exists(store + "/kept.job"));
  plat::JobData kept;
  ASSERT_EQ(plat::LoadJobFile(store, "kept.job", &kept), S_OK);
  EXPECT_TRUE(kept.parameters.empty());
  EXPECT_EQ(testenv::SavedCrontab::Now(), before);

  // Once the other process lets go, the same changes go through.
  holder.Release();
  EXPECT_EQ(scheduler->Delete(L"kept"), S_OK);
  EXPECT_EQ(testenv::SavedCrontab::Now().find(store), std::string::npos);
}

}  // namespace
