// Copies cut off in the middle (a stop, a killed agent) and agents that die between files,
// against a relay to a test server that the test freezes while a copy is under way.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/system_helpers.h"
#include "platform/private_profile.h"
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
using ::testing::Contains;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

constexpr const char* kRelay = "127.0.0.41";  // relays to kServer2 until frozen

class InterruptedCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = testenv::MakeTempDir("cut");
    src = local + "/src";
    std::filesystem::create_directories(src);
    jobtest::InitProfile(profile, 1);
  }
  void TearDown() override { std::filesystem::remove_all(backing); }

  static void Network(const char* key, int value) {
    ASSERT_TRUE(plat::WritePrivateProfileString("Network", key, std::to_string(value).c_str(), "vidiv.ini"));
  }
  void Server(const std::string& address) { Row(server, 0, address); }
  // item as row row (S<row+1>) on address's share, with the test account, reporting to view.
  void Row(CServerItem& item, int row, const std::string& address) {
    item.SetName("S" + std::to_string(row + 1));
    item.SetValue(Unc(address));
    item.SetAccount(kUser);
    item.SetPassword(kPassword);
    item.SetOwner(&view);
    item.SetRow(row);
  }
  // Names in the share folder of the test that interrupted copies left.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    if (!std::filesystem::exists(backing)) return out;
    for (const auto& e : std::filesystem::recursive_directory_iterator(backing))
      if (e.path().extension() == ".tmp") out.push_back(e.path().filename());
    return out;
  }
  // Runs the job on a thread of its own; then waits until the relay froze in the copy's data.
  void RunUntilFrozen(testrelay::TcpRelay& relay, std::uint64_t freezeAt) {
    relay.FreezeAfter(freezeAt);
    job = std::thread([this] { result = server.Run(&profile); });
    for (int i = 0; i < 1200 && relay.ClientBytes() < freezeAt; ++i) usleep(20000);
    ASSERT_GE(relay.ClientBytes(), freezeAt);
    usleep(200000);
  }

  std::string name = "cut" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string folder = "\\" + name;
  std::string backing = BackingDir(kServer2) + "/" + name;
  std::string local, src;
  jobtest::Recorder view;
  CServerItem server;
  CConfigDest profile{CProfileContext::None()};
  std::thread job;
  BOOL result = -1;
};

// A stop in the middle of a large copy: the row ends stopped (the cut copy is the stop, no failed
// file), its temporary file does not stay on the share, and the files after it are not copied.
TEST_F(InterruptedCopyTest, AStopInTheMiddleOfACopy) {
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  Network("ConnectionsPerServer", 1);
  testenv::WriteFileBytes(src + "/a-big.bin", std::string(16u << 20, 'b'));
  for (int i = 0; i < 3; ++i) testenv::WriteFileBytes(src + "/c" + std::to_string(i) + ".txt", "small");
  jobtest::AddEntry(profile, src, folder);
  Server(kRelay);
  RunUntilFrozen(relay, relay.ClientBytes() + (4u << 20));
  server.SetCancel(1);
  usleep(300000);  // the copy's agent is ended while the server still hangs
  relay.Thaw();
  job.join();

  EXPECT_EQ(result, 0);
  EXPECT_TRUE(view.Has("status 58"));
  EXPECT_EQ(server.GetOutcome().state, CTransferOutcome::State::kCancelled);
  EXPECT_THAT(jobtest::LogEventNames(server), Contains("CANCELLED"));
  EXPECT_THAT(jobtest::LogEventNames(server), Not(Contains("COPY")));
  EXPECT_EQ(server.GetFailedCount(), 0);
  EXPECT_EQ(server.GetCopiedCount(), 0);
  EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(backing + "/c" + std::to_string(i) + ".txt"));
}

