/*
 * Exercises the task store from registration to run. The TaskStoreTest fixture opens a scheduler
 * on a fresh store folder for each test, registers daily 09:00 work items through NewWorkItem, a
 * trigger, account information and IPersistFile::Save, and then checks the job files, the crontab
 * runner line and what the runner program does when given a chosen --now minute. RunRunner runs
 * the runner to its end, while StartRunner and JoinRunner run it on a thread so that a test can
 * act while a run goes on. Each of these saves DISPLAY and puts it back around the child.
 * Free-standing tests cover cron-line quoting, how a run's environment is built, job serialization
 * and where the crontab lock lives.
 */
#include "platform/task_scheduler.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/task_scheduler_cron.h"
#include "tests/support/test_env.h"
#include "tests/unit/task_test_support.h"

namespace {
using tasktest::CrontabTest;

// Builds a daily trigger beginning 2024-05-01 at hour:minute. The tests pass --now minutes from
// that date on, so DailyAt(9, 0) first fires at 2024-05-01T09:00.
TASK_TRIGGER DailyAt(int hour, int minute) {
  TASK_TRIGGER t{};
  t.cbTriggerSize = sizeof t;
  t.wBeginYear = 2024, t.wBeginMonth = 5, t.wBeginDay = 1;
  t.wStartHour = static_cast<WORD>(hour), t.wStartMinute = static_cast<WORD>(minute);
  t.TriggerType = TASK_TIME_TRIGGER_DAILY;
  t.Type.Daily.DaysInterval = 1;
  return t;
}

// Converts UTF-8 through plat::WideFromUtf8 into the wide strings that the scheduler interfaces
// take.
std::wstring W(const std::string& utf8) {
  std::wstring w;
  plat::WideFromUtf8(utf8, &w);
  return w;
}

// Adds to CrontabTest, which holds the crontab lock and puts the user's table back, a scheduler
// opened on m_store and a slot for a runner thread.
class TaskStoreTest : public CrontabTest {
 protected:
  // Registers a work item that runs program with parameters daily at 09:00.
  HRESULT Register(const std::string& name, const std::string& program, const std::string& parameters,
                   const std::string& folder = "/") {
    std::shared_ptr<plat::ITask> task;
    // NewWorkItem refuses a name already taken, ignoring case, and a name that would leave the
    // store. Those results come back before anything else is set.
    HRESULT hr = m_scheduler->NewWorkItem(W(name), &task);
    if (FAILED(hr)) return hr;
    std::shared_ptr<plat::ITaskTrigger> trigger;
    const TASK_TRIGGER t = DailyAt(9, 0);
    task->CreateTrigger(nullptr, &trigger);
    trigger->SetTrigger(&t);
    task->SetApplicationName(W(program));
    task->SetParameters(W(parameters));
    task->SetWorkingDirectory(W(folder));
    // Only the current user's name is accepted. The password is passed, but
    // KeepsOneFilePerTaskWithoutThePassword checks that it never reaches the job file.
    hr = task->SetAccountInformation(W(plat::CurrentUserName()), L"secret-password");
    if (FAILED(hr)) return hr;
    std::shared_ptr<plat::IPersistFile> persist;
    task->QueryPersistFile(&persist);
    // Save with a null name writes the item to NAME.job in the store. Its result is what the tests
    // check for a registration as a whole.
    return persist->Save(nullptr, FALSE);
  }
  // A task whose program notes its start in dir/record.txt, then waits until Release(dir).
  HRESULT RegisterWaiting(const std::string& name, const std::string& dir) {
    // The FIFO makes the program block: a read from it waits until a writer opens it, which is
    // what Release does. mkfifo fails if the path exists, so RegisterWaiting works once per dir.
    const std::string fifo = dir + "/release";
    if (mkfifo(fifo.c_str(), 0600) != 0) return E_FAIL;
    // The extra shell line reads from the FIFO only after the record is written. As a result, the
    // record shows the start while the run still goes on. The path is quoted because temporary
    // folders may contain blanks.
    const std::string program = MakeStandIn(dir, "stand-in", dir + "/record.txt", "read x < '" + fifo + "'\n");
    return Register(name, "\"" + program + "\"", "", dir);
  }
  static void Release(const std::string& dir) {
    // Opening a FIFO for writing waits until a reader has it open, so callers release only once
    // the program has started.
    std::ofstream release(dir + "/release");  // opens once the stand-in reads
    release << "go\n";
  }
  // Reads Enum until Next stops returning S_OK and converts each name back to UTF-8. Names come
  // back with their .job suffix.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    std::shared_ptr<plat::IEnumWorkItems> items;
    EXPECT_EQ(m_scheduler->Enum(&items), S_OK);
    std::wstring name;
    while (items->Next(&name) == S_OK) {
      std::string u;
      plat::Utf8FromWide(name, &u);
      out.push_back(u);
    }
    return out;
  }
  // Runs the runner to its end with --wait at the given --now minute. A null display means DISPLAY
  // is unset for the child. Returns stderr, and a non-zero exit fails the test with that text.
  std::string RunRunner(const std::string& now, const char* display) {
    const char* old = std::getenv("DISPLAY");
    const std::string saved = old ? old : "";
    if (display)
      setenv("DISPLAY", display, 1);
    else
      unsetenv("DISPLAY");
    std::string out, err;
    int code = -1;
    EXPECT_TRUE(plat::RunProgramCapture({plat::TaskRunnerProgram(), "--store", m_store, "--now", now, "--wait"}, "",
                                        &out, &err, &code));
    EXPECT_EQ(code, 0) << err;
    if (old)
      setenv("DISPLAY", saved.c_str(), 1);
    else
      unsetenv("DISPLAY");
    return err;
  }

