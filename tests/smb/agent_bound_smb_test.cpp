// How many share agents a run keeps alive: a job's requests (its walk's listings, the folders it
// makes) and its copies share the job's connections, so that no job has more agents than
// [Network] ConnectionsPerServer, and the process no more than one per thread and server plus
// the extra budget (twice the cores).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/smb_agent_client.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/transfer_pool.h"

namespace {
using namespace sambatest;
namespace stdfs = std::filesystem;

constexpr int kFolders = 3;
constexpr int kFilesPerFolder = 8;  // more than a job's connections: every one of them busy

// kFolders nested folders of kFilesPerFolder files each under root.
void MakeTree(const std::string& root) {
  std::string folder = root;
  for (int f = 0; f < kFolders; ++f) {
    folder += "/d" + std::to_string(f);
    stdfs::create_directories(folder);
    for (int i = 0; i < kFilesPerFolder; ++i)
      testenv::WriteFileBytes(folder + "/f" + std::to_string(i) + ".bin", std::string(64 << 10, static_cast<char>('a' + i)));
  }
}

int CountFiles(const std::string& root) {
  int n = 0;
  std::error_code ec;
  for (const auto& e : stdfs::recursive_directory_iterator(root, ec)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

// Row r (S<r+1>) on the share, with the test account.
std::unique_ptr<CServerItem> MakeRow(int r, const std::string& unc, jobtest::Recorder& view) {
  auto item = std::make_unique<CServerItem>();
  item->SetName("S" + std::to_string(r + 1));
  item->SetValue(unc);
  item->SetAccount(kUser);
  item->SetPassword(kPassword);
  item->SetOwner(&view);
  item->SetRow(r);
  return item;
}

struct BoundCase {
  const char* what;
  int direction;  // 1 send, 0 receive
  int connections;
  int rows;  // one server each, all at once
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

class AgentBoundSmbTest : public ::testing::TestWithParam<BoundCase> {
 protected:
  void TearDown() override {
    plat::WritePrivateProfileString("Network", "ConnectionsPerServer", nullptr, "vidiv.ini");
    for (const std::string& b : backings) stdfs::remove_all(b);
  }
  std::string name = "bound" + std::to_string(getpid()) + "-" + GetParam().what;
  std::vector<std::string> backings;
};

TEST_P(AgentBoundSmbTest, WalkAndCopiesStayWithinTheJobsConnections) {
  const BoundCase& c = GetParam();
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "ConnectionsPerServer", std::to_string(c.connections).c_str(),
                                              "vidiv.ini"));
  const std::string local = testenv::MakeTempDir("agentbound");
  const std::vector<std::string> servers{kServer1, kServer2};
  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, c.direction);
  std::vector<std::unique_ptr<CServerItem>> items;
  std::vector<ITransferJob*> rows;
  jobtest::Recorder view;
  for (int r = 0; r < c.rows; ++r) {
    const std::string& server = servers[static_cast<std::size_t>(r)];
    backings.push_back(BackingDir(server) + "/" + name);
    items.push_back(MakeRow(r, Unc(server), view));
    rows.push_back(items.back().get());
  }
  if (c.direction == 1) {
    MakeTree(local + "/src");
    jobtest::AddEntry(profile, local + "/src", "\\" + name, 1, "*.*", 1);
  } else {
    for (const std::string& b : backings) MakeTree(b + "/src");
    jobtest::AddEntry(profile, "\\" + name + "\\src", local + "/in", 1, "*.*", 1);
  }

  const int before = plat::smb::RunningAgents();
  plat::smb::ResetAgentPeak();
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(rows, &profile, c.rows));
  ASSERT_TRUE(jobtest::RunPoolToEnd(pool, view));
  const int peak = plat::smb::CountAgents().peak - before;

  for (const auto& item : items) EXPECT_EQ(item->GetCopiedCount(), kFolders * kFilesPerFolder) << item->GetName();
  int files = 0;
  if (c.direction == 1) {
    for (const std::string& b : backings) files += CountFiles(b);
  } else {
    files = CountFiles(local + "/in");
  }
  EXPECT_EQ(files, c.rows * kFolders * kFilesPerFolder);
  EXPECT_GE(peak, c.rows);
  EXPECT_LE(peak, c.rows * c.connections) << "agents alive at once, the walk's included";
  const int budget = std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  EXPECT_LE(peak, c.rows + budget) << "one per thread and server plus the extra budget";
}

