// Servers that hang: one that accepts the connection and never answers, and one that stops
// answering in the middle of a copy (a relay to a real test server that the test freezes). The
// healthy servers of the same run finish without waiting for them; the bad server's row fails
// with a network error, or ends at once on a stop; a killed agent fails only its own server.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "console/system_helpers.h"
#include "platform/private_profile.h"
#include "platform/smb_agent_client.h"
#include "platform/string_table.h"
#include "tests/support/agent_processes.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_item.h"
#include "transfer/transfer_pool.h"

namespace {
using namespace sambatest;
using Clock = std::chrono::steady_clock;

const std::string kSilent = LocalAddress(4);  // accepts and never answers
const std::string kRelay = LocalAddress(5);  // relays to kServer2 until frozen

// What the pool and the jobs report, by row.
class Rows : public ITransferObserver {
 public:
  bool IsRunning() const override { return true; }
  void OnPoolStarted() override {}
  void OnPoolFinished() override { Set([&] { poolDone = true; }); }
  void OnServerStarted(int) override {}
  void OnServerFinished(int row, const CTransferOutcome&) override {
    Set([&] {
      finished[row] = true;
      finishedAt[row] = Clock::now();
    });
    if (onFinished) onFinished(row);
  }
  void OnServerStatusId(int row, UINT id) override { Set([&] { status[row] = id; }); }
  void OnServerSituation(int, const std::string&) override {}
  void OnServerDetail(int row, const std::string& text) override { Set([&] { detail[row] = text; }); }
  void OnServerDiskSpace(int, const std::string&, const std::string&) override {}
  void OnServerFolders(int, const std::string&, const std::string&) override {}
  void OnServerTotals(int row, std::int64_t, std::int64_t, int copied) override { Set([&] { this->copied[row] = copied; }); }
  void OnServerFailed(int row, int n) override { Set([&] { failed[row] = n; }); }
  void OnServerSkipped(int, int) override {}

  // Waits (up to limit) until pred holds; pred runs under the lock.
  template <class Pred>
  bool WaitFor(Pred pred, std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, limit, pred);
  }
  template <class F>
  auto Read(F f) {
    std::lock_guard<std::mutex> l(m_);
    return f();
  }

  std::map<int, UINT> status;
  std::map<int, bool> finished;
  std::map<int, Clock::time_point> finishedAt;
  std::function<void(int)> onFinished;  // on the worker, after the row's end is noted
  std::map<int, std::string> detail;
  std::map<int, int> copied, failed;
  bool poolDone = false;

 private:
  template <class F>
  void Set(F f) {
    {
      std::lock_guard<std::mutex> l(m_);
      f();
    }
    cv_.notify_all();
  }
  std::mutex m_;
  std::condition_variable cv_;
};

class HungServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = testenv::MakeTempDir("hung");
    src = local + "/src";
    std::filesystem::create_directories(src);
    jobtest::InitProfile(profile, 1);
  }
  void TearDown() override {
    for (const auto& b : backings) std::filesystem::remove_all(b);
    // The timeouts a test set go with it: the process's later tests keep the defaults.
    plat::WritePrivateProfileString("Network", nullptr, nullptr, "vidiv.ini");
  }

  static void Network(const char* key, int value) {
    ASSERT_TRUE(plat::WritePrivateProfileString("Network", key, std::to_string(value).c_str(), "vidiv.ini"));
  }

  CServerItem& AddServer(const std::string& address) {
    auto item = std::make_unique<CServerItem>();
    item->SetName("S" + std::to_string(items.size()) + "-" + address);
    item->SetValue(Unc(address));
    item->SetAccount(kUser);
    item->SetPassword(kPassword);
    item->SetOwner(&rows);
    items.push_back(std::move(item));
    return *items.back();
  }

  void SmallFiles(int count) {
    for (int i = 0; i < count; ++i) testenv::WriteFileBytes(src + "/f" + std::to_string(i) + ".txt", "data " + std::to_string(i));
  }

  void Start(int threads) {
    std::vector<ITransferJob*> jobs;
    for (auto& i : items) jobs.push_back(i.get());
    ASSERT_TRUE(pool.Prepare(jobs, &profile, threads));
    ASSERT_TRUE(pool.Start(&rows));
  }

  std::string Backing(const std::string& server) {
    backings.push_back(BackingDir(server) + "/" + name);
    return backings.back();
  }

  std::string name = "hung" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string folder = "\\" + name;
  std::string local, src;
  std::vector<std::string> backings;
  std::vector<std::unique_ptr<CServerItem>> items;
  Rows rows;
  CConfigDest profile{CProfileContext::None()};
  CTransferPool pool;
};

