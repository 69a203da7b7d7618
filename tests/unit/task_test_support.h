#pragma once
// Scheduled-task tests: the user's real crontab is locked, saved and restored around each test
// (changes by the scheduler happen under the same lock), the runner is the one just built, and
// each test has a task store of its own.
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/task_scheduler_cron.h"
#include "tests/support/test_env.h"

namespace tasktest {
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
