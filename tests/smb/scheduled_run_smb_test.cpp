// A scheduled run that really fires: the console task is made in the setup wizard by typing bare
// file names, the scheduling wizard's registration puts a one-time task for a coming minute into
// the task store and the runner's line into the crontab; cron starts the runner, which starts
// ostrel2 unattended (in its own folder) on that console task, which sends a folder to both test
// Samba servers. The files arrive and the logs are written beside the transfer profile, whose log
// folder is a bare name. Takes up to two minutes; skipped
// (with the reason) only where cron cannot run.
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "console/console_app.h"
#include "console/recent_profile_list.h"
#include "database/config_db.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/private_profile.h"
#include "platform/task_scheduler.h"
#include "platform/task_scheduler_cron.h"
#include "profiles/config_dest.h"
#include "profiles/config_general.h"
#include "profiles/config_server.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/demo_run_checks.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"
#include "wizards/task_utils.h"
#include "wizards/wiz_sht_task.h"
#include "wizards/wiz_srv_sheet.h"

namespace fs = std::filesystem;

namespace {
using namespace sambatest;

using testenv::Bin;

bool RunOk(const std::vector<std::string>& argv, const std::string& input = "", std::string* out = nullptr) {
  std::string o, e;
  int code = -1;
  return plat::RunProgramCapture(argv, input, out ? out : &o, &e, &code) && code == 0;
}

// Whether cron runs, starting it when it does not.
bool CronRuns() {
  if (RunOk({"pgrep", "-x", "cron"})) return true;
  RunOk({"service", "cron", "start"}) || RunOk({"/usr/sbin/cron"});
  std::this_thread::sleep_for(std::chrono::seconds(1));
  return RunOk({"pgrep", "-x", "cron"});
}

// The profile pages' file dialogs open in one folder.
struct FolderResources : IConfigAppResources {
  explicit FolderResources(std::string f) : folder(std::move(f)) {}
  int GetSmallImagePos(int) const override { return -1; }
  std::string GetProfileDir() const override { return folder; }
  std::string GetLocalProfileDir() const override { return folder; }
  std::string folder;
};

// The server-console setup wizard as a user goes through it without browsing: a new console task
// "night.vrj" and the existing profiles of folder, each typed by its bare name. Returns the
// console task the scheduling wizard then offers first (its recent list).
std::string MakeConsoleTaskByTypedNames(const std::string& folder) {
  FolderResources resources(*plat::cp932::FromUtf8(folder));
  const CProfileContext context{nullptr, nullptr, &resources};
  std::vector<std::string> boxes;
  plat::gui::SetMessageBoxHook([&](wxWindow*, const std::string& text, const std::string&, long) {
    boxes.push_back(plat::cp932::ToUtf8Lossy(text));
    return IDOK;
  });
  {
    CConfigServer server{context};
    CConfigGeneral general{context};
    CConfigDest dest{context};
    CConfigDB db{context};
    CWizSrvSheet sheet(IDS_CONSOLE_WIZARD);
    sheet.SetServerMode(true);
    sheet.BuildPages(nullptr, &server, &general, &dest, &db);
    const struct {
      CWizPage* page;
      int choice;
      const char* name;
    } steps[] = {{&sheet.m_pgTask, IDC_NEW, "night.vrj"},
                 {&sheet.m_pgServer, IDC_EXISTING, "servers.txt"},
                 {&sheet.m_pgGeneral, IDC_EXISTING, "general.ini"},
                 {&sheet.m_pgDest, IDC_EXISTING, "transfer.ini"}};
    for (const auto& step : steps) {
      step.page->OnInitDialog();
      step.page->OnChoiceButton(step.choice);
      step.page->Fields().SetText(IDC_WIZ_PROFILE, step.name);
      EXPECT_EQ(step.page->OnWizardNext(), plat::gui::kWizardGoOn) << step.name;
    }
    EXPECT_TRUE(sheet.m_pgComplete.OnWizardFinish());
  }
  plat::gui::SetMessageBoxHook({});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  CRecentProfileList recent;
  recent.SetName("ServerConsole");
  recent.Load();
  return recent.GetFirst();
}

class ScheduledRunTest : public tasktest::CrontabTest {
 protected:
  void SetUp() override {
    CrontabTest::SetUp();
    plat::SetTaskSchedulerFactory([this](std::shared_ptr<plat::ITaskScheduler>* out) {
      *out = plat::OpenTaskScheduler(m_store);
      return S_OK;
    });
    m_savedModuleDir = g_strModuleDir;
    g_strModuleDir = *plat::cp932::FromUtf8(VARNEL_BIN_DIR);
  }
  void TearDown() override {
    g_strModuleDir = m_savedModuleDir;
    plat::SetTaskSchedulerFactory({});
    CrontabTest::TearDown();
  }
  std::string m_savedModuleDir;
};

TEST_F(ScheduledRunTest, CronStartsTheRegisteredTaskWhichSendsToBothServers) {
  if (!CronRuns()) GTEST_SKIP() << "cron is not running and cannot be started here: scheduled tasks cannot fire";

  const std::string targetDir = "scheduled_run_" + std::to_string(getpid());
  const std::string demo = testenv::MakeTempDir("scheduled-run");
  ASSERT_TRUE(RunOk({Bin("varnel-demo-files"), "--target=\\" + targetDir, demo, kUser, "S1=" + Unc(kServer1),
                   "S2=" + Unc(kServer2)},
                  std::string(kPassword) + "\n"));
  ASSERT_TRUE(fs::exists(demo + "/demo.vrj"));
  // The transfer profile names its log folder without a folder, as an older profile may: the run
  // started by cron (in another working folder) writes its logs beside the profile.
  {
    plat::IniFile ini;
    ASSERT_TRUE(ini.Load(demo + "/profiles/transfer.ini"));
    ASSERT_TRUE(transfer_profile::WriteLog(ini, {"runlogs", 1, 1, 1, 1, 1}));
    ASSERT_TRUE(ini.Save(demo + "/profiles/transfer.ini"));
    fs::create_directories(demo + "/profiles/runlogs");
  }

  // The next minute, or the one after when this one is nearly over, so that cron has read the
  // new crontab before the minute comes.
  std::time_t start = std::time(nullptr);
  start += 60 - start % 60;
  if (start - std::time(nullptr) < 15) start += 60;
  const plat::LocalMinute at = plat::ToLocalMinute(static_cast<long long>(start));

  const std::string task = MakeConsoleTaskByTypedNames(demo + "/profiles");
  ASSERT_EQ(task, *plat::cp932::FromUtf8(demo + "/profiles/night.vrj"));

  CWizShtTask sheet(253);
  sheet.m_pgProfile.m_strPath = task;
  sheet.m_pgMain.m_strName = "Scheduled run";
  sheet.m_pgAccount.m_strUser = WorkstationUserName();
  TASK_TRIGGER& t = sheet.m_trigger;
  t = TASK_TRIGGER{};
  t.cbTriggerSize = sizeof t;
  t.TriggerType = TASK_TIME_TRIGGER_ONCE;
  t.wBeginYear = static_cast<WORD>(at.year), t.wBeginMonth = static_cast<WORD>(at.month);
  t.wBeginDay = static_cast<WORD>(at.day);
  t.wStartHour = static_cast<WORD>(at.hour), t.wStartMinute = static_cast<WORD>(at.minute);
  std::string error;
  ASSERT_TRUE(sheet.RegisterTask(error)) << plat::cp932::ToUtf8Lossy(error);
  ASSERT_TRUE(HasRunnerLine());

  // Wait for the run's end (the runner notes the launcher's exit code), at most 90 s past the minute.
  const std::string result = m_store + "/.state/Scheduled run.job.result";
  while (!fs::exists(result) && std::time(nullptr) < start + 90) std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(fs::exists(result)) << "no run by " << at.hour << ":" << at.minute << "; log: "
                                  << testenv::ReadFileBytes(m_store + "/.state/Scheduled run.job.log");
  EXPECT_EQ(testenv::ReadFileBytes(result), "exit 2\n")
      << testenv::ReadFileBytes(m_store + "/.state/Scheduled run.job.log");

  demorun::ExpectDemoDelivered(demo, targetDir, demo + "/profiles/runlogs");

  EXPECT_EQ(plat::OpenTaskScheduler(m_store)->Delete(L"Scheduled run"), S_OK);
  EXPECT_FALSE(HasRunnerLine());
}
}  // namespace
