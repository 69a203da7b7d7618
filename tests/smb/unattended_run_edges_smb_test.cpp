// The edges of an unattended run ("ostrel2 -p task -a -e -h") through the real launcher against
// the test Samba servers: a server list without a usable line, lines the reader drops, a stop
// signal in the middle of a copy, a display that goes away in the middle of one, a log folder
// that does not exist yet and one on a server that never answers. Each case checks the exit code, what the standard error names and what the log
// folder holds.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/private_profile.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/demo_task.h"
#include "tests/support/run_program.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
using namespace sambatest;
using Clock = std::chrono::steady_clock;
using testenv::Bin;

const std::string kPausingRelay = LocalAddress(50);  // relays to kServer1 until frozen
const std::string kSilentLogServer = LocalAddress(51);  // accepts and never answers

void SetLogFolder(const Demo& d, const std::string& folder) {
  plat::IniFile ini;
  ASSERT_TRUE(ini.Load(d.transfer()));
  ASSERT_TRUE(transfer_profile::WriteLog(ini, {folder, 1, 1, 1, 1, 1}));
  ASSERT_TRUE(ini.Save(d.transfer()));
}

// The server list's first line (its header).
std::string HeaderOf(const Demo& d) {
  const std::string bytes = testenv::ReadFileBytes(d.servers());
  return bytes.substr(0, bytes.find("\r\n") + 2);
}

// A started console: its process, and its standard error in a file.
struct Console {
  pid_t pid = -1;
  std::string errors;

  // Starts the launcher on the task unattended, on the test's display or the one given.
  static Console Start(const std::string& task, const std::string& display = "") {
    Console c;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      if (display.empty() || std::string(*e).rfind("DISPLAY=", 0) != 0) env.push_back(*e);
    }
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    c.errors = testenv::MakeTempDir("run-edges-err") + "/stderr.txt";
    std::vector<std::string> args = {Bin("ostrel2"), "-p", task, "-a", "-e", "-h"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, c.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (posix_spawn(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return c;
  }

  // The exit code; -1 when it did not end within the limit (it is killed then) or by a signal.
  int Wait(std::chrono::seconds limit) {
    const auto end = Clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > end) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Said() const { return testenv::ReadFileBytes(errors); }
};

// Runs the task unattended to its end; the exit code, what it said, and how long it took.
int RunUnattended(const std::string& task, std::string& said, Clock::duration* took = nullptr) {
  const auto start = Clock::now();
  Console c = Console::Start(task);
  const int code = c.Wait(std::chrono::seconds(180));
  if (took) *took = Clock::now() - start;
  said = c.Said();
  return code;
}

// The file names of a log folder: the run logs ("mmddHHMM.log", "_2"...) and the server logs.
struct LogFolder {
  std::vector<std::string> runLogs, serverLogs, others;
  explicit LogFolder(const std::string& folder) {
    const std::regex runLog("[0-9]{8}(_[0-9]+)?\\.log");
    if (!fs::is_directory(folder)) return;
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (std::regex_match(name, runLog)) runLogs.push_back(entry.path().string());
      else if (name.ends_with(".log")) serverLogs.push_back(name);
      else others.push_back(name);
    }
    std::sort(serverLogs.begin(), serverLogs.end());
  }
};

bool HasDisplay() {
  const char* display = std::getenv("DISPLAY");
  return display != nullptr && *display != '\0';
}

void Network(const char* key, int value) {
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", key, std::to_string(value).c_str(), "vidiv.ini"));
}

// Starts the task unattended with a 32 MiB file to send and waits until relay, frozen a few MiB
// into it, holds the copy there.
Console StartWithACopyHeldByTheRelay(const Demo& d, testrelay::TcpRelay& relay) {
  testenv::WriteFileBytes(d.folder + "/source/big.bin", std::string(32u << 20, 'b'));
  relay.FreezeAfter(4u << 20);
  Console console = Console::Start(d.task());
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (console.pid > 0 && relay.ClientBytes() < (4u << 20) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return console;
}

class UnattendedRunEdges : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HasDisplay()) GTEST_SKIP() << "the console needs a display (run under xvfb-run)";
  }
  void TearDown() override {
    for (const std::string& dir : targets)
      for (const char* server : {kServer1, kServer2}) fs::remove_all(BackingDir(server) + "/" + dir);
    plat::WritePrivateProfileString("Network", nullptr, nullptr, "vidiv.ini");
  }
  Demo Make(const std::vector<std::string>& servers) {
    Demo d = MakeDemo("run_edges", servers);
    targets.push_back(d.targetDir);
    return d;
  }
  std::vector<std::string> targets;
};

