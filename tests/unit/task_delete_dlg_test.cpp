// The scheduled-task deletion dialog without its window: which work items it lists, how it names
// them and their triggers, and how it deletes them (over the real task store and crontab).
#include "wizards/task_delete_dlg.h"

#include <algorithm>
#include <array>
#include <set>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/string_table.h"
#include "tests/unit/task_test_support.h"
#include "wizards/task_utils.h"

namespace {
// Converts a UTF-8 literal to CP932 to compare with the dialog's texts; the dereference takes for
// granted that the literal converts.
std::string Cp(const char* utf8) { return *plat::cp932::FromUtf8(utf8); }

// The real store, with Delete refused for the names in refuse and Activate for activateFails.
class RefusingScheduler : public plat::ITaskScheduler {
 public:
  explicit RefusingScheduler(std::shared_ptr<plat::ITaskScheduler> real) : m_real(std::move(real)) {}
  HRESULT Enum(std::shared_ptr<plat::IEnumWorkItems>* items) override { return m_real->Enum(items); }
  // With activateFails every Activate fails, so listing fails at that step, which
  // FailingCallsNameThemselves reads from the error text.
  HRESULT Activate(const std::wstring& n, std::shared_ptr<plat::ITask>* t) override {
    return activateFails ? E_FAIL : m_real->Activate(n, t);
  }
  // Delete receives the stored name with its ".job" suffix, so refuse holds names such as "B.job",
  // not the names shown in the rows.
  HRESULT Delete(const std::wstring& n) override { return refuse.count(n) ? E_ACCESSDENIED : m_real->Delete(n); }
  HRESULT NewWorkItem(const std::wstring& n, std::shared_ptr<plat::ITask>* t) override { return m_real->NewWorkItem(n, t); }
  std::set<std::wstring> refuse;
  bool activateFails = false;

 private:
  std::shared_ptr<plat::ITaskScheduler> m_real;
};

// The dialog reaches the store only through the factory, which hands it m_sched, a
// RefusingScheduler over m_real. Tests add and look up tasks on m_real directly, so refusals touch
// only the dialog's own calls. m_noScheduler makes the factory fail.
class TaskDeleteDlgTest : public tasktest::CrontabTest {
 protected:
  void SetUp() override {
    CrontabTest::SetUp();
    m_real = plat::OpenTaskScheduler(m_store);
    m_sched = std::make_shared<RefusingScheduler>(m_real);
    plat::SetTaskSchedulerFactory([this](std::shared_ptr<plat::ITaskScheduler>* out) {
      if (m_noScheduler) return E_FAIL;
      *out = m_sched;
      return S_OK;
    });
  }
  void TearDown() override {
    // Resetting the factory keeps its capture of this from outliving the fixture.
    plat::SetTaskSchedulerFactory({});
    CrontabTest::TearDown();
  }
  void Add(const std::wstring& name, const std::wstring& program, std::vector<std::array<int, 5>> triggers) {
    // Each array is {year, month, day, hour, minute} of a trigger, as the listing shows: {2024, 5,
    // 1, 9, 0} reads "2024/05/01, 09:00".
    tasktest::SaveDailyTask(*m_real, name, program, triggers);
  }
  bool Exists(const std::wstring& name) {
    std::shared_ptr<plat::ITask> task;
    // Asks the real store with the ".job" name, so the result holds whatever refuse or
    // activateFails say.
    return m_real->Activate(name, &task) == S_OK;
  }

  std::shared_ptr<plat::ITaskScheduler> m_real;
  std::shared_ptr<RefusingScheduler> m_sched;
  bool m_noScheduler = false;
};

TEST_F(TaskDeleteDlgTest, ListsTheLaunchersTasksWithTheirTriggers) {
  Add(L"Nightly", L"\"/opt/varnel/ostrel2\"", {{2024, 5, 1, 9, 0}});
  Add(L"Twice", L"/opt/varnel/OSTREL2", {{2024, 5, 1, 9, 0}, {2025, 12, 31, 23, 5}});
  Add(L"Bare", L"\"/opt/varnel/ostrel2\"", {});
  Add(L"backup.job.old", L"\"/opt/ostrel2\"", {{2024, 1, 2, 3, 4}});
  Add(L"Other", L"\"/usr/bin/backup\"", {{2024, 5, 1, 9, 0}});
  // Listed are only tasks whose program ends in the launcher name, in any case, quoted or not.
  // Other, Lookalike (a longer name ending in it) and InFolder (the name as a folder) are left
  // out.
  Add(L"Lookalike", L"\"/opt/not-ostrel2\"", {{2024, 5, 1, 9, 0}});
  Add(L"InFolder", L"\"/opt/ostrel2/run\"", {{2024, 5, 1, 9, 0}});

  CTaskDeleteDlg dlg;
  std::string error;
  ASSERT_TRUE(dlg.EnumConsoleTasks(error)) << plat::cp932::ToUtf8Lossy(error);
  // An entry is the name, then each trigger text, separated by this character. A task with no
  // trigger is its name alone.
  const std::string v = "\x0B";
  const std::vector<std::string> expected = {
      "Bare",
      "Nightly" + v + Cp("開始日: 2024/05/01, 開始時刻: 09:00"),
      "Twice" + v + Cp("開始日: 2024/05/01, 開始時刻: 09:00") + v + Cp("開始日: 2025/12/31, 開始時刻: 23:05"),
      "backup.job.old" + v + Cp("開始日: 2024/01/02, 開始時刻: 03:04"),
  };
  // Sorted before comparing, since the store's order is not what is checked here.
  std::vector<std::string> got = dlg.m_entries;
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);

