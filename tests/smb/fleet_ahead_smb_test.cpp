// A fleet of distant rows, each a server of its own (a relay 15 ms away each way), more rows than
// threads: each worker logs on ahead for the row it takes next. Every row's files arrive, each row
// logs on as itself (a wrong password fails its row alone, also with stop on errors), and the
// agents alive stay within one per thread and server, one row ahead per thread and the budget.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/smb_agent_client.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/transfer_pool.h"

namespace {
using namespace sambatest;
namespace stdfs = std::filesystem;
using State = CTransferOutcome::State;

constexpr int kRows = 8;
constexpr int kThreads = 3;
constexpr int kWrongPasswordRow = 5;
const char* const kFiles[] = {"a.txt", "b.txt", "c.txt"};

TEST(FleetAheadSmbTest, EveryRowLogsOnAsItselfAndItsFilesArrive) {
  std::vector<std::unique_ptr<testrelay::TcpRelay>> relays;
  for (int r = 0; r < kRows; ++r) {
    relays.push_back(std::make_unique<testrelay::TcpRelay>(LocalAddress(90 + r), r % 2 ? kServer2 : kServer1));
    if (!relays.back()->ok()) GTEST_SKIP() << "cannot listen on " << LocalAddress(90 + r) << ":445 (needs root)";
    relays.back()->SetDelay(15);
  }
  const std::string name = "fleet" + std::to_string(getpid());
  const std::string local = testenv::MakeTempDir("fleet");
  for (const char* f : kFiles) testenv::WriteFileBytes(local + "/" + f, std::string("content of ") + f);

  for (const bool stopOnErrors : {false, true}) {
    SCOPED_TRACE(stopOnErrors ? "stop on errors" : "continue on errors");
    const std::string folder = name + (stopOnErrors ? "-stop" : "-go");
    CConfigDest profile{CProfileContext::None()};
    jobtest::InitProfile(profile, 1);
    profile.SetContinueOnError(!stopOnErrors);
    jobtest::AddEntry(profile, local, "\\" + folder);
    jobtest::Recorder view;
    std::vector<std::unique_ptr<CServerItem>> items;
    std::vector<ITransferJob*> jobs;
    for (int r = 0; r < kRows; ++r) {
      auto item = std::make_unique<CServerItem>();
      jobtest::SetUpRow(*item, "S" + std::to_string(r), Unc(LocalAddress(90 + r)), kUser,
                        r == kWrongPasswordRow ? "wrong-password" : kPassword, view, r);
      jobs.push_back(item.get());
      items.push_back(std::move(item));
    }
    plat::smb::ResetAgentPeak();
    CTransferPool pool;
    ASSERT_TRUE(pool.Prepare(jobs, &profile, kThreads));
    ASSERT_TRUE(jobtest::RunPoolToEnd(pool, view));

    for (int r = 0; r < kRows; ++r) {
      SCOPED_TRACE("row " + std::to_string(r));
      const CTransferOutcome outcome = items[r]->GetOutcome();
      const auto log = items[r]->GetLogPage()->GetRows();
      ASSERT_GE(log.size(), 2u);
      const std::string landed = BackingDir(r % 2 ? kServer2 : kServer1) + "/" + folder;
      if (r == kWrongPasswordRow) {
        EXPECT_EQ(outcome.state, State::kConnectError);
        EXPECT_EQ(log[1].event, "CONNECT");
        EXPECT_EQ(log[1].detail, jobtest::LoggedError(ERROR_LOGON_FAILURE));
        continue;
      }
      EXPECT_EQ(outcome.state, State::kDone);
      EXPECT_EQ(outcome.copied, 3);
      EXPECT_EQ(log[1].event, "CONNECTED");
      EXPECT_GE(relays[r]->Connections(), 1) << "the row logged on through its own server";
    }
    for (const char* server : {kServer1, kServer2})
      for (const char* f : kFiles)
        EXPECT_EQ(testenv::ReadFileBytes(BackingDir(server) + "/" + folder + "/" + f), std::string("content of ") + f)
            << server << " " << f;
    const int bound = 2 * kThreads + std::max(4, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_LE(plat::smb::CountAgents().peak, bound);
    EXPECT_EQ(plat::smb::RunningAgents(), 0) << "every agent, those logged on ahead too, ended with the run";
    for (const char* server : {kServer1, kServer2}) stdfs::remove_all(BackingDir(server) + "/" + folder);
  }
  stdfs::remove_all(local);
}

}  // namespace