// Server lists that leave something out: each line that names no server the run could reach is
// told on the standard error and in the run log, with the reason, and the run ends with 3; a
// list with nothing to run says so.
TEST_F(UnattendedRunEdges, ServerListLinesThatAreNotRunAreToldAndFail) {
  struct Case {
    const char* name;
    std::function<void(const Demo&)> spoil;
    std::vector<std::string> said;   // on the standard error
    std::vector<std::string> inLog;  // in the run log
    std::vector<std::string> serverLogs;
  };
  const std::string list = "サーバー一覧 ";
  const Case cases[] = {
      {"the header only",
       [](const Demo& d) { testenv::WriteFileBytes(d.servers(), HeaderOf(d)); },
       {list, "servers.txt には実行できるサーバーの行がありません。"},
       {},
       {}},
      {"lines without a TAB only",
       [](const Demo& d) { testenv::WriteFileBytes(d.servers(), HeaderOf(d) + "[Section]\r\nkey=value\r\n\r\n# note\r\n"); },
       {"servers.txt には実行できるサーバーの行がありません。", "2 行目「[Section]」: タブで区切られていないため",
        "3 行目「key=value」"},
       {"[Section]\t\t\t除外\t", "key=value\t\t\t除外\t"},
       {}},
      {"a second name that differs only in case",
       [](const Demo& d) {
         testenv::WriteFileBytes(d.servers(), testenv::ReadFileBytes(d.servers()) + "s1\t" + Unc(kServer2) + "\t" + kUser + "\t\r\n");
       },
       {"servers.txt の行を読み込みませんでした: 3 行目「s1」: 同じサーバー名が 2 行目にあります"},
       {"s1\t\t\t除外\t"},
       {"S1.log"}},
      {"a name made only of blanks",
       [](const Demo& d) {
         testenv::WriteFileBytes(d.servers(), testenv::ReadFileBytes(d.servers()) + "  \t" + Unc(kServer2) + "\t" + kUser + "\t\r\n");
       },
       {"servers.txt の行を読み込みませんでした: 3 行目: サーバー名がありません。"},
       {},
       {"S1.log"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Demo d = Make({"S1=" + Unc(kServer1)});
    c.spoil(d);
    std::string said;
    EXPECT_EQ(RunUnattended(d.task(), said), 3) << said;
    for (const std::string& text : c.said) EXPECT_NE(said.find(text), std::string::npos) << text << "\n" << said;
    const LogFolder logs(d.logs());
    ASSERT_EQ(logs.runLogs.size(), 1u);
    const std::string runLog = plat::cp932::ToUtf8Lossy(testenv::ReadFileBytes(logs.runLogs[0]));
    for (const std::string& text : c.inLog) EXPECT_NE(runLog.find(text), std::string::npos) << text << "\n" << runLog;
    EXPECT_EQ(logs.serverLogs, c.serverLogs);
  }
}

// SIGTERM while a copy is in flight (a relay that stops passing data holds it there): the run
// stops as by Stop, without a question, writes the logs of its rows and the run log, and ends
// with 3 within a few seconds, whether the server answers again (its temporary file is then
// removed over a fresh connection) or stays silent (the file is left for a later run's clean-up;
// the timeouts are far longer than the stop may take).
TEST_F(UnattendedRunEdges, SigtermMidCopyStopsTheRunWritesItsLogsAndEndsWith3) {
  struct Case {
    const char* name;
    bool serverAnswersAgain;
  };
  for (const Case& c : {Case{"answers again", true}, Case{"stays silent", false}}) {
    SCOPED_TRACE(c.name);
    Network("ConnectTimeout", 60);
    Network("DataTimeout", 60);
    testrelay::TcpRelay relay(kPausingRelay, kServer1);
    if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kPausingRelay << ":445 (needs root)";
    const Demo d = Make({"S1=" + Unc(kPausingRelay), "S2=" + Unc(kServer2)});
    Console console = StartWithACopyHeldByTheRelay(d, relay);
    ASSERT_GT(console.pid, 0);
    ASSERT_GE(relay.ClientBytes(), 4u << 20) << console.Said();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const auto signalled = Clock::now();
    ASSERT_EQ(kill(console.pid, SIGTERM), 0);
    if (c.serverAnswersAgain) relay.Thaw();
    const int code = console.Wait(std::chrono::seconds(120));
    const auto took = Clock::now() - signalled;
    const std::string said = console.Said();
    EXPECT_EQ(code, 3) << said;
    EXPECT_LT(took, std::chrono::seconds(15));
    EXPECT_NE(said.find("シグナル SIGTERM を受けたため"), std::string::npos) << said;
    EXPECT_NE(said.find("サーバー S1 の転送は完了しませんでした"), std::string::npos) << said;

    const LogFolder logs(d.logs());
    EXPECT_EQ(logs.runLogs.size(), 1u);
    EXPECT_EQ(logs.serverLogs, (std::vector<std::string>{"S1.log", "S2.log"}));
    EXPECT_TRUE(logs.others.empty());
    if (!logs.runLogs.empty()) {
      const std::string runLog = plat::cp932::ToUtf8Lossy(testenv::ReadFileBytes(logs.runLogs[0]));
      EXPECT_NE(runLog.find("S1\t"), std::string::npos) << runLog;
    }
    const std::string s1Log = plat::cp932::ToUtf8Lossy(testenv::ReadFileBytes(d.logs() + "/S1.log"));
    EXPECT_NE(s1Log.find("CANCELLED"), std::string::npos) << s1Log;
    if (c.serverAnswersAgain) {
      for (const auto& entry : fs::recursive_directory_iterator(BackingDir(kServer1) + "/" + d.targetDir))
        EXPECT_EQ(entry.path().filename().string().rfind("~vt", 0), std::string::npos) << entry.path();
    }
  }
}

// SIGTERM while a row's copy hangs on a server gone silent, with the log folder on a share: the
// logs saved after the stop are bounded by its grace, whichever server went silent. On a server
// that answers, the stopped row's log, the other row's and the run log are all saved there; on
// the silent one (the run log's folder too) nothing waits out a timeout of its own (both are a
// minute here) and the console ends with 3 within two graces (the rows', then the run log's)
// and the agents' ends.
TEST_F(UnattendedRunEdges, SigtermWithTheLogFolderOnAShareEndsWithinTheStopsGrace) {
  struct Case {
    const char* name;
    bool logsOnTheSilentServer;
  };
  for (const Case& c : {Case{"logs on a server that answers", false}, Case{"logs on the silent server", true}}) {
    SCOPED_TRACE(c.name);
    Network("ConnectTimeout", 60);
    Network("DataTimeout", 60);
    testrelay::TcpRelay relay(kPausingRelay, kServer1);
    if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kPausingRelay << ":445 (needs root)";
    const Demo d = Make({"S1=" + Unc(kPausingRelay), "S2=" + Unc(kServer2)});
    const std::string logsName = "logs-" + d.targetDir;
    const std::string logServer = c.logsOnTheSilentServer ? kPausingRelay : kServer2;
    const std::string logBacking = BackingDir(c.logsOnTheSilentServer ? kServer1 : kServer2) + "/" + logsName;
    SetLogFolder(d, testenv::Cp932(Unc(logServer) + "\\" + logsName));
    Console console = StartWithACopyHeldByTheRelay(d, relay);
    ASSERT_GT(console.pid, 0);
    ASSERT_GE(relay.ClientBytes(), 4u << 20) << console.Said();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));  // S2 ends, its log on its way

    const auto signalled = Clock::now();
    ASSERT_EQ(kill(console.pid, SIGTERM), 0);
    const int code = console.Wait(std::chrono::seconds(150));
    const auto took = Clock::now() - signalled;
    const std::string said = console.Said();
    EXPECT_EQ(code, 3) << said;
    EXPECT_LT(took, std::chrono::seconds(20)) << said;
    std::fprintf(stderr, "%s: ended %lld ms after SIGTERM\n", c.name,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_NE(said.find("シグナル SIGTERM を受けたため"), std::string::npos) << said;
    const LogFolder logs(logBacking);
    if (c.logsOnTheSilentServer) {
      EXPECT_TRUE(logs.runLogs.empty());
    } else {
      EXPECT_EQ(logs.runLogs.size(), 1u) << said;
      EXPECT_EQ(logs.serverLogs, (std::vector<std::string>{"S1.log", "S2.log"})) << said;
      const std::string s1Log = plat::cp932::ToUtf8Lossy(testenv::ReadFileBytes(logBacking + "/S1.log"));
      EXPECT_NE(s1Log.find("CANCELLED"), std::string::npos) << s1Log;
    }
    relay.Thaw();
    fs::remove_all(logBacking);
  }
}

// Whether pid's main thread blocks SIGTERM, SIGINT and SIGHUP now.
bool BlocksStopSignals(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) != 0) continue;
    const unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
    const unsigned long long stop = (1ull << (SIGTERM - 1)) | (1ull << (SIGINT - 1)) | (1ull << (SIGHUP - 1));
    return (mask & stop) == stop;
  }
  return false;
}