// Eight rows on eight distant servers share the extra budget: the first jobs to ask do not take
// it all, leaving the others one agent each (the slowest row ends the run).
TEST(AgentBudgetSmbTest, DistantRowsShareTheBudget) {
  constexpr int kRows = 8;
  const int budget = std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
  const int perServer = 6;  // [Network] ConnectionsPerServer's default
  const std::string name = "budget" + std::to_string(getpid());
  const std::string local = testenv::MakeTempDir("agentbudget");
  MakeTree(local + "/src");
  std::vector<std::unique_ptr<testrelay::TcpRelay>> relays;
  std::vector<std::unique_ptr<CServerItem>> items;
  std::vector<ITransferJob*> rows;
  jobtest::Recorder view;
  for (int r = 0; r < kRows; ++r) {
    const std::string address = LocalAddress(52 + r);
    relays.push_back(std::make_unique<testrelay::TcpRelay>(address, r % 2 ? kServer2 : kServer1));
    ASSERT_TRUE(relays.back()->ok()) << address;
    relays.back()->SetDelay(10);
    items.push_back(MakeRow(r, Unc(address), view));
    rows.push_back(items.back().get());
  }
  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, 1);
  // Rows on one server write the same files into one folder.
  jobtest::AddEntry(profile, local + "/src", "\\" + name, 1, "*.*", 1);

  // While every row runs (each relays its first agent at least), no row holds more than its
  // first agent and its share of the budget: seen twice in a row, so that a row's further agent
  // begun as another row ends is not counted before that row's connections are seen closed.
  const int share = std::min(perServer - 1, (budget + kRows - 1) / kRows);
  std::atomic<bool> done{false};
  std::vector<int> most(kRows, 0);
  std::thread watcher([&] {
    std::vector<int> last(kRows, 0);
    bool lastAll = false;
    while (!done) {
      std::vector<int> now(kRows);
      bool all = true;
      for (int r = 0; r < kRows; ++r) {
        now[static_cast<std::size_t>(r)] = relays[static_cast<std::size_t>(r)]->Open();
        all = all && now[static_cast<std::size_t>(r)] > 0;
      }
      if (all && lastAll) {
        for (std::size_t r = 0; r < most.size(); ++r) most[r] = std::max(most[r], std::min(now[r], last[r]));
      }
      last = now;
      lastAll = all;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  const int before = plat::smb::RunningAgents();
  plat::smb::ResetAgentPeak();
  CTransferPool pool;
  const bool prepared = pool.Prepare(rows, &profile, kRows);
  const bool ended = prepared && jobtest::RunPoolToEnd(pool, view);
  done = true;
  watcher.join();
  ASSERT_TRUE(ended);
  const int peak = plat::smb::CountAgents().peak - before;
  for (const std::string& b : {BackingDir(kServer1), BackingDir(kServer2)}) stdfs::remove_all(b + "/" + name);

  for (const auto& item : items) EXPECT_EQ(item->GetCopiedCount(), kFolders * kFilesPerFolder) << item->GetName();
  EXPECT_LE(peak, kRows + budget) << "one per thread and server plus the extra budget";
  for (int r = 0; r < kRows; ++r)
    EXPECT_LE(most[static_cast<std::size_t>(r)], 1 + share) << "row S" << r + 1 << " took more than its share";
}

INSTANTIATE_TEST_SUITE_P(Runs, AgentBoundSmbTest,
                         ::testing::Values(BoundCase{"ReceiveOneConnection", 0, 1, 1},
                                           BoundCase{"ReceiveThreeConnections", 0, 3, 1},
                                           BoundCase{"SendOneConnection", 1, 1, 1},
                                           BoundCase{"SendThreeConnectionsTwoServers", 1, 3, 2},
                                           BoundCase{"ReceiveSixConnectionsTwoServers", 0, 6, 2}),
                         [](const ::testing::TestParamInfo<BoundCase>& info) { return std::string(info.param.what); });

}  // namespace

// Rows on one share one after another: a row's connection is kept for the next row with the same
// credentials, which then needs no logon of its own. A row with another password gets none of
// it and is refused; a kept connection that no longer stands is replaced by a fresh logon; the
// run's end closes what is kept.
TEST(KeptConnectionsSmbTest, TheNextRowOnTheShareTakesTheConnectionOnlyWithTheSameCredentials) {
  const std::string name = "kept" + std::to_string(getpid());
  const std::string local = testenv::MakeTempDir("kept");
  stdfs::create_directories(local + "/src");
  testenv::WriteFileBytes(local + "/src/one.txt", "one");
  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, 1);
  jobtest::AddEntry(profile, local + "/src", "\\" + name, 1, "*.*", 1);
  constexpr int kRows = 6, kWrongPassword = 3, kKilledAfter = 1;
  jobtest::Recorder view;
  std::vector<std::unique_ptr<CServerItem>> items;
  std::vector<ITransferJob*> rows;
  for (int r = 0; r < kRows; ++r) {
    items.push_back(MakeRow(r, Unc(kServer1), view));
    if (r == kWrongPassword) items.back()->SetPassword("wrong-password");
    rows.push_back(items.back().get());
  }
  view.onCall = [&](const std::string& call) {
    // The kept connection's agent dies between two rows.
    if (call != "finished " + std::to_string(kKilledAfter)) return;
    for (pid_t pid : plat::smb::AgentPidsOf(kServer1)) kill(pid, SIGKILL);
  };

  const int before = plat::smb::RunningAgents();
  const long long startedBefore = plat::smb::CountAgents().started;
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(rows, &profile, 1));
  ASSERT_TRUE(jobtest::RunPoolToEnd(pool, view));

  for (int r = 0; r < kRows; ++r) EXPECT_EQ(items[r]->GetCopiedCount(), r == kWrongPassword ? 0 : 1) << r;
  const auto log = items[kWrongPassword]->GetLogPage()->GetRows();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[1].event, "CONNECT");
  EXPECT_EQ(log[1].detail, jobtest::LoggedError(ERROR_LOGON_FAILURE));
  EXPECT_EQ(testenv::ReadFileBytes(BackingDir(kServer1) + "/" + name + "/one.txt"), "one");
  // Logons: the first row, the row after the kill, the refused one; the others took a kept one.
  EXPECT_EQ(plat::smb::CountAgents().started - startedBefore, 3);
  EXPECT_EQ(plat::smb::KeptConnections(), 0);
  EXPECT_EQ(plat::smb::RunningAgents(), before);
  stdfs::remove_all(BackingDir(kServer1) + "/" + name);
}