  std::string name, schedule;
  // SplitEntry cuts at the first separator and keeps the later ones in the schedule. An entry
  // without any separator gives an empty schedule.
  CTaskDeleteDlg::SplitEntry(expected[2], &name, &schedule);
  EXPECT_EQ(name, "Twice");
  EXPECT_EQ(schedule, Cp("開始日: 2024/05/01, 開始時刻: 09:00") + v + Cp("開始日: 2025/12/31, 開始時刻: 23:05"));
  CTaskDeleteDlg::SplitEntry("Bare", &name, &schedule);
  EXPECT_EQ(name, "Bare");
  EXPECT_EQ(schedule, "");
}

TEST_F(TaskDeleteDlgTest, NamesAndProgramsAreJudgedWhole) {
  EXPECT_EQ(CTaskDeleteDlg::TaskNameOf("backup.job.old.job"), "backup.job.old");
  // Only one trailing ".job" is removed, so "x.job.job" keeps "x.job". The CP932 name ending in ソ,
  // whose trail byte is 0x5C, comes through whole.
  EXPECT_EQ(CTaskDeleteDlg::TaskNameOf("x.job.job"), "x.job");
  EXPECT_EQ(CTaskDeleteDlg::TaskNameOf(Cp("夜間ソ.job")), Cp("夜間ソ"));
  struct Case {
    const char* program;
    bool launcher;
  } cases[] = {
      {"\"/opt/varnel/ostrel2\"", true}, {"/opt/varnel/ostrel2", true},   {"\"/OPT/OSTREL2\"", true},
      {"ostrel2", true},                 {"\"/opt/ostrel2.sh\"", false}, {"\"/opt/my-ostrel2\"", false},
      {"\"/opt/ostrel2/x\"", false},     {"\"/opt/a b/ostrel2\"", true},  {"/opt/a b/ostrel2", false},
      {"", false},
  };
  // A path with a blank counts only when quoted, and an empty program never does.
  for (const Case& c : cases) EXPECT_EQ(CTaskDeleteDlg::IsLauncherProgram(c.program), c.launcher) << c.program;
}

// Deleting goes top down and stops at the first failure; the last task takes the crontab line.
TEST_F(TaskDeleteDlgTest, DeletesTheSelectedRowsUntilOneFails) {
  Add(L"A", L"\"/opt/ostrel2\"", {{2024, 5, 1, 9, 0}});
  Add(L"B", L"\"/opt/ostrel2\"", {{2024, 5, 1, 9, 0}});
  Add(L"C", L"\"/opt/ostrel2\"", {{2024, 5, 1, 9, 0}});
  Add(L"backup", L"\"/opt/ostrel2\"", {{2024, 5, 1, 9, 0}});
  Add(L"backup.job.x", L"\"/opt/ostrel2\"", {{2024, 5, 1, 9, 0}});
  ASSERT_TRUE(HasRunnerLine());
  // With B.job refused, A is deleted, B fails, and C is never tried, as the Exists checks below
  // show.
  m_sched->refuse = {L"B.job"};

  CTaskDeleteDlg dlg;
  dlg.Refresh();  // no window: the rows are the entries, in the store's order
  ASSERT_EQ(dlg.m_entries.size(), 5u);
  dlg.m_selectedRows = {0, 1, 2};  // A, B, C
  std::string error;
  EXPECT_FALSE(dlg.DeleteSelected(error));
  // The error names the failing call in brackets.
  EXPECT_EQ(error, Cp("タスク削除失敗 : [Delete()]"));
  EXPECT_FALSE(Exists(L"A.job"));
  EXPECT_TRUE(Exists(L"B.job"));
  EXPECT_TRUE(Exists(L"C.job"));

  dlg.Refresh();
  ASSERT_EQ(dlg.m_entries.size(), 4u);  // B, C, backup, backup.job.x
  dlg.m_selectedRows = {3};             // backup.job.x, never "backup"
  EXPECT_TRUE(dlg.DeleteSelected(error));
  // Only "backup.job.x.job" goes; "backup.job" stays, so the row's name is used whole, not cut at
  // its first ".job".
  EXPECT_TRUE(Exists(L"backup.job"));
  EXPECT_FALSE(Exists(L"backup.job.x.job"));

  m_sched->refuse.clear();
  dlg.Refresh();
  // Rows 0 to 2 are now B, C and backup, the three left, so this empties the store.
  dlg.m_selectedRows = {0, 1, 2};
  EXPECT_TRUE(dlg.DeleteSelected(error));
  dlg.Refresh();
  EXPECT_TRUE(dlg.m_entries.empty());
  EXPECT_FALSE(HasRunnerLine()) << "the crontab line goes with the last task";
}

TEST_F(TaskDeleteDlgTest, FailingCallsNameThemselves) {
  Add(L"A", L"\"/opt/ostrel2\"", {{2024, 5, 1, 9, 0}});
  std::string error;
  {
    CTaskDeleteDlg dlg;
    m_sched->activateFails = true;
    // A failing Activate fails the listing, and the message names Activate().
    EXPECT_FALSE(dlg.EnumConsoleTasks(error));
    EXPECT_EQ(error, Cp("タスク列挙失敗 : [Activate()]"));
  }
  // When the factory gives no scheduler, the message names Enum().
  m_noScheduler = true;
  CTaskDeleteDlg dlg;
  EXPECT_FALSE(dlg.EnumConsoleTasks(error));
  EXPECT_EQ(error, Cp("タスク列挙失敗 : [Enum()]"));
}
}  // namespace