// A stop signal in the launcher's first milliseconds, while it loads the console library: it
// is held until the console's handler takes it, so the run that was asked for ends as stopped,
// with its run log and exit 3, never by the signal. The time is counted from the launcher's first
// instruction of its own, where it blocks them (before it, the kernel's exec and the dynamic
// loader's few libraries: a signal there is the process's to take as a signal).
TEST_F(UnattendedRunEdges, ASignalAsTheLauncherStartsEndsInAnOrderlyStop) {
  for (const int delayUs : {0, 1000, 5000, 20000, 50000}) {
    SCOPED_TRACE(delayUs);
    const Demo d = Make({"S1=" + Unc(kServer1)});
    Console console = Console::Start(d.task());
    ASSERT_GT(console.pid, 0);
    const auto until = Clock::now() + std::chrono::seconds(10);
    bool held = false;
    while (!(held = BlocksStopSignals(console.pid)) && Clock::now() < until) usleep(100);
    ASSERT_TRUE(held) << "the launcher does not hold the stop signals while it loads";
    if (delayUs > 0) usleep(delayUs);
    ASSERT_EQ(kill(console.pid, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(console.pid, &status, 0), console.pid);
    const std::string said = console.Said();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << said;
    EXPECT_EQ(WEXITSTATUS(status), 3) << said;
    EXPECT_NE(said.find("シグナル SIGTERM を受けたため"), std::string::npos) << said;
    EXPECT_EQ(LogFolder(d.logs()).runLogs.size(), 1u) << said;
  }
}

// A virtual display of the test's own, on a free display number.
class OwnDisplay {
 public:
  OwnDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = pid_ > 0 ? read(fds[0], number, sizeof number - 1) : -1;
    close(fds[0]);
    if (n > 0) name_ = ":" + std::string(number, number + strcspn(number, "\n"));
  }
  ~OwnDisplay() { End(); }
  const std::string& name() const { return name_; }
  // Ends the X server as a shut-down does.
  void End() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// The X server goes away while a copy is in flight (a shut-down ends it with the console, or a
// scheduled run's virtual display is killed): the console does not end silently with 1, it says
// why, writes the row's server log and the run log as a stop by signal does, and ends with 3;
// its agents remove the temporary file.
TEST_F(UnattendedRunEdges, ALostDisplayMidCopyIsToldAndEndsWith3) {
  testrelay::TcpRelay relay(kPausingRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kPausingRelay << ":445 (needs root)";
  OwnDisplay display;
  ASSERT_FALSE(display.name().empty());
  const Demo d = Make({"S1=" + Unc(kPausingRelay)});
  testenv::WriteFileBytes(d.folder + "/source/big.bin", std::string(32u << 20, 'b'));
  relay.FreezeAfter(4u << 20);
  Console console = Console::Start(d.task(), display.name());
  ASSERT_GT(console.pid, 0);
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  while (relay.ClientBytes() < (4u << 20) && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_GE(relay.ClientBytes(), 4u << 20) << console.Said();

  display.End();
  relay.Thaw();
  const int code = console.Wait(std::chrono::seconds(60));
  const std::string said = console.Said();
  EXPECT_EQ(code, 3) << said;
  EXPECT_NE(said.find("ディスプレイ " + display.name() + " との接続が切れたため、実行を中止して"), std::string::npos)
      << display.name() << "\n" << said;
  EXPECT_EQ(said.find("保存されていません"), std::string::npos) << "the logs are saved\n" << said;
  const LogFolder logs(d.logs());
  EXPECT_EQ(logs.runLogs.size(), 1u);
  EXPECT_EQ(logs.serverLogs, std::vector<std::string>{"S1.log"});
  const std::string s1Log = plat::cp932::ToUtf8Lossy(testenv::ReadFileBytes(d.logs() + "/S1.log"));
  EXPECT_NE(s1Log.find("CANCELLED"), std::string::npos) << s1Log;
  const std::string target = BackingDir(kServer1) + "/" + d.targetDir;
  bool temporaryLeft = true;
  for (int i = 0; i < 100 && temporaryLeft; ++i) {  // the agents notice their console is gone
    temporaryLeft = false;
    for (const auto& entry : fs::recursive_directory_iterator(target))
      temporaryLeft = temporaryLeft || entry.path().filename().string().rfind("~vt", 0) == 0;
    if (temporaryLeft) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(temporaryLeft);
}

// A log folder that does not exist yet is made, with its parents, before the first log.
TEST_F(UnattendedRunEdges, AMissingLogFolderIsMade) {
  const Demo d = Make({"S1=" + Unc(kServer1), "S2=" + Unc(kServer2)});
  const std::string folder = d.folder + "/made/for/logs";
  SetLogFolder(d, folder);
  std::string said;
  EXPECT_EQ(RunUnattended(d.task(), said), 2) << said;
  EXPECT_EQ(said, "");
  const LogFolder logs(folder);
  EXPECT_EQ(logs.runLogs.size(), 1u);
  EXPECT_EQ(logs.serverLogs, (std::vector<std::string>{"S1.log", "S2.log"}));
}

// A log folder on a server that never answers is given up once, within one timeout: the rows
// run on time, the folder is named once (not again for each server log and the run log), and
// the run ends with 3 within one timeout of a run that saves its logs.
TEST_F(UnattendedRunEdges, ALogFolderThatNeverAnswersIsGivenUpOnce) {
  testrelay::TcpRelay silent(kSilentLogServer, "");
  if (!silent.ok()) GTEST_SKIP() << "cannot listen on " << kSilentLogServer << ":445 (needs root)";
  constexpr int kTimeout = 4;
  Network("ConnectTimeout", kTimeout);
  std::vector<std::string> servers;
  for (int i = 1; i <= 6; ++i) servers.push_back("S" + std::to_string(i) + "=" + Unc(i % 2 ? kServer1 : kServer2));

  const Demo clean = Make(servers);
  std::string said;
  Clock::duration cleanTook{};
  ASSERT_EQ(RunUnattended(clean.task(), said, &cleanTook), 2) << said;

  const Demo d = Make(servers);
  const std::string folder = Unc(kSilentLogServer) + "\\logs";
  SetLogFolder(d, testenv::Cp932(folder));
  Clock::duration took{};
  EXPECT_EQ(RunUnattended(d.task(), said, &took), 3) << said;
  EXPECT_LT(took, cleanTook + std::chrono::seconds(2 * kTimeout + 4)) << said;
  EXPECT_NE(said.find("ログ フォルダー " + folder + " を使用できません"), std::string::npos) << said;
  EXPECT_EQ(said.find("ostrel2: "), said.rfind("ostrel2: ")) << said;  // one line
  EXPECT_EQ(said.find("  \n"), std::string::npos) << said;  // no blanks left at the end of a line
}

}  // namespace