TEST_F(HungServerTest, SilentServersDoNotHoldUpTheOthersAndStopEndsTheirLogon) {
  testrelay::TcpRelay silent(kSilent, "");
  if (!silent.ok()) GTEST_SKIP() << "cannot listen on " << kSilent << ":445 (needs root)";
  Network("ConnectTimeout", 60);  // far longer than the test may wait
  SmallFiles(40);
  jobtest::AddEntry(profile, src, folder);
  AddServer(kSilent);
  AddServer(kSilent);
  AddServer(kServer1);
  AddServer(kServer2);
  const std::string healthy1 = Backing(kServer1), healthy2 = Backing(kServer2);
  Start(3);

  // Both healthy rows end while the silent server still holds its two rows at the logon.
  ASSERT_TRUE(rows.WaitFor([&] { return rows.finished[2] && rows.finished[3]; }));
  EXPECT_EQ(rows.Read([&] { return rows.status[2]; }), 49u);
  EXPECT_EQ(rows.Read([&] { return rows.status[3]; }), 49u);
  EXPECT_TRUE(std::filesystem::exists(healthy1 + "/f39.txt"));
  EXPECT_TRUE(std::filesystem::exists(healthy2 + "/f39.txt"));
  EXPECT_FALSE(rows.Read([&] { return rows.finished[0] || rows.finished[1]; }));

  // A stop ends the hung logons without waiting for their deadline.
  const auto stopped = Clock::now();
  pool.Cancel();
  ASSERT_TRUE(rows.WaitFor([&] { return rows.poolDone; }, std::chrono::seconds(50)));
  EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(50));
  EXPECT_EQ(rows.Read([&] { return rows.status[0]; }), 58u);  // 中止
  EXPECT_EQ(rows.Read([&] { return rows.status[1]; }), 58u);
}

TEST_F(HungServerTest, ALogonPastItsDeadlineFailsWithATimeout) {
  testrelay::TcpRelay silent(kSilent, "");
  if (!silent.ok()) GTEST_SKIP() << "cannot listen on " << kSilent << ":445 (needs root)";
  Network("ConnectTimeout", 2);
  SmallFiles(1);
  jobtest::AddEntry(profile, src, folder);
  AddServer(kSilent);
  Start(1);
  ASSERT_TRUE(rows.WaitFor([&] { return rows.poolDone; }));
  EXPECT_EQ(rows.Read([&] { return rows.status[0]; }), 56u);  // 接続エラー
  EXPECT_EQ(rows.Read([&] { return rows.detail[0]; }), FormatSystemError(ERROR_TIMEOUT));
  EXPECT_EQ(plat::smb::RunningAgents(), 0);
}