  // The runner with --wait under the display :97, in a thread of its own, until JoinRunner.
  void StartRunner(const std::string& now) {
    // DISPLAY is kept in members, not locals, because JoinRunner puts it back only after the
    // thread has ended.
    const char* display = std::getenv("DISPLAY");
    m_hadDisplay = display != nullptr;
    m_savedDisplay = display ? display : "";
    setenv("DISPLAY", ":97", 1);
    // The thread writes m_ran, m_out, m_err and m_code. These are read only after join.
    m_runner = std::thread([this, now] {
      m_ran = plat::RunProgramCapture({plat::TaskRunnerProgram(), "--store", m_store, "--now", now, "--wait"}, "",
                                      &m_out, &m_err, &m_code);
    });
  }
  // The runner's exit code once it has ended (-1 when it could not run); the display as it was.
  int JoinRunner() {
    // Joining comes first, so that m_code is final and DISPLAY is not changed back while the
    // thread may still be starting the child.
    m_runner.join();
    if (m_hadDisplay) setenv("DISPLAY", m_savedDisplay.c_str(), 1); else unsetenv("DISPLAY");
    // A runner that started and exited 0 gives 0. One that RunProgramCapture could not start gives
    // -1, whatever m_code holds.
    return m_ran ? m_code : -1;
  }

  void SetUp() override {
    CrontabTest::SetUp();
    m_scheduler = plat::OpenTaskScheduler(m_store);
  }
  void TearDown() override {
    // A test that failed before JoinRunner leaves the thread joinable. Destroying a joinable
    // std::thread calls std::terminate, so it is joined here before the crontab is put back.
    if (m_runner.joinable()) JoinRunner();
    CrontabTest::TearDown();
  }
  std::shared_ptr<plat::ITaskScheduler> m_scheduler;
  std::thread m_runner;
  // m_ran is RunProgramCapture's own result. m_hadDisplay tells an unset DISPLAY from an empty one
  // when it is put back.
  bool m_ran = false, m_hadDisplay = false;
  int m_code = -1;
  std::string m_out, m_err, m_savedDisplay;
};

