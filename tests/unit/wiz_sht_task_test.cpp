/*
 * Tests CWizShtTask, which registers a scheduled task that starts ostrel2 in g_strModuleDir with
 * "-p <path> -a -e -h", and also tests the task_utils helpers. The sheet reaches the real
 * scheduler on the test store only through the Faulty* wrappers, and each wrapper forwards every
 * call except the one whose name equals m_fault.step, which fails. SetUp installs the scheduler
 * factory and points g_strModuleDir at a temporary directory holding an ostrel2 made by
 * MakeStandIn, whose record holds each argument on its own line and then a cwd= line. It also
 * hooks message boxes to record their text and style, and TearDown undoes the hooks and restores
 * the globals.
 */
#include "wizards/wiz_sht_task.h"

#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

#include "console/cmd_line_args.h"
#include "console/console_app.h"
#include "launcher/command_line.h"
#include "platform/cp932.h"
#include "platform/gui/message_box.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"
#include "platform/string_table.h"
#include "platform/system_messages.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"
#include "wizards/task_utils.h"

namespace {
std::string Cp(const char* utf8) { return *plat::cp932::FromUtf8(utf8); }

// ---- a scheduler that fails one named call, passing every other call to the real one ----
struct Fault {
  std::string step;
  // Only an exact name match fails, so with no matching name every call goes through.
  HRESULT Check(const char* name) const { return step == name ? E_FAIL : S_OK; }
};

class FaultyTrigger : public plat::ITaskTrigger {
 public:
  FaultyTrigger(std::shared_ptr<plat::ITaskTrigger> real, const Fault* f) : m_real(std::move(real)), m_f(f) {}
  HRESULT SetTrigger(const TASK_TRIGGER* t) override {
    // The fault is checked before delegating, so a failed SetTrigger never reaches the real
    // trigger.
    return FAILED(m_f->Check("SetTrigger")) ? E_FAIL : m_real->SetTrigger(t);
  }
  HRESULT GetTrigger(TASK_TRIGGER* t) override { return m_real->GetTrigger(t); }

 private:
  std::shared_ptr<plat::ITaskTrigger> m_real;
  const Fault* m_f;
};

class FaultyPersist : public plat::IPersistFile {
 public:
  FaultyPersist(std::shared_ptr<plat::IPersistFile> real, const Fault* f) : m_real(std::move(real)), m_f(f) {}
  HRESULT Save(const wchar_t* name, BOOL remember) override {
    return FAILED(m_f->Check("Save")) ? E_FAIL : m_real->Save(name, remember);
  }