// A server that stops answering in the middle of a large copy: its row fails with a network
// error once nothing has moved for the data deadline, the other server's row is not held up,
// the destination is never left half written, and the next run replaces what the broken copy
// left.
TEST_F(HungServerTest, AServerThatStopsMidCopyFailsOnlyItsRow) {
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  Network("DataTimeout", 3);
  testenv::WriteFileBytes(src + "/big.bin", std::string(24u << 20, 'b'));
  jobtest::AddEntry(profile, src, folder);
  AddServer(kRelay);
  AddServer(kServer1);
  const std::string frozenBacking = Backing(kServer2), healthy = Backing(kServer1);
  relay.FreezeAfter(relay.ClientBytes() + (4u << 20) + 200000);  // after a few MiB of data
  Start(2);
  ASSERT_TRUE(rows.WaitFor([&] { return rows.poolDone; }));
  EXPECT_EQ(rows.Read([&] { return rows.status[1]; }), 49u);
  EXPECT_EQ(std::filesystem::file_size(healthy + "/big.bin"), 24u << 20);
  EXPECT_EQ(rows.Read([&] { return rows.failed[0]; }), 1);
  EXPECT_EQ(rows.Read([&] { return rows.detail[0]; }), FormatSystemError(ERROR_NETNAME_DELETED));
  EXPECT_FALSE(std::filesystem::exists(frozenBacking + "/big.bin"));

  // The next run, with the server answering again, replaces the file; the temporary file left
  // stays while it is fresh (it could be another console's copy in flight).
  relay.Thaw();
  usleep(1000 * 1000);  // the server closes what the broken connection held open
  items.pop_back();
  rows.poolDone = false;
  Start(1);
  ASSERT_TRUE(rows.WaitFor([&] { return rows.poolDone; }));
  EXPECT_EQ(rows.Read([&] { return rows.status[0]; }), 49u);
  EXPECT_EQ(std::filesystem::file_size(frozenBacking + "/big.bin"), 24u << 20);
  int leftovers = 0;
  for (const auto& e : std::filesystem::directory_iterator(frozenBacking)) leftovers += e.path().extension() == ".tmp";
  EXPECT_EQ(leftovers, 1);
}

