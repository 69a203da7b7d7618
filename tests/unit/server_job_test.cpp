// The server job against a copy queue that hands outcomes back late or out of order, as a
// distant server's agents do: the share is a local folder, no connection is made, no copy runs.
#include "transfer/server_job.h"

#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/last_error.h"
#include "profiles/config_dest.h"
#include "tests/support/late_copy_queue.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_item.h"

namespace {
using jobtest::Failing;
using jobtest::LateServer;
using jobtest::LogEventNames;
using jobtest::LogEvents;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::Not;
using State = CTransferOutcome::State;

class ServerJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testenv::MakeTempDir("latejob");
    src = root + "/src";
    share = root + "/share";
    std::filesystem::create_directories(share);
    server.SetName("S1");
    server.SetValue(share);
    server.SetOwner(&view);
    server.SetRow(0);
    server.script.handedOver = &handedOver;
    jobtest::InitProfile(profile, 1);
  }
  void File(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testenv::WriteFileBytes(path, "x");
  }
  // The status ids the row was shown, in order.
  std::vector<std::string> Statuses() {
    std::vector<std::string> out;
    for (const std::string& c : view.Calls())
      if (c.rfind("status ", 0) == 0) out.push_back(c);
    return out;
  }

  std::string root, src, share;
  jobtest::Recorder view;
  LateServer server;
  CConfigDest profile{CProfileContext::None()};
  std::vector<std::string> handedOver;
};

// Stop on errors, with the failing file first, in the middle of a folder, and last before a
// second folder: however late and out of order the queue hands outcomes back, nothing after the
// failed file is handed over, the copies before it are logged and counted, and the row ends as
// an error.
TEST_F(ServerJobTest, StopOnErrorHandsNothingOverAfterTheFailedFile) {
  File(src + "/one/a1.txt");
  File(src + "/one/a2.txt");
  File(src + "/one/a3.txt");
  File(src + "/two/b1.txt");
  File(src + "/two/b2.txt");
  jobtest::AddEntry(profile, src, "/in", 1, "*.*", 1);
  profile.SetContinueOnError(false);
  const struct {
    const char* failing;
    std::vector<std::string> handed;  // file names handed over
  } failures[] = {
      {"a1.txt", {"a1.txt"}},
      {"a2.txt", {"a1.txt", "a2.txt"}},
      {"a3.txt", {"a1.txt", "a2.txt", "a3.txt"}},
  };
  for (const auto& f : failures) {
    for (const auto& [lag, reversed] : {std::pair{0, false}, {1, false}, {2, false}, {2, true}}) {
      SCOPED_TRACE(::testing::Message() << f.failing << " lag " << lag << (reversed ? " reversed" : ""));
      std::filesystem::remove_all(share + "/in");
      handedOver.clear();
      server.script.lag = lag;
      server.script.reversed = reversed;
      server.script.outcomeOf = [failing = std::string(f.failing)](const std::string& to) {
        return to.find(failing) != std::string::npos ? Failing(ERROR_ACCESS_DENIED) : plat::fs::CopyOutcome{};
      };
      server.GetLogPage()->Clear();
      EXPECT_EQ(server.Run(&profile), 0);
      std::vector<std::string> names;
      for (const std::string& to : handedOver) names.push_back(std::filesystem::path(to).filename().string());
      EXPECT_EQ(names, f.handed);
      const CTransferOutcome outcome = server.GetOutcome();
      EXPECT_EQ(outcome.state, State::kError);
      EXPECT_EQ(outcome.failed, 1);
      EXPECT_EQ(outcome.copied, static_cast<int>(f.handed.size()) - 1);
      EXPECT_EQ(outcome.failedFiles, std::vector<std::string>{src + "/one/" + f.failing});
      EXPECT_EQ(Statuses().back(), "status " + std::to_string(IDS_ERROR));
      const std::vector<std::string> events = LogEventNames(server);
      EXPECT_EQ(std::count(events.begin(), events.end(), "COPIED"), outcome.copied);
      // Nothing is made for the second folder.
      EXPECT_FALSE(std::filesystem::exists(share + "/in/two"));
    }
  }
}