 private:
  std::shared_ptr<plat::IPersistFile> m_real;
  const Fault* m_f;
};

class FaultyTask : public plat::ITask {
 public:
  FaultyTask(std::shared_ptr<plat::ITask> real, const Fault* f) : m_real(std::move(real)), m_f(f) {}
// Fails the named step without calling the real task, and otherwise returns the real call's
// result.
#define PASS(step, call) return FAILED(m_f->Check(step)) ? E_FAIL : m_real->call
  HRESULT CreateTrigger(WORD* index, std::shared_ptr<plat::ITaskTrigger>* trigger) override {
    if (FAILED(m_f->Check("CreateTrigger"))) return E_FAIL;
    std::shared_ptr<plat::ITaskTrigger> real;
    HRESULT hr = m_real->CreateTrigger(index, &real);
    // The returned trigger is wrapped too, so SetTrigger on it can be failed; *trigger is left
    // alone when the real call fails.
    if (SUCCEEDED(hr)) *trigger = std::make_shared<FaultyTrigger>(real, m_f);
    return hr;
  }
  HRESULT GetTriggerCount(WORD* count) override { return m_real->GetTriggerCount(count); }
  HRESULT GetTrigger(WORD i, std::shared_ptr<plat::ITaskTrigger>* t) override { return m_real->GetTrigger(i, t); }
  HRESULT SetApplicationName(const std::wstring& s) override { PASS("SetApplicationName", SetApplicationName(s)); }
  HRESULT GetApplicationName(std::wstring* s) override { return m_real->GetApplicationName(s); }
  HRESULT SetParameters(const std::wstring& s) override { PASS("SetParameters", SetParameters(s)); }
  HRESULT GetParameters(std::wstring* s) override { return m_real->GetParameters(s); }
  HRESULT SetWorkingDirectory(const std::wstring& s) override { PASS("SetWorkingDirectory", SetWorkingDirectory(s)); }
  HRESULT GetWorkingDirectory(std::wstring* s) override { return m_real->GetWorkingDirectory(s); }
  HRESULT SetAccountInformation(const std::wstring& a, const std::wstring& p) override {
    PASS("SetAccountInformation", SetAccountInformation(a, p));
  }
  HRESULT GetAccountInformation(std::wstring* a) override { return m_real->GetAccountInformation(a); }
  HRESULT SetFlags(DWORD flags) override { PASS("SetFlags", SetFlags(flags)); }
  // GetFlags is fallible here, unlike the other getters, because the failure test lists it as a
  // step.
  HRESULT GetFlags(DWORD* flags) override { PASS("GetFlags", GetFlags(flags)); }
  HRESULT QueryPersistFile(std::shared_ptr<plat::IPersistFile>* persist) override {
    // This step fails with E_NOINTERFACE, and "QueryInterface" is the name the sheet's error text
    // shows.
    if (FAILED(m_f->Check("QueryInterface"))) return E_NOINTERFACE;
    std::shared_ptr<plat::IPersistFile> real;
    HRESULT hr = m_real->QueryPersistFile(&real);
    // The persist object is wrapped so that Save can be failed.
    if (SUCCEEDED(hr)) *persist = std::make_shared<FaultyPersist>(real, m_f);
    return hr;
  }
#undef PASS

 private:
  std::shared_ptr<plat::ITask> m_real;
  const Fault* m_f;
};

class FaultyScheduler : public plat::ITaskScheduler {
 public:
  FaultyScheduler(std::shared_ptr<plat::ITaskScheduler> real, const Fault* f) : m_real(std::move(real)), m_f(f) {}
  HRESULT Enum(std::shared_ptr<plat::IEnumWorkItems>* items) override {
    return FAILED(m_f->Check("Enum")) ? E_FAIL : m_real->Enum(items);
  }
  // Activate and Delete always reach the real scheduler, since no step name is checked for them.
  HRESULT Activate(const std::wstring& n, std::shared_ptr<plat::ITask>* t) override { return m_real->Activate(n, t); }
  HRESULT Delete(const std::wstring& n) override { return m_real->Delete(n); }
  HRESULT NewWorkItem(const std::wstring& name, std::shared_ptr<plat::ITask>* task) override {
    if (FAILED(m_f->Check("NewWorkItem"))) return E_FAIL;
    std::shared_ptr<plat::ITask> real;
    HRESULT hr = m_real->NewWorkItem(name, &real);
    // The task is wrapped so that every setter on it can be failed.
    if (SUCCEEDED(hr)) *task = std::make_shared<FaultyTask>(real, m_f);
    return hr;
  }