// A server that stops answering in the middle of a copy costs its row one DataTimeout (and the
// client's small fixed slack over it), sending or receiving: no second request, logon or
// removal of the temporary file waits out a deadline of its own. ConnectTimeout is far longer,
// so a logon that waited would show. The relay freezes halfway through what a whole row sends
// it (measured by a first row that is let through), so in the middle of the file either way; the
// receives read the file the send put there. From a distant server (large buffers) the agent's
// own timeout comes with the bytes it still had, then its clean-up on the silent server: that
// costs no second deadline.
TEST_F(HungServerTest, AServerThatStopsMidCopyCostsOneDataTimeout) {
  constexpr int kDataTimeout = 8;
  constexpr auto kBound = std::chrono::seconds(kDataTimeout + 5 + 4);  // the deadline's slack, the agent's end
  struct Case {
    const char* name;
    int direction;  // 1 send, 0 receive
    int delayMs;    // each way: a distant server's copy reads large buffers
  };
  Network("DataTimeout", kDataTimeout);
  Network("ConnectTimeout", 60);
  Network("ConnectionsPerServer", 6);  // the large file also moves over helper agents
  Backing(kServer2);
  const std::string in = local + "/in";
  for (const Case& c : {Case{"send", 1, 0}, Case{"receive", 0, 0}, Case{"receive from afar", 0, 15}}) {
    SCOPED_TRACE(c.name);
    testrelay::TcpRelay relay(kRelay, kServer2);
    if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
    relay.SetDelay(c.delayMs);
    profile.RemoveAllItems();
    jobtest::InitProfile(profile, c.direction);
    if (c.direction == 1) {
      testenv::WriteFileBytes(src + "/big.bin", std::string(256u << 20, 's'));
      jobtest::AddEntry(profile, src, folder);
    } else {
      std::filesystem::remove(src + "/big.bin");
      jobtest::AddEntry(profile, folder, in);  // what the send put there
    }
    items.clear();
    AddServer(kRelay);
    const auto runRow = [&] {
      rows.poolDone = false;
      rows.finished.clear();
      rows.failed.clear();
      const auto started = Clock::now();
      Start(1);
      EXPECT_TRUE(rows.WaitFor([&] { return rows.poolDone; }));
      return rows.Read([&] { return rows.finishedAt[0]; }) - started;
    };
    const std::uint64_t before = relay.ClientBytes();
    runRow();
    ASSERT_EQ(rows.Read([&] { return rows.failed[0]; }), 0) << rows.Read([&] { return rows.detail[0]; });
    const std::uint64_t whole = relay.ClientBytes() - before;
    std::filesystem::remove_all(in);  // a send replaces its file

    // The time is counted from the freeze: a watcher notes when the relay's bytes reach it.
    const std::uint64_t freezeAt = relay.ClientBytes() + whole / 2;
    relay.FreezeAfter(freezeAt);
    std::atomic<bool> rowEnded{false};
    Clock::time_point frozenAt{};
    std::thread watcher([&] {
      while (relay.ClientBytes() < freezeAt && !rowEnded) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      frozenAt = Clock::now();
    });
    runRow();
    rowEnded = true;
    watcher.join();
    const auto took = rows.Read([&] { return rows.finishedAt[0]; }) - frozenAt;
    std::fprintf(stderr, "%s: the row ended %lld ms after the freeze\n", c.name,
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    EXPECT_EQ(rows.Read([&] { return rows.failed[0]; }), 1);
    EXPECT_LT(took, kBound) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    relay.Thaw();
    ::usleep(1000 * 1000);  // the server closes what the broken connection held open
  }
  plat::WritePrivateProfileString("Network", nullptr, nullptr, "vidiv.ini");
}

TEST_F(HungServerTest, AKilledAgentFailsOnlyItsServer) {
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  Network("DataTimeout", 600);
  testenv::WriteFileBytes(src + "/big.bin", std::string(8u << 20, 'k'));
  jobtest::AddEntry(profile, src, folder);
  AddServer(kRelay);
  AddServer(kServer1);
  const std::string healthy = Backing(kServer1);
  Backing(kServer2);
  const std::uint64_t freezeAt = relay.ClientBytes() + (2u << 20);
  relay.FreezeAfter(freezeAt);
  Start(2);
  // The relayed copy hangs once the relay froze in its data; its agent is brought down as a
  // fault would.
  ASSERT_TRUE(rows.WaitFor([&] { return rows.finished[1]; }));
  for (int i = 0; i < 1200 && relay.ClientBytes() < freezeAt; ++i) usleep(50000);
  ASSERT_GE(relay.ClientBytes(), freezeAt);
  std::vector<pid_t> agents;
  for (int i = 0; i < 200 && agents.empty(); ++i) {
    agents = plat::smb::AgentPidsOf(kRelay);
    if (agents.empty()) usleep(50000);
  }
  ASSERT_FALSE(agents.empty());
  for (pid_t p : agents) kill(p, SIGKILL);
  ASSERT_TRUE(rows.WaitFor([&] { return rows.poolDone; }, std::chrono::seconds(60)));
  EXPECT_EQ(rows.Read([&] { return rows.status[1]; }), 49u);
  EXPECT_EQ(std::filesystem::file_size(healthy + "/big.bin"), 8u << 20);
  EXPECT_EQ(rows.Read([&] { return rows.failed[0]; }), 1);
  EXPECT_EQ(rows.Read([&] { return rows.detail[0]; }), FormatSystemError(ERROR_UNEXP_NET_ERR));
  relay.Thaw();
}

// A server that goes silent after its row ended: the next row on it takes the connection kept
// for it, whose check then fails with a timeout within one connect deadline (no fresh logon
// waits out a second one).
TEST_F(HungServerTest, AKeptConnectionToAServerGoneSilentFailsTheNextRowWithinOneDeadline) {
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  Network("ConnectTimeout", 3);
  SmallFiles(1);
  jobtest::AddEntry(profile, src, folder);
  Backing(kServer2);
  AddServer(kRelay);
  AddServer(kRelay);
  rows.onFinished = [&](int row) {
    if (row == 0) relay.FreezeAfter(relay.ClientBytes());
  };
  Start(1);
  ASSERT_TRUE(rows.WaitFor([&] { return rows.poolDone; }));
  EXPECT_EQ(rows.Read([&] { return rows.copied[0]; }), 1);
  EXPECT_EQ(rows.Read([&] { return rows.status[1]; }), 56u);  // 接続エラー
  EXPECT_EQ(rows.Read([&] { return rows.detail[1]; }), FormatSystemError(ERROR_TIMEOUT));
  const auto took = rows.Read([&] { return rows.finishedAt[1] - rows.finishedAt[0]; });
  EXPECT_LT(took, std::chrono::milliseconds(5500)) << "two connect deadlines of 3 s";
}

}  // namespace
