// Copies cut off in the middle (a stop, a killed agent) and agents that die between files,
// against a relay to a test server that the test freezes while a copy is under way.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/system_helpers.h"
#include "platform/agent_wire.h"
#include "platform/fs_backend.h"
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
using ::testing::Contains;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

const std::string kRelay = LocalAddress(41);  // relays to kServer2 until frozen

class InterruptedCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = testenv::MakeTempDir("cut");
    src = local + "/src";
    std::filesystem::create_directories(src);
    jobtest::InitProfile(profile, 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(backing);
    // The timeouts a test set go with it: the process's later tests keep the defaults.
    plat::WritePrivateProfileString("Network", nullptr, nullptr, "vidiv.ini");
  }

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

// An agent stopped in a copy before its console read what it sent: the temporary file it named
// is known all the same, so that it can be removed.
TEST_F(InterruptedCopyTest, TheTemporaryFileAnAgentNamedBeforeItsStopIsKnown) {
  testrelay::TcpRelay relay(kRelay, kServer2);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  testenv::WriteFileBytes(src + "/big.bin", std::string(16u << 20, 't'));
  plat::smb::SharePath share;
  ASSERT_TRUE(plat::smb::ParseSharePath(Unc(kRelay), share));
  DWORD logon = ERROR_SUCCESS;
  auto agent = plat::smb::Agent::Start(share, plat::smb::Credentials{"", kUser, kPassword}, logon);
  ASSERT_TRUE(agent) << logon;
  std::string made;
  ASSERT_TRUE(agent->Call(plat::smb::wire::Writer()
                              .U8(static_cast<std::uint8_t>(plat::smb::wire::Op::MakeDirectory))
                              .Str(Unc(kRelay) + folder)
                              .Frame(),
                          made));
  relay.FreezeAfter(relay.ClientBytes() + (4u << 20));
  ASSERT_TRUE(agent->Send(plat::smb::wire::Writer()
                              .U8(static_cast<std::uint8_t>(plat::smb::wire::Op::Copy))
                              .Str(src + "/big.bin")
                              .Str(Unc(kRelay) + folder + "\\big.bin")
                              .U8(0)
                              .U8(static_cast<std::uint8_t>(plat::fs::DestinationState::kUnknown))
                              .U32(0)
                              .Str(plat::fs::detail::CopyRunMark())
                              .Frame()));
  for (int i = 0; i < 1200 && Leftovers().empty(); ++i) usleep(20000);
  ASSERT_EQ(Leftovers().size(), 1u);
  usleep(200000);
  agent->Stop(ERROR_CANCELLED);  // nothing was read from the agent before
  relay.Thaw();
  const std::string told = agent->temporary();
  EXPECT_EQ(told.substr(told.find_last_of("\\/") + 1), Leftovers().front()) << told;
}

// A stop at the moments a person may press it: as the rows start, between the small files, after
// the last of them while the large file's copy is being set up, and in it. Every row that started
// ends stopped with a CANCELLED line, and the large file does not arrive.
TEST_F(InterruptedCopyTest, AStopAtAnyMomentStopsEveryRow) {
  for (int i = 0; i < 30; ++i) testenv::WriteFileBytes(src + "/f" + std::to_string(i) + ".txt", "small");
  const std::string large = local + "/large";
  std::filesystem::create_directories(large);
  std::ofstream(large + "/large.bin").close();
  std::filesystem::resize_file(large + "/large.bin", 512ull << 20);  // a hole: quick to read
  jobtest::AddEntry(profile, src, folder);
  jobtest::AddEntry(profile, large, folder);
  CServerItem second;
  for (int stopAt : {0, 1, 12, 29, 30, 31, 59, 60}) {
    SCOPED_TRACE(::testing::Message() << "stop after " << stopAt << " files");
    std::filesystem::remove_all(backing);
    Server(kServer2);
    Row(second, 1, kServer2);
    server.GetLogPage()->Clear();
    second.GetLogPage()->Clear();
    std::mutex m;
    std::condition_variable cv;
    int copied = 0, started = 0;
    view.onCall = [&](const std::string& call) {
      std::lock_guard<std::mutex> g(m);
      if (call.rfind("started ", 0) == 0) ++started;
      if (call.rfind("totals ", 0) == 0 && call != "totals 0 0") ++copied;
      cv.notify_all();
    };
    CTransferPool pool;
    ASSERT_TRUE(pool.Prepare({&server, &second}, &profile, 2));
    std::thread run([&] { EXPECT_TRUE(jobtest::RunPoolToEnd(pool, view)); });
    {
      std::unique_lock<std::mutex> l(m);
      cv.wait_for(l, std::chrono::seconds(30), [&] { return started == 2 && copied >= stopAt; });
    }
    pool.Cancel();
    run.join();
    view.onCall = nullptr;
    for (CServerItem* row : {&server, &second}) {
      SCOPED_TRACE(row->GetName());
      const CTransferOutcome outcome = row->GetOutcome();
      if (outcome.state == CTransferOutcome::State::kNotRun) continue;
      EXPECT_EQ(outcome.state, CTransferOutcome::State::kCancelled);
      EXPECT_THAT(jobtest::LogEventNames(*row), Contains("CANCELLED"));
    }
    EXPECT_FALSE(std::filesystem::exists(backing + "/large.bin"));
  }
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
