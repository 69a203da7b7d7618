#pragma once
// Scheduled-task tests: the user's real crontab is locked, saved and restored around each test
// (changes by the scheduler happen under the same lock), the runner is the one just built, and
// each test has a task store of its own.
#include <sys/stat.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/task_scheduler.h"
#include "platform/task_scheduler_cron.h"
#include "wizards/task_utils.h"
#include "tests/support/test_env.h"

namespace tasktest {
// A saved work item of store running program, with a daily trigger per (year, month, day,
// hour, minute).
inline void SaveDailyTask(plat::ITaskScheduler& store, const std::wstring& name, const std::wstring& program,
                          const std::vector<std::array<int, 5>>& triggers) {
  std::shared_ptr<plat::ITask> task;
  ASSERT_EQ(store.NewWorkItem(name, &task), S_OK);
  ASSERT_EQ(task->SetApplicationName(program), S_OK);
  ASSERT_EQ(task->SetAccountInformation(AnsiToWide(*plat::cp932::FromUtf8(plat::CurrentUserName())), L""), S_OK);
  for (const auto& v : triggers) {
    std::shared_ptr<plat::ITaskTrigger> trigger;
    WORD index = 0;
    ASSERT_EQ(task->CreateTrigger(&index, &trigger), S_OK);
    TASK_TRIGGER t{};
    t.cbTriggerSize = sizeof t;
    t.TriggerType = TASK_TIME_TRIGGER_DAILY;
    t.Type.Daily.DaysInterval = 1;
    t.wBeginYear = static_cast<WORD>(v[0]), t.wBeginMonth = static_cast<WORD>(v[1]), t.wBeginDay = static_cast<WORD>(v[2]);
    t.wStartHour = static_cast<WORD>(v[3]), t.wStartMinute = static_cast<WORD>(v[4]);
    ASSERT_EQ(trigger->SetTrigger(&t), S_OK);
  }
  std::shared_ptr<plat::IPersistFile> persist;
  ASSERT_EQ(task->QueryPersistFile(&persist), S_OK);
  ASSERT_EQ(persist->Save(nullptr, FALSE), S_OK);
}

class CrontabTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_lock.ok());
    ASSERT_TRUE(plat::ReadCrontab(&m_saved, &m_existed)) << "crontab -l fails";
    m_restore = true;
    plat::SetTaskRunnerProgram(std::string(VARNEL_BIN_DIR) + "/varnel-task-runner");
    m_store = testenv::MakeTempDir("tasks") + "/store";
  }
  void TearDown() override {
    if (!m_restore) return;
    std::string now;
    bool exists = false;
    plat::ReadCrontab(&now, &exists);
    if (m_existed) {
      EXPECT_TRUE(plat::WriteCrontab(m_saved, true));
    } else if (exists) {
      EXPECT_TRUE(plat::WriteCrontab("", true));
    }
  }

  std::string Crontab() {
    std::string table;
    bool exists = false;
    EXPECT_TRUE(plat::ReadCrontab(&table, &exists));
    return table;
  }
  bool HasRunnerLine() { return Crontab().find("--store '" + m_store + "' " + plat::kTaskRunnerMarker) != std::string::npos; }

  // A program that writes its arguments, one a line, then its folder and whether it had a display.
  std::string MakeStandIn(const std::string& dir, const std::string& name, const std::string& record,
                          const std::string& extra = "") {
    const std::string path = dir + "/" + name;
    std::ofstream f(path);
    f << "#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo \"cwd=$(pwd)\"; "
      << "[ -n \"$DISPLAY\" ] && echo display=yes; } >> '" << record << "'\n"
      << extra;
    f.close();
    chmod(path.c_str(), 0755);
    return path;
  }

  plat::CrontabLock m_lock;
  std::string m_saved;
  bool m_existed = false;
  bool m_restore = false;
  std::string m_store;
};
}  // namespace tasktest