// The job file must be private and must not hold the password. Activate then finds it under other
// letter case and reads back the program, the parameters, the account and the single trigger.
TEST_F(TaskStoreTest, KeepsOneFilePerTaskWithoutThePassword) {
  ASSERT_EQ(Register("Nightly", "\"/opt/prog/ostrel2\"", "-p \"/data/night.vrj\" -a -e -h"), S_OK);
  const std::string file = m_store + "/Nightly.job";
  struct stat st{};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  // Only the permission bits are compared, since st_mode also carries the file type.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(testenv::ReadFileBytes(file).find("secret-password"), std::string::npos);
  EXPECT_EQ(Names(), std::vector<std::string>{"Nightly.job"});

  std::shared_ptr<plat::ITask> task;
  ASSERT_EQ(m_scheduler->Activate(L"nightly.JOB", &task), S_OK);
  std::wstring text;
  task->GetApplicationName(&text);
  EXPECT_EQ(text, L"\"/opt/prog/ostrel2\"");
  task->GetParameters(&text);
  EXPECT_EQ(text, L"-p \"/data/night.vrj\" -a -e -h");
  task->GetAccountInformation(&text);
  EXPECT_EQ(text, W(plat::CurrentUserName()));
  WORD count = 0;
  task->GetTriggerCount(&count);
  ASSERT_EQ(count, 1);
  std::shared_ptr<plat::ITaskTrigger> trigger;
  TASK_TRIGGER t{};
  ASSERT_EQ(task->GetTrigger(0, &trigger), S_OK);
  trigger->GetTrigger(&t);
  EXPECT_EQ(t.wStartHour, 9);
  EXPECT_EQ(t.Type.Daily.DaysInterval, 1);
  // Trigger indexes start at 0, so index 1 of a one-trigger item is past the end.
  EXPECT_EQ(task->GetTrigger(1, &trigger), SCHED_E_TRIGGER_NOT_FOUND);

  // Saved again through Activate, the work item keeps its own file.
  task->SetFlags(TASK_FLAG_DONT_START_IF_ON_BATTERIES);
  std::shared_ptr<plat::IPersistFile> persist;
  task->QueryPersistFile(&persist);
  // Saving an activated item rewrites Nightly.job rather than adding a second file.
  EXPECT_EQ(persist->Save(nullptr, FALSE), S_OK);
  EXPECT_EQ(Names(), std::vector<std::string>{"Nightly.job"});
}