// An agent killed in the middle of a copy while its server still answers: the copy fails and
// the job removes its temporary file over a fresh agent.
// Two rows copying the same file into the same folder of one share at once, stopped mid-copy:
// the second copy's temporary file has a name of its own (the first is taken), and it goes too.
TEST_F(InterruptedCopyTest, AStopRemovesTheTemporaryFilesOfTwoRowsCopyingOneFile) {
  const std::string big = src + "/big.bin";
  std::ofstream(big).close();
  std::filesystem::resize_file(big, 4ull << 30);  // a hole: quick to read, long to send
  jobtest::AddEntry(profile, src, folder);
  Server(kServer2);
  CServerItem second;
  Row(second, 1, kServer2);
  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare({&server, &second}, &profile, 2));
  std::thread run([&] { EXPECT_TRUE(jobtest::RunPoolToEnd(pool, view)); });
  for (int i = 0; i < 1000 && Leftovers().size() < 2; ++i) usleep(20000);
  const std::size_t inFlight = Leftovers().size();
  pool.Cancel();
  run.join();
  std::filesystem::remove(big);
  ASSERT_EQ(inFlight, 2u) << "both copies under way at the stop";
  EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
}

TEST_F(InterruptedCopyTest, AKilledAgentsTemporaryFileIsRemoved) {
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  Network("DataTimeout", 600);
  testenv::WriteFileBytes(src + "/big.bin", std::string(16u << 20, 'k'));
  jobtest::AddEntry(profile, src, folder);
  Server(kRelay);
  RunUntilFrozen(relay, relay.ClientBytes() + (4u << 20));
  const std::vector<pid_t> agents = agenttest::AgentsOf(kRelay);
  ASSERT_FALSE(agents.empty());
  for (pid_t p : agents) kill(p, SIGKILL);
  relay.Thaw();
  job.join();

  EXPECT_EQ(server.GetFailedCount(), 1);
  EXPECT_THAT(jobtest::LogEvents(server, true),
              Contains("COPY " + src + "/big.bin " + jobtest::LoggedError(ERROR_UNEXP_NET_ERR)));
  EXPECT_FALSE(std::filesystem::exists(backing + "/big.bin"));
  EXPECT_TRUE(Leftovers().empty()) << ::testing::PrintToString(Leftovers());
}

// The agents of a server die between two files (killed, as a fault would end them): the next
// file goes to a fresh agent and is copied. Both entries go into one folder, which the second
// lists only once the first one's copy has ended (and been recorded: the agents are killed then).
TEST_F(InterruptedCopyTest, AgentsThatDieBetweenFilesAreReplaced) {
  std::filesystem::create_directories(src + "/one");
  std::filesystem::create_directories(src + "/two");
  testenv::WriteFileBytes(src + "/one/a.txt", "first");
  testenv::WriteFileBytes(src + "/two/b.txt", "second");
  jobtest::AddEntry(profile, src + "/one", folder + "\\one");
  jobtest::AddEntry(profile, src + "/two", folder + "\\one");
  Server(kServer2);
  view.onCall = [&](const std::string& call) {
    if (call != "totals 5 1") return;
    const std::vector<pid_t> agents = agenttest::AgentsOf(kServer2);
    ASSERT_FALSE(agents.empty());
    for (pid_t p : agents) kill(p, SIGKILL);
    usleep(200000);
  };
  EXPECT_EQ(server.Run(&profile), 1) << ::testing::PrintToString(jobtest::LogEvents(server, true));
  EXPECT_EQ(server.GetCopiedCount(), 2);
  EXPECT_EQ(server.GetFailedCount(), 0);
  EXPECT_EQ(testenv::ReadFileBytes(backing + "/one/b.txt"), "second");
}

// The seconds of a job are the wall time of its copying, however many copies ran at once.
TEST_F(InterruptedCopyTest, SecondsAreTheWallTimeOfTheCopying) {
  Network("ConnectionsPerServer", 4);
  for (int i = 0; i < 64; ++i) testenv::WriteFileBytes(src + "/f" + std::to_string(i) + ".bin", std::string(1u << 20, 'w'));
  jobtest::AddEntry(profile, src, folder);
  Server(kServer2);
  const auto started = Clock::now();
  ASSERT_EQ(server.Run(&profile), 1);
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  EXPECT_EQ(server.GetCopiedCount(), 64);
  EXPECT_GT(server.GetMilliseconds(), 0);
  EXPECT_LE(server.GetMilliseconds(), wall);
}

}  // namespace