// A stop, then a failure of a copy that was in flight when it came: the row ends stopped (the
// failed file counted and logged), with stop on errors or without, late or at once.
TEST_F(ServerJobTest, AFailureAfterAStopLeavesTheRowStopped) {
  File(src + "/a.txt");
  File(src + "/b.txt");
  File(src + "/c.txt");
  jobtest::AddEntry(profile, src, "/in");
  for (bool stopOnError : {true, false}) {
    for (int lag : {0, 1, 2}) {
      SCOPED_TRACE(::testing::Message() << (stopOnError ? "stop on error" : "go on") << " lag " << lag);
      profile.SetContinueOnError(!stopOnError);
      server.GetLogPage()->Clear();
      server.script.lag = lag;
      server.script.reversed = false;
      server.script.outcomeOf = [this](const std::string& to) {
        if (to.find("b.txt") == std::string::npos) return plat::fs::CopyOutcome{};
        server.SetCancel(1);  // the stop comes while this copy is in flight, the server refuses it
        return Failing(ERROR_ACCESS_DENIED);
      };
      EXPECT_EQ(server.Run(&profile), 0);
      const CTransferOutcome outcome = server.GetOutcome();
      EXPECT_EQ(outcome.state, State::kCancelled);
      EXPECT_EQ(outcome.failed, 1);
      EXPECT_EQ(Statuses().back(), "status " + std::to_string(IDS_CANCELLED));
      const std::vector<std::string> events = LogEventNames(server);
      EXPECT_EQ(std::count(events.begin(), events.end(), "CANCELLED"), 1);
      EXPECT_THAT(events, Contains("COPY"));
    }
  }
}

// A stop that cuts a copy off, the last one of the job included: the row ends stopped, the log
// says CANCELLED, and the cut copy is no failed file (its time counts). Late or at once, as a share's agents hand
// the cut copy back when the stop reaches them.
TEST_F(ServerJobTest, AStopMidFileEndsTheRowStopped) {
  File(src + "/a.txt");
  File(src + "/b.txt");
  jobtest::AddEntry(profile, src, "/in");
  for (const char* cut : {"a.txt", "b.txt"}) {
    for (int lag : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << cut << " lag " << lag);
      server.GetLogPage()->Clear();
      server.script.lag = lag;
      server.script.outcomeOf = [this, cut](const std::string& to) {
        if (to.find(cut) == std::string::npos) return plat::fs::CopyOutcome{};
        server.SetCancel(1);  // the stop comes while this copy is in flight
        return Failing(ERROR_CANCELLED);
      };
      EXPECT_EQ(server.Run(&profile), 0);
      const CTransferOutcome outcome = server.GetOutcome();
      EXPECT_EQ(outcome.state, State::kCancelled);
      EXPECT_EQ(outcome.failed, 0);
      // The cut copy's time is the row's.
      EXPECT_GE(outcome.milliseconds, 1);
      EXPECT_EQ(Statuses().back(), "status " + std::to_string(IDS_CANCELLED));
      const std::vector<std::string> events = LogEventNames(server);
      EXPECT_EQ(std::count(events.begin(), events.end(), "CANCELLED"), 1);
      EXPECT_THAT(events, Not(Contains("COPY")));
      EXPECT_EQ(server.IsCancelled(), 0);
    }
  }
}

// Outcomes that come back late and last first are recorded in the order the walk handed the
// copies over: lines, counts and the row's cells.
TEST_F(ServerJobTest, OutcomesOutOfOrderAreRecordedInTheWalksOrder) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) File(src + "/" + name);
  jobtest::AddEntry(profile, src, "/in");
  server.script.lag = 3;
  server.script.reversed = true;
  server.script.outcomeOf = [](const std::string& to) {
    return to.find("c.txt") != std::string::npos ? Failing(ERROR_ACCESS_DENIED) : plat::fs::CopyOutcome{};
  };
  EXPECT_EQ(server.Run(&profile), 1);
  std::vector<std::string> lines;
  for (const std::string& line : LogEvents(server))
    if (line.rfind("COP", 0) == 0) lines.push_back(line);
  EXPECT_THAT(lines, ElementsAre("COPIED " + src + "/a.txt", "COPIED " + src + "/b.txt", "COPY " + src + "/c.txt",
                                 "COPIED " + src + "/d.txt"));
  std::vector<std::string> counts;
  for (const std::string& c : view.Calls())
    if (c.rfind("totals", 0) == 0 || c.rfind("failed", 0) == 0) counts.push_back(c);
  // The failed copy's time is the row's too.
  EXPECT_THAT(counts,
              ElementsAre("failed 0", "totals 0 0", "totals 1 1", "totals 2 2", "totals 2 2", "failed 1", "totals 3 3"));
  EXPECT_EQ(server.GetOutcome().state, State::kDone);
}

}  // namespace