TEST_F(TaskStoreTest, ComparesNamesIgnoringCaseAndRefusesNamesOutsideTheStore) {
  ASSERT_EQ(Register("Nightly", "\"/bin/true\"", ""), S_OK);
  std::shared_ptr<plat::ITask> task;
  EXPECT_EQ(m_scheduler->NewWorkItem(L"NIGHTLY", &task), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  // These names are empty, hold a separator of either kind, climb out with .., or hold a line
  // break.
  for (const wchar_t* bad : {L"", L"../escape", L"a/b", L"a\\b", L"line\nbreak"})
    EXPECT_EQ(m_scheduler->NewWorkItem(bad, &task), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
  EXPECT_EQ(m_scheduler->Activate(L"../../etc/passwd", &task), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
  EXPECT_EQ(m_scheduler->Delete(L"../Nightly.job"), HRESULT_FROM_WIN32(ERROR_INVALID_NAME));
  // A valid name with no file gives not-found rather than invalid-name.
  EXPECT_EQ(m_scheduler->Activate(L"Daily.job", &task), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));

  // A link in the store is no work item.
  const std::string outside = testenv::MakeTempDir("outside") + "/x.job";
  testenv::WriteFileBytes(outside, "VarnelJob 1\n");
  // The target starts with the header line that ParseJob accepts, so only its being a link can
  // keep it out of Names.
  ASSERT_EQ(symlink(outside.c_str(), (m_store + "/Linked.job").c_str()), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{"Nightly.job"});
  EXPECT_EQ(m_scheduler->Activate(L"Linked.job", &task), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Nor is a new work item of that name written through the link.
  EXPECT_EQ(Register("Linked", "\"/bin/true\"", ""), HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  EXPECT_EQ(testenv::ReadFileBytes(outside), "VarnelJob 1\n");
}

TEST_F(TaskStoreTest, RunsOnlyAsTheCrontabsOwner) {
  std::shared_ptr<plat::ITask> task;
  ASSERT_EQ(m_scheduler->NewWorkItem(L"Acct", &task), S_OK);
  char host[256] = {};
  // One byte is held back so that the buffer stays terminated even if the host name is cut short.
  gethostname(host, sizeof host - 1);
  const std::string me = plat::CurrentUserName();
  for (const std::string& ok : {me, ".\\" + me, std::string(host) + "\\" + me})
    EXPECT_EQ(task->SetAccountInformation(W(ok), L""), S_OK) << ok;
  // Another user, another domain, a trailing blank and an empty name are all refused, even with a
  // password.
  for (const std::string& bad : {std::string("someone-else"), "OTHERDOMAIN\\" + me, me + " ", std::string()})
    EXPECT_EQ(task->SetAccountInformation(W(bad), L"pw"), SCHED_E_ACCOUNT_NAME_NOT_FOUND) << bad;

  std::shared_ptr<plat::ITaskTrigger> trigger;
  ASSERT_EQ(task->CreateTrigger(nullptr, &trigger), S_OK);
  // Hour 25 is outside 0–23, so SetTrigger rejects the record.
  TASK_TRIGGER bad = DailyAt(25, 0);
  EXPECT_EQ(trigger->SetTrigger(&bad), E_INVALIDARG);
}

TEST_F(TaskStoreTest, CrontabLineComesWithTheFirstTaskAndGoesWithTheLast) {
  // Another line of the user's table stays as it is.
  const std::string foreign = "17 3 * * * /usr/bin/true # someone else's line\n";
  // m_saved and m_existed come from CrontabTest::SetUp, so the foreign line is added to whatever
  // the user's table held.
  ASSERT_TRUE(plat::WriteCrontab(m_saved + foreign, m_existed));
  EXPECT_FALSE(HasRunnerLine());

  ASSERT_EQ(Register("One", "\"/bin/true\"", ""), S_OK);
  EXPECT_TRUE(HasRunnerLine());
  ASSERT_EQ(Register("Two", "\"/bin/true\"", ""), S_OK);
  const std::string table = Crontab();
  // find and rfind agree only when the marker occurs once, so two registrations share one runner
  // line.
  EXPECT_EQ(table.find(plat::kTaskRunnerMarker), table.rfind(plat::kTaskRunnerMarker)) << "one line only";
  EXPECT_NE(table.find("'" + plat::TaskRunnerProgram() + "' --store"), std::string::npos);

  // "one.job" deletes One.job, ignoring case. The runner line stays while Two remains.
  EXPECT_EQ(m_scheduler->Delete(L"one.job"), S_OK);
  EXPECT_TRUE(HasRunnerLine());
  EXPECT_EQ(m_scheduler->Delete(L"Two.job"), S_OK);
  EXPECT_FALSE(HasRunnerLine());
  // After the last delete, the table is exactly what it was before the registrations.
  EXPECT_EQ(Crontab(), m_saved + foreign);
  EXPECT_EQ(m_scheduler->Delete(L"Two.job"), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(TaskStoreTest, AMissingRunnerRegistersNothing) {
  // CrontabTest::SetUp sets the built runner again for the next test.
  plat::SetTaskRunnerProgram(m_store + "/no-such-runner");
  EXPECT_EQ(Register("Lost", "\"/bin/true\"", ""), SCHED_E_SERVICE_NOT_INSTALLED);
  EXPECT_TRUE(Names().empty());
  EXPECT_FALSE(HasRunnerLine());
}

TEST(TaskCronLine, QuotesPathsForTheShellAndRefusesWhatCronWouldChange) {
  // A single quote inside a path is written as '\'' (close, escaped quote, reopen).
  EXPECT_EQ(plat::TaskRunnerCronLine("/opt/it's here/runner", "/home/u/tasks"),
            "* * * * * '/opt/it'\\''s here/runner' --store '/home/u/tasks' #varnel-task-runner");
  // A percent sign gives an empty line, because cron turns % in a command into a line break.
  EXPECT_EQ(plat::TaskRunnerCronLine("/opt/100%/runner", "/t"), "");
  // A newline in the store path would start a second crontab entry, so it also gives an empty
  // line.
  EXPECT_EQ(plat::TaskRunnerCronLine("/opt/runner", "/t\n* * * * * evil"), "");
  const std::string table = "MAILTO=x\n* * * * * '/r' --store '/a' #varnel-task-runner\n"
                            "* * * * * '/r' --store '/b' #varnel-task-runner\n";
  // Given store '/a', only that runner line is dropped. MAILTO and the '/b' line stay in order.
  EXPECT_EQ(plat::ReplaceRunnerLine(table, "/a", ""), "MAILTO=x\n* * * * * '/r' --store '/b' #varnel-task-runner\n");
}

TEST_F(TaskStoreTest, RunnerStartsADueTaskOncePerMinute) {
  const std::string dir = testenv::MakeTempDir("prog with blank");
  const std::string record = dir + "/record.txt";
  const std::string program = MakeStandIn(dir, "stand-in", record);
  ASSERT_EQ(Register("Nightly", "\"" + program + "\"", "-p \"/data/a b.vrj\" -a -e -h", dir), S_OK);

  // 08:59 is one minute before the trigger, so nothing is recorded.
  RunRunner("2024-05-01T08:59", ":97");
  EXPECT_EQ(testenv::ReadFileBytes(record), "");
  RunRunner("2024-05-01T09:00", ":97");
  // The quoted "/data/a b.vrj" arrives as one argument with its blank, and the run starts in dir,
  // which has a blank too.
  const std::string once = "-p\n/data/a b.vrj\n-a\n-e\n-h\ncwd=" + dir + "\ndisplay=yes\n";
  EXPECT_EQ(testenv::ReadFileBytes(record), once);
  RunRunner("2024-05-01T09:00", ":97");
  EXPECT_EQ(testenv::ReadFileBytes(record), once) << "started twice in one minute";
  // The next day's 09:00 runs the task again and appends a second copy.
  RunRunner("2024-05-02T09:00", ":97");
  EXPECT_EQ(testenv::ReadFileBytes(record), once + once);
}

TEST_F(TaskStoreTest, DeletingATaskRemovesItsRunState) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string program = MakeStandIn(dir, "stand-in", dir + "/record.txt");
  ASSERT_EQ(Register("Ran", "\"" + program + "\"", "-a", dir), S_OK);
  ASSERT_EQ(Register("Other", "\"" + program + "\"", "-a", dir), S_OK);
  RunRunner("2024-05-01T09:00", ":97");
  const std::string state = m_store + "/.state/";
  // Polls up to 200 × 50 ms = 10 s until Other's .result file has content.
  for (int i = 0; i < 200 && testenv::ReadFileBytes(state + "Other.job.result").empty(); ++i) usleep(50 * 1000);
  const char* suffixes[] = {".last", ".lock", ".log", ".result"};
  for (const char* suffix : suffixes) ASSERT_TRUE(std::filesystem::exists(state + "Ran.job" + suffix)) << suffix;

  // "ran" names Ran.job without its suffix and in other case. Only Ran's four state files go, and
  // Other's stay.
  EXPECT_EQ(m_scheduler->Delete(L"ran"), S_OK);
  for (const char* suffix : suffixes) {
    EXPECT_FALSE(std::filesystem::exists(state + "Ran.job" + suffix)) << suffix;
    EXPECT_TRUE(std::filesystem::exists(state + "Other.job" + suffix)) << suffix;
  }
}

TEST_F(TaskStoreTest, RunnerGivesADisplayWhenThereIsNone) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string record = dir + "/record.txt";
  const std::string program = MakeStandIn(dir, "stand-in", record);
  ASSERT_EQ(Register("Headless", "\"" + program + "\"", "-a", dir), S_OK);
  // The runner gets no DISPLAY, yet the record shows display=yes, so the run was given one.
  RunRunner("2024-05-01T09:00", nullptr);
  EXPECT_EQ(testenv::ReadFileBytes(record), "-a\ncwd=" + dir + "\ndisplay=yes\n");
}

TEST_F(TaskStoreTest, RunnerWaitsForThePreviousRunToEnd) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string record = dir + "/record.txt";
  ASSERT_EQ(RegisterWaiting("Long", dir), S_OK);

  // The first run blocks until released; the runner is not told to wait for it.
  const char* display = std::getenv("DISPLAY");
  setenv("DISPLAY", ":97", 1);
  std::string out, err;
  int code = -1;
  // This runner has no --wait, so it returns while the first run is blocked on the FIFO.
  ASSERT_TRUE(plat::RunProgramCapture({plat::TaskRunnerProgram(), "--store", m_store, "--now", "2024-05-01T09:00"}, "",
                                      &out, &err, &code));
  if (display) setenv("DISPLAY", display, 1); else unsetenv("DISPLAY");
  // The next day's minute is due, but the first run still holds the task's lock, so no second run
  // starts.
  RunRunner("2024-05-02T09:00", ":97");  // the first run still holds its lock

  Release(dir);
  // The first run ends and notes its result.
  const std::string result = m_store + "/.state/Long.job.result";
  // Polls up to 10 s for the first run's result once it is released.
  for (int i = 0; i < 200 && testenv::ReadFileBytes(result).empty(); ++i) usleep(50 * 1000);
  EXPECT_EQ(testenv::ReadFileBytes(result), "exit 0\n");
  EXPECT_EQ(testenv::ReadFileBytes(record), "cwd=" + dir + "\ndisplay=yes\n") << "one run only";
}

// A run whose wrapper (xvfb-run) is killed before what it started: the rest of the run gets the
// SIGTERM too, and the result is noted once it has ended, not while the console runs on unseen.
TEST_F(TaskStoreTest, AKilledWrapperStopsTheRestOfTheRunBeforeItsResultIsNoted) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string record = dir + "/record.txt";
  const std::string child = dir + "/child.txt";
  // The wrapper notes its id and waits for its child, which stops on SIGTERM or after 10 s.
  const std::string program = MakeStandIn(
      dir, "wrapper", record,
      "echo $$ > '" + dir + "/wrapper.pid'\n"
      "sh -c 'trap \"echo stopped >> " + child + "; exit 3\" TERM; echo started >> " + child +
          "; i=0; while [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; echo ran-out >> " + child + "' &\n"
      "wait\n");
  ASSERT_EQ(Register("Wrapped", "\"" + program + "\"", "", dir), S_OK);

  // The runner runs on its own thread so that the wrapper can be killed while the run goes on.
  StartRunner("2024-05-01T09:00");
  // "started" is written after the child's TERM trap is set, so the kill below reaches a child
  // ready to note it.
  for (int i = 0; i < 200 && testenv::ReadFileBytes(child).find("started") == std::string::npos; ++i)
    usleep(50 * 1000);
  const int wrapper = std::atoi(testenv::ReadFileBytes(dir + "/wrapper.pid").c_str());
  EXPECT_GT(wrapper, 0);
  // Only the wrapper is sent SIGTERM. The child gets it only if the runner passes it on.
  if (wrapper > 0) kill(wrapper, SIGTERM);
  EXPECT_EQ(JoinRunner(), 0) << m_err;  // the runner waits for the run's end
  // "stopped" means the child's trap ran; "ran-out" would mean its 10 s loop finished.
  EXPECT_EQ(testenv::ReadFileBytes(child), "started\nstopped\n") << "the child was stopped before the result";
  // The wrapper's own end: the shell, waiting, ends as with exit 143.
  EXPECT_EQ(testenv::ReadFileBytes(m_store + "/.state/Wrapped.job.result"), "exit 143\n");
}

// What a killed wrapper leaves that ignores SIGTERM (a console, and an agent of it that comes to
// the runner only once the console has ended) is killed after the grace, before the result is
// noted and the task's lock released.
TEST_F(TaskStoreTest, WhatIgnoresSigtermIsKilledBeforeTheResultIsNoted) {
  const std::string dir = testenv::MakeTempDir("prog");
  // Each script ignores SIGTERM, runs body, writes its pid to NAME.pid and then loops forever, so
  // only SIGKILL ends it.
  const auto script = [&dir](const std::string& name, const std::string& body) {
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\ntrap '' TERM\n" << body << "echo $$ > '" << dir << "/" << name
                        << ".pid'\nwhile :; do sleep 0.1; done\n";
    chmod(path.c_str(), 0755);
    return path;
  };
  script("agent", "");
  // The console starts the agent in the background, so the agent sits one level below the console.
  const std::string console = script("console", "'" + dir + "/agent' &\n");
  const std::string program = MakeStandIn(dir, "wrapper", dir + "/record.txt",
                                          "echo $$ > '" + dir + "/wrapper.pid'\n'" + console + "' &\nwait\n");
  ASSERT_EQ(Register("Stubborn", "\"" + program + "\"", "", dir), S_OK);
  // The grace before the kill becomes 1 s. It is set before StartRunner so that the runner
  // inherits it.
  setenv("VARNEL_TASK_RUNNER_STOP_SECONDS", "1", 1);
  StartRunner("2024-05-01T09:00");
  const auto pidOf = [&dir](const char* name) { return std::atoi(testenv::ReadFileBytes(dir + "/" + name + ".pid").c_str()); };
  // Waits up to 10 s for all three pid files.
  for (int i = 0; i < 200 && (pidOf("agent") <= 0 || pidOf("console") <= 0 || pidOf("wrapper") <= 0); ++i)
    usleep(50 * 1000);
  ASSERT_GT(pidOf("wrapper"), 0);
  kill(pidOf("wrapper"), SIGTERM);
  EXPECT_EQ(JoinRunner(), 0) << m_err;
  unsetenv("VARNEL_TASK_RUNNER_STOP_SECONDS");
  for (const char* name : {"console", "agent"}) {
    ASSERT_GT(pidOf(name), 0) << name;
    // Signal 0 sends nothing and only checks whether the process exists. Non-zero means it has
    // gone.
    EXPECT_NE(kill(pidOf(name), 0), 0) << name << " still runs";
  }
  EXPECT_EQ(testenv::ReadFileBytes(m_store + "/.state/Stubborn.job.result"), "exit 143\n");
}

// A run under a virtual display whose wrapper (xvfb-run) is killed outright: the display goes with
// the rest of the run, and nothing of the wrapper's is left in the state folder.
TEST_F(TaskStoreTest, AVirtualDisplaysWrapperKilledLeavesNoFolderBehind) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string record = dir + "/record.txt";
  // kill -9 $PPID ends the program's parent at once, with no chance to clean up.
  const std::string program = MakeStandIn(dir, "stand-in", record, "kill -9 $PPID\n");
  ASSERT_EQ(Register("Unwrapped", "\"" + program + "\"", "-a", dir), S_OK);
  const std::string temp = dir + "/tmp";
  std::filesystem::create_directories(temp);
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string savedTemp = oldTemp ? oldTemp : "";
  // TMPDIR points into dir, so any temporary folder the run leaves shows up there.
  setenv("TMPDIR", temp.c_str(), 1);
  RunRunner("2024-05-01T09:00", nullptr);
  if (oldTemp) setenv("TMPDIR", savedTemp.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_TRUE(std::filesystem::is_empty(temp)) << "the wrapper's own folder is left";
  EXPECT_EQ(testenv::ReadFileBytes(record), "-a\ncwd=" + dir + "\ndisplay=yes\n");
  EXPECT_EQ(testenv::ReadFileBytes(m_store + "/.state/Unwrapped.job.result"), "killed\n");
  std::vector<std::string> state;
  // The state folder must hold exactly Unwrapped's four files. Sorting makes the check independent
  // of directory order.
  for (const auto& e : std::filesystem::directory_iterator(m_store + "/.state")) state.push_back(e.path().filename());
  std::sort(state.begin(), state.end());
  EXPECT_EQ(state, (std::vector<std::string>{"Unwrapped.job.last", "Unwrapped.job.lock", "Unwrapped.job.log",
                                             "Unwrapped.job.result"}));
}

// A task deleted while its run goes on: the end of the run leaves nothing in the state folder.
TEST_F(TaskStoreTest, ATaskDeletedDuringItsRunLeavesNoStateWhenTheRunEnds) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string record = dir + "/record.txt";
  ASSERT_EQ(RegisterWaiting("Busy", dir), S_OK);

  StartRunner("2024-05-01T09:00");
  // Polls up to 10 s for the record, that is, until the program has started and is blocked on the
  // FIFO.
  for (int i = 0; i < 200 && testenv::ReadFileBytes(record).empty(); ++i) usleep(50 * 1000);
  const bool started = !testenv::ReadFileBytes(record).empty();
  EXPECT_TRUE(started);
  EXPECT_EQ(m_scheduler->Delete(L"Busy"), S_OK);
  // Released only if the program started, since a write-open with no reader would block the test.
  if (started) Release(dir);
  EXPECT_EQ(JoinRunner(), 0) << m_err;  // the runner waits for the run's end
  // Once the run ends, none of Busy's state files may remain.
  for (const char* suffix : {".last", ".lock", ".log", ".result"})
    EXPECT_FALSE(std::filesystem::exists(m_store + "/.state/Busy.job" + suffix)) << suffix;
}

// Under cron the runner has almost no environment; the run still gets the settings, registry,
// task store and language of the user who registered it, and a display of its own.
TEST_F(TaskStoreTest, RunUnderCronGetsTheEnvironmentOfItsRegistration) {
  const std::string dir = testenv::MakeTempDir("prog");
  const std::string record = dir + "/record.txt";
  const std::string program =
      MakeStandIn(dir, "stand-in", record,
                  "echo \"config=$XDG_CONFIG_HOME data=$XDG_DATA_HOME lang=$LANG display=$DISPLAY\" >> '" + record + "'\n");
  const char* oldLang = std::getenv("LANG");
  const std::string savedLang = oldLang ? oldLang : "";
  // LANG is changed only around Register, so the value seen by the run must have been recorded at
  // registration.
  setenv("LANG", "ja_JP.UTF-8", 1);
  const HRESULT hr = Register("Cron", "\"" + program + "\"", "-a", dir);
  if (oldLang) setenv("LANG", savedLang.c_str(), 1); else unsetenv("LANG");
  ASSERT_EQ(hr, S_OK);

  std::string out, err;
  int code = -1;
  // env -i gives the runner only PATH, SHELL and DISPLAY.
  ASSERT_TRUE(plat::RunProgramCapture({"env", "-i", "PATH=/usr/bin:/bin", "SHELL=/bin/sh", "DISPLAY=:97",
                                       plat::TaskRunnerProgram(), "--store", m_store, "--now", "2024-05-01T09:00",
                                       "--wait"},
                                      "", &out, &err, &code));
  EXPECT_EQ(code, 0) << err;
  const std::string text = testenv::ReadFileBytes(record);
  // The run sees config and data folders under the home directory and the LANG from registration.
  EXPECT_NE(text.find("config=" + testenv::HomeDir() + "/.config data=" + testenv::HomeDir() +
                      "/.local/share lang=ja_JP.UTF-8 display="),
            std::string::npos)
      << text;
  // DISPLAY=:97 was given to the runner, yet the run must not see it, while it still has some
  // display.
  EXPECT_EQ(text.find("display=:97"), std::string::npos) << "the registering session's display is not used";
  EXPECT_NE(text.find("display=yes"), std::string::npos) << text;
}

TEST(TaskEnvironment, RecordedValuesReplaceTheRunnersAndTheDisplayGoesForAVirtualOne) {
  char a[] = "PATH=/usr/bin", b[] = "LANG=C", c[] = "DISPLAY=:0", d[] = "XAUTHORITY=/x";
  char* base[] = {a, b, c, d, nullptr};
  // The recorded LANG replaces the runner's LANG=C in place, and HOME is added at the end. With a
  // Virtual display, DISPLAY and XAUTHORITY are dropped.
  EXPECT_EQ(plat::RunEnvironment(base, {"LANG=ja_JP.UTF-8", "HOME=/h"}, plat::JobDisplay::Virtual),
            (std::vector<std::string>{"PATH=/usr/bin", "LANG=ja_JP.UTF-8", "HOME=/h"}));
  // With nothing recorded and FromRunner, the runner's environment passes through unchanged and in
  // order.
  EXPECT_EQ(plat::RunEnvironment(base, {}, plat::JobDisplay::FromRunner),
            (std::vector<std::string>{"PATH=/usr/bin", "LANG=C", "DISPLAY=:0", "XAUTHORITY=/x"}));

  plat::JobData job;
  // The backslash checks that serializing and parsing round-trip an escape character.
  job.environment = {"HOME=/home/u", "LANG=ja_JP.UTF-8", "XDG_CONFIG_HOME=/home/u/with\\backslash"};
  job.display = plat::JobDisplay::Virtual;
  plat::JobData back;
  ASSERT_TRUE(plat::ParseJob(plat::SerializeJob(job), &back));
  EXPECT_EQ(back.environment, job.environment);
  EXPECT_EQ(back.display, plat::JobDisplay::Virtual);
  // A stored entry that is no NAME=VALUE is never handed to a run.
  ASSERT_TRUE(plat::ParseJob("VarnelJob 1\nEnvironment=BAD NAME=x\nEnvironment==x\n", &back));
  EXPECT_TRUE(back.environment.empty());
  EXPECT_EQ(back.display, plat::JobDisplay::FromRunner);
}

// The crontab's lock lives in the account's own state folder: a file another user put in /tmp
// under the old name blocks nothing.
TEST(TaskCrontabLock, LivesInTheAccountsStateFolderNotInTmp) {
  const std::string path = plat::CrontabLockPath();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("/.local/state/varnel/"), std::string::npos) << path;
  // rfind("/tmp/", 0) is a starts-with test: it returns 0 only when path begins with /tmp/.
  EXPECT_NE(path.rfind("/tmp/", 0), 0u) << path;
  const std::string squatted = "/tmp/varnel-crontab-" + std::to_string(geteuid()) + ".lock";
  bool made = false;
  // Only as root, and only when nothing is there yet, does the test place a foreign-owned file at
  // the old /tmp name. It removes that file afterwards only if it made it.
  if (geteuid() == 0 && access(squatted.c_str(), F_OK) != 0) {
    testenv::WriteFileBytes(squatted, "");
    made = chown(squatted.c_str(), 65534, 65534) == 0;
  }
  {
    // The lock must still be taken despite that file. The scope releases it before the file is
    // checked.
    plat::CrontabLock lock;
    EXPECT_TRUE(lock.ok());
  }
  struct stat st{};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_uid, geteuid());
  if (made) unlink(squatted.c_str());
}
}  // namespace