// Rows one after another on two shares: a row's agents are kept only for a later row on their
// share with the same credentials, which takes them all, its first and its further agents,
// instead of logging on again; a share no later row uses keeps nothing.
TEST(KeptConnectionsSmbTest, ARowsAgentsGoToALaterRowOnTheirShareOnly) {
  const std::string name = "lent" + std::to_string(getpid());
  const std::string local = testenv::MakeTempDir("lent");
  MakeTree(local + "/src");
  // Share A is 10 ms away, so that its rows begin further agents; share B answers at once.
  testrelay::TcpRelay relay(LocalAddress(60), kServer1);
  ASSERT_TRUE(relay.ok());
  relay.SetDelay(10);
  const std::string shareA = Unc(LocalAddress(60)), shareB = Unc(kServer2);
  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, 1);
  jobtest::AddEntry(profile, local + "/src", "\\" + name, 1, "*.*", 1);
  jobtest::Recorder view;
  std::vector<std::unique_ptr<CServerItem>> items;
  std::vector<ITransferJob*> rows;
  for (const std::string& unc : {shareA, shareB, shareA, shareA}) {
    items.push_back(MakeRow(static_cast<int>(items.size()), unc, view));
    rows.push_back(items.back().get());
  }
  std::vector<int> keptAfter(rows.size(), -1);
  std::vector<long long> startedAfter(rows.size(), -1);
  view.onCall = [&](const std::string& call) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      if (call != "finished " + std::to_string(r)) continue;
      keptAfter[r] = plat::smb::KeptConnections();
      startedAfter[r] = plat::smb::CountAgents().started;
    }
  };

  const int before = plat::smb::RunningAgents();
  const long long startedBefore = plat::smb::CountAgents().started;
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(rows, &profile, 1));
  ASSERT_TRUE(jobtest::RunPoolToEnd(pool, view));
  for (const std::string& b : {BackingDir(kServer1), BackingDir(kServer2)}) stdfs::remove_all(b + "/" + name);

  for (const auto& item : items) EXPECT_EQ(item->GetCopiedCount(), kFolders * kFilesPerFolder) << item->GetName();
  EXPECT_GE(startedAfter[0] - startedBefore, 2) << "the first row on A began further agents";
  // The next row, on B, logged on ahead while the first one worked.
  EXPECT_EQ(keptAfter[0], startedAfter[0] - startedBefore - 1) << "A's agents all wait for the next row on A";
  EXPECT_EQ(keptAfter[1], keptAfter[0]) << "B keeps nothing: no later row on B";
  EXPECT_EQ(startedAfter[3], startedAfter[1]) << "the later rows on A logged on to nothing";
  EXPECT_EQ(keptAfter[3], 0) << "no row to come";
  EXPECT_EQ(plat::smb::KeptConnections(), 0);
  EXPECT_EQ(plat::smb::RunningAgents(), before);
}