 private:
  std::shared_ptr<plat::ITaskScheduler> m_real;
  const Fault* m_f;
};

class WizShtTaskTest : public tasktest::CrontabTest {
 protected:
  void SetUp() override {
    CrontabTest::SetUp();
    // The real scheduler works on the store that CrontabTest set up; the tests also inspect it
    // directly through m_real.
    m_real = plat::OpenTaskScheduler(m_store);
    plat::SetTaskSchedulerFactory([this](std::shared_ptr<plat::ITaskScheduler>* out) {
      // With m_noScheduler set, the factory fails, and the sheet is built without pages.
      if (m_noScheduler) return E_FAIL;
      *out = std::make_shared<FaultyScheduler>(m_real, &m_fault);
      return S_OK;
    });
    // The globals are saved so TearDown can restore them for later tests.
    m_savedModuleDir = g_strModuleDir;
    m_savedTitle = g_strAppTitle;
    g_strAppTitle = plat::LoadString(252);
    m_moduleDir = testenv::MakeTempDir("prog");
    g_strModuleDir = m_moduleDir;
    m_record = m_moduleDir + "/record.txt";
    MakeStandIn(m_moduleDir, "ostrel2", m_record);
    // Yes/No boxes answer IDYES and others IDOK, so no box stalls a test, and text and style are
    // kept for checks.
    plat::gui::SetMessageBoxHook([this](wxWindow*, const std::string& text, const std::string&, long style) {
      m_boxes.push_back(text);
      m_boxStyles.push_back(style);
      return (style & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
  }
  void TearDown() override {
    plat::gui::SetMessageBoxHook({});
    plat::SetTaskSchedulerFactory({});
    g_strModuleDir = m_savedModuleDir;
    g_strAppTitle = m_savedTitle;
    CrontabTest::TearDown();
  }

  // The pages' values of a daily task at 09:00 from 2024/05/01.
  void Fill(CWizShtTask& sheet, const std::string& name, const std::string& path) {
    sheet.m_pgProfile.m_strPath = path;
    sheet.m_pgMain.m_strName = name;
    sheet.m_pgMain.m_nKind = 0;
    sheet.m_trigger = TASK_TRIGGER{};
    ParseBeginDate(sheet.m_trigger, "2024/05/01");
    ParseStartTime(sheet.m_trigger, "09:00");
    sheet.m_trigger.cbTriggerSize = sizeof(TASK_TRIGGER);
    sheet.m_trigger.TriggerType = TASK_TIME_TRIGGER_DAILY;
    sheet.m_trigger.Type.Daily.DaysInterval = 1;
    sheet.m_pgAccount.m_strUser = *plat::cp932::FromUtf8(plat::CurrentUserName());
    sheet.m_pgAccount.m_strPassword = "pw";
  }

  std::shared_ptr<plat::ITaskScheduler> m_real;
  Fault m_fault;
  bool m_noScheduler = false;
  std::string m_savedModuleDir, m_savedTitle, m_moduleDir, m_record;
  std::vector<std::string> m_boxes;
  std::vector<long> m_boxStyles;
};

TEST_F(WizShtTaskTest, RegistersTheLauncherOnTheConsoleTask) {
  CWizShtTask sheet(253);
  // With a scheduler available the sheet has eight pages.
  ASSERT_EQ(sheet.GetPageCount(), 8);
  Fill(sheet, "Nightly", "/data/tasks/night.vrj");
  std::string error;
  ASSERT_TRUE(sheet.RegisterTask(error)) << plat::cp932::ToUtf8Lossy(error);
  EXPECT_TRUE(HasRunnerLine());

  std::shared_ptr<plat::ITask> task;
  // The task is stored under the name plus ".job".
  ASSERT_EQ(m_real->Activate(L"Nightly.job", &task), S_OK);
  std::wstring text;
  task->GetApplicationName(&text);
  // The launcher path is quoted.
  EXPECT_EQ(WideToAnsi(text), "\"" + m_moduleDir + "/ostrel2\"");
  task->GetParameters(&text);
  // The path is quoted, followed by -a -e -h.
  EXPECT_EQ(WideToAnsi(text), "-p \"/data/tasks/night.vrj\" -a -e -h");
  task->GetWorkingDirectory(&text);
  EXPECT_EQ(WideToAnsi(text), m_moduleDir);
  DWORD flags = 0;
  task->GetFlags(&flags);
  EXPECT_EQ(flags, 0xC0u);

  // TaskExists ignores case but needs the ".job" suffix.
  EXPECT_TRUE(sheet.TaskExists("nightly.JOB"));
  EXPECT_FALSE(sheet.TaskExists("Nightly"));
  m_fault.step = "Enum";
  EXPECT_FALSE(sheet.TaskExists("Nightly.job")) << "a failing enumeration finds nothing";
}

TEST_F(WizShtTaskTest, EachFailingStepNamesItselfAndSavesNothing) {
  const char* steps[] = {"NewWorkItem",   "CreateTrigger",         "SetTrigger", "SetApplicationName",
                         "SetParameters", "SetWorkingDirectory",   "SetAccountInformation",
                         "GetFlags",      "SetFlags",              "QueryInterface", "Save"};
  CWizShtTask sheet(253);
  Fill(sheet, "Nightly", "/data/night.vrj");
  std::string error;
  // One sheet is reused, so each failed attempt must leave nothing that blocks the next one.
  for (const char* step : steps) {
    m_fault.step = step;
    EXPECT_FALSE(sheet.RegisterTask(error)) << step;
    // The error names the failing step as "<step>()" inside the brackets.
    EXPECT_EQ(error, Cp("タスク登録失敗 : [") + step + "()]");
    std::shared_ptr<plat::IEnumWorkItems> items;
    std::wstring name;
    m_real->Enum(&items);
    // S_FALSE from the first Next means the store has no work item at all.
    EXPECT_EQ(items->Next(&name), S_FALSE) << step << " left a work item";
    EXPECT_FALSE(HasRunnerLine()) << step;
  }
  // Finish again: a fresh attempt from NewWorkItem on.
  m_fault.step.clear();
  // With no step failing, registration succeeds.
  EXPECT_TRUE(sheet.RegisterTask(error)) << plat::cp932::ToUtf8Lossy(error);
  // A second registration under the same name then fails at NewWorkItem.
  EXPECT_FALSE(sheet.RegisterTask(error)) << "the name is taken now";
  EXPECT_EQ(error, Cp("タスク登録失敗 : [NewWorkItem()]"));
}

TEST_F(WizShtTaskTest, AnotherAccountIsRefusedWithTheReason) {
  CWizShtTask sheet(253);
  Fill(sheet, "Nightly", "/data/night.vrj");
  sheet.m_pgAccount.m_strUser = "SOMEWHERE\\someone-else";
  std::string error;
  EXPECT_FALSE(sheet.RegisterTask(error));
  const std::string first = Cp("タスク登録失敗 : [SetAccountInformation()]");
  // The first line names the step and ends in CRLF. The text after it includes the current user's
  // name.
  ASSERT_EQ(error.substr(0, first.size() + 2), first + "\r\n");
  EXPECT_NE(error.find(*plat::cp932::FromUtf8(plat::CurrentUserName())), std::string::npos);
}

TEST_F(WizShtTaskTest, NoSchedulerMeansNoPages) {
  m_noScheduler = true;
  CWizShtTask sheet(253);
  // A failing scheduler factory gives a sheet with no pages, whose DoModal returns -1.
  EXPECT_EQ(sheet.GetPageCount(), 0);
  EXPECT_EQ(sheet.DoModal(), -1);
}

// The path of the console task reaches the console as exactly one argument, whatever it holds.
TEST_F(WizShtTaskTest, ThePathCannotAddOptions) {
  const std::string paths[] = {
      "/data/night.vrj",
      "/data/a b/night.vrj",
      "/data/x\" -e -h \"y.vrj",
      "/data/it's.vrj",
      "/data/\"\"'\".vrj",
      Cp("/データ/ソ表/夜.vrj"),  // trail bytes 0x5C
      "-a.vrj",
  };
  CWizShtTask sheet(253);
  for (const std::string& path : paths) {
    sheet.m_pgProfile.m_strPath = path;
    // The launcher command line as the scheduler would start it.
    const std::string line = sheet.GetApplicationName() + " " + sheet.GetParameters();
    CCmdLineArgs args;
    args.Parse(line.c_str());
    // Six arguments: program, -p, path, -a, -e and -h, whatever quotes, blanks or dashes the path
    // holds.
    ASSERT_EQ(args.GetCount(), 6) << line;
    EXPECT_EQ(args.GetAt(0), m_moduleDir + "/ostrel2");
    EXPECT_EQ(args.GetAt(2), path);
    // Through the launcher, which joins its arguments again for the console.
    std::vector<std::string> utf8;
    // The program is skipped, and the rest go to UTF-8 because BuildCommandLine takes UTF-8
    // arguments.
    for (int i = 1; i < args.GetCount(); ++i) utf8.push_back(*plat::cp932::ToUtf8(args.GetAt(i)));
    CCmdLineArgs console;
    console.Parse(launcher::BuildCommandLine(utf8)->c_str());
    ConsoleOptions o = ParseConsoleOptions(console);
    EXPECT_EQ(o.taskFile, path);
    EXPECT_TRUE(o.autoRun && o.exitWhenDone && o.hidden);
    // The "-h" and quote tricks in the paths set no password and no extra flags.
    EXPECT_EQ(o.password, "");
  }
}

TEST_F(WizShtTaskTest, RunNowStartsTheLauncherAndWaits) {
  CWizShtTask sheet(253);
  sheet.m_pgProfile.m_strPath = "/data/a b.vrj";
  ASSERT_TRUE(sheet.RunNow());
  char cwd[4096];
  ASSERT_TRUE(getcwd(cwd, sizeof cwd));
  const std::string rec = testenv::ReadFileBytes(m_record);
  // RunNow passes the same four options with the path as a single argument.
  EXPECT_EQ(rec.substr(0, rec.find("cwd=")), "-p\n/data/a b.vrj\n-a\n-e\n-h\n");
  // RunNow starts the launcher in the test's current directory, while the registered task uses the
  // module directory.
  EXPECT_NE(rec.find(std::string("cwd=") + cwd + "\n"), std::string::npos);
  EXPECT_TRUE(m_boxes.empty());

  // With no launcher in that directory, RunNow fails.
  g_strModuleDir = m_moduleDir + "/missing";
  EXPECT_FALSE(sheet.RunNow());
  ASSERT_EQ(m_boxes.size(), 1u);
  // The box text starts with FormatLastError's "[00002]:" form, and it is shown as a warning.
  EXPECT_EQ(m_boxes[0].substr(0, 8), "[00002]:");
  EXPECT_EQ(m_boxStyles[0] & MB_ICONMASK, MB_ICONWARNING);
}

// The started console gets none of the wizard's open files.
TEST_F(WizShtTaskTest, RunNowPassesNoOpenFilesOn) {
  // The script notes whether descriptor 200 is open in its own process.
  MakeStandIn(m_moduleDir, "ostrel2", m_record, "[ -e /proc/$$/fd/200 ] && echo fd200=open >> '" + m_record + "'\n");
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // dup2 gives the copy no close-on-exec flag, so only RunNow can keep it from the child.
  ASSERT_EQ(dup2(fds[0], 200), 200);  // inheritable
  CWizShtTask sheet(253);
  sheet.m_pgProfile.m_strPath = "/data/night.vrj";
  const bool ran = sheet.RunNow();
  // The descriptors are closed before any assertion, so a failure cannot leak them into later
  // tests.
  close(200), close(fds[0]), close(fds[1]);
  ASSERT_TRUE(ran);
  const std::string rec = testenv::ReadFileBytes(m_record);
  EXPECT_NE(rec.find("-p\n"), std::string::npos);
  EXPECT_EQ(rec.find("fd200=open"), std::string::npos);
}

// Registered by the wizard, started by the runner with exactly the wizard's arguments.
TEST_F(WizShtTaskTest, TheRunnerStartsTheRegisteredTask) {
  CWizShtTask sheet(253);
  const std::string path = "/data/x\" -h \"pw.vrj";
  Fill(sheet, "Nightly", path);
  std::string error;
  ASSERT_TRUE(sheet.RegisterTask(error)) << plat::cp932::ToUtf8Lossy(error);
  std::string out, err;
  int code = -1;
  ASSERT_TRUE(plat::RunProgramCapture(
      {plat::TaskRunnerProgram(), "--store", m_store, "--now", "2024-05-02T09:00", "--wait"}, "", &out, &err, &code));
  EXPECT_EQ(code, 0) << err;
  const std::string rec = testenv::ReadFileBytes(m_record);
  EXPECT_EQ(rec.substr(0, rec.find("cwd=")), "-p\n" + path + "\n-a\n-e\n-h\n");
  // The registered task runs in the module directory.
  EXPECT_NE(rec.find("cwd=" + m_moduleDir + "\n"), std::string::npos);
}

TEST(TaskUtils, TrimSpacesTakesBlanksFullWidthBlanksAndLineBreakPairs) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"\x81\x40\x81\x40" "abc \r\n", "abc"},
      {"abc\t", "abc\t"},
      {"\n\r abc \n\r", "abc"},
      {"abc\r", "abc\r"},
      {"\rabc", "\rabc"},
      {" \x81\x40 ", ""},
      {"\x83\x5C ", "\x83\x5C"},     // a trail byte 0x5C stays
      {"\x83\x40", "\x83\x40"},     // 0x40 as a trail byte is no full-width blank
      {"a \x81\x40\r\n\x81\x40", "a"},
  };
  // TrimSpaces strips ASCII blanks, the full-width blank 0x81 0x40, and CR LF or LF CR pairs from
  // both ends. A lone CR and a tab stay, and a byte pair is read as a whole, so a 0x40 or 0x5C
  // trail byte stays.
  for (const Case& c : cases) {
    std::string s = c.in;
    TrimSpaces(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  // SkipBlanks skips only leading blanks and line breaks, and returns a pointer into the same
  // text.
  EXPECT_STREQ(SkipBlanks(" \r\n\x81\x40x "), "x ");
}

TEST(TaskUtils, DateAndTimeTextsFillTheTrigger) {
  TASK_TRIGGER t{};
  ParseBeginDate(t, "2024/05/01");
  ParseStartTime(t, "09:07");
  EXPECT_EQ(t.wBeginYear, 2024);
  EXPECT_EQ(t.wBeginMonth, 5);
  EXPECT_EQ(t.wBeginDay, 1);
  EXPECT_EQ(t.wStartHour, 9);
  EXPECT_EQ(t.wStartMinute, 7);
  TASK_TRIGGER u{};
  // The empty month field is skipped, so 7 lands in the month and the day keeps its 0.
  ParseBeginDate(u, "2024//7");  // empty fields are skipped
  EXPECT_EQ(u.wBeginMonth, 7);
  EXPECT_EQ(u.wBeginDay, 0);
}

TEST(TaskUtils, FormatLastErrorWritesTheCodeAndTheSystemText) {
  std::string out;
  plat::SetLastError(ERROR_FILE_NOT_FOUND);
  FormatLastError(out);
  // The code is written as five zero-padded digits, followed by the system text and CRLF.
  EXPECT_EQ(out, "[00002]:" + plat::SystemMessageText(2) + "\r\n");
  plat::SetLastError(99999);
  FormatLastError(out);
  // A code with no system text gets string 263 instead.
  EXPECT_EQ(out, "[99999]:" + plat::LoadString(263));
}

TEST(TaskUtils, WideConversionsRoundTrip) {
  const std::string text = Cp("夜間 転送ソ");
  EXPECT_EQ(WideToAnsi(AnsiToWide(text)), text);
  // The output is empty for a lone lead byte.
  EXPECT_EQ(AnsiToWide("\x81"), L"") << "a lone lead byte";
}
}  // namespace
