// Rows on one share at once, each with an account of its own: every row logs on with its own
// account and password and has its own account's rights, whatever the row beside it holds. The
// first row holds its connection (it waits after connecting) until the others have ended.
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/transfer_pool.h"

namespace {
using namespace sambatest;
namespace stdfs = std::filesystem;
using State = CTransferOutcome::State;

constexpr int kFiles = 15;

struct Row {
  const char* name;
  const char* account;
  const char* password;
  State state;  // how the row ends
  int copied;
  DWORD connectError;  // the CONNECT line's error, or ERROR_SUCCESS
};

const Row kWriter{"OK", kUser, kPassword, State::kDone, kFiles, ERROR_SUCCESS};
const Row kWriter2{"OK2", kUser, kPassword, State::kDone, kFiles, ERROR_SUCCESS};
const Row kWrongPassword{"BAD", kUser, "wrong-password", State::kConnectError, 0, ERROR_LOGON_FAILURE};
const Row kRefused{"NX", kRefusedUser, kPassword, State::kConnectError, 0, ERROR_ACCESS_DENIED};
// Connects and reads, and every copy into the folder a writer made is refused.
const Row kReader{"RO", kReadOnlyUser, kPassword, State::kDone, 0, ERROR_SUCCESS};

struct Case {
  const char* what;
  std::vector<Row> rows;  // the first holds its connection while the others run
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class RowCredentialsSmbTest : public ::testing::TestWithParam<Case> {};

TEST_P(RowCredentialsSmbTest, EachRowHasItsOwnAccountsRightsBesideAnotherRow) {
  const Case& c = GetParam();
  const std::string name = std::string("creds") + std::to_string(getpid()) + c.what;
  const std::string local = testenv::MakeTempDir("creds");
  stdfs::create_directories(local + "/src");
  for (int i = 0; i < kFiles; ++i)
    testenv::WriteFileBytes(local + "/src/f" + std::to_string(i) + ".txt", "file " + std::to_string(i));
  CConfigDest profile{CProfileContext::None()};
  jobtest::InitProfile(profile, 1);
  jobtest::AddEntry(profile, local + "/src", "\\" + name);

  jobtest::Recorder view;
  std::vector<std::unique_ptr<CServerItem>> items;
  std::vector<ITransferJob*> jobs;
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    auto item = std::make_unique<CServerItem>();
    jobtest::SetUpRow(*item, c.rows[r].name, Unc(kServer1), c.rows[r].account, c.rows[r].password, view,
                      static_cast<int>(r));
    jobs.push_back(item.get());
    items.push_back(std::move(item));
  }
  // The first row's worker, once connected, waits until every other row has ended.
  std::mutex m;
  std::condition_variable cv;
  int othersEnded = 0;
  std::thread::id holder;
  view.onCall = [&](const std::string& call) {
    std::unique_lock<std::mutex> l(m);
    if (call == "started 0") holder = std::this_thread::get_id();
    if (call.rfind("finished ", 0) == 0 && call != "finished 0") {
      ++othersEnded;
      cv.notify_all();
    }
    if (call == "disk" && std::this_thread::get_id() == holder) {
      const int others = static_cast<int>(c.rows.size()) - 1;
      cv.wait_for(l, std::chrono::seconds(60), [&] { return othersEnded == others; });
    }
  };

  CTransferPool pool;
  ASSERT_TRUE(pool.Prepare(jobs, &profile, 2));
  ASSERT_TRUE(jobtest::RunPoolToEnd(pool, view));

  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    const Row& row = c.rows[r];
    const CTransferOutcome outcome = items[r]->GetOutcome();
    SCOPED_TRACE(row.name);
    EXPECT_EQ(outcome.state, row.state);
    EXPECT_EQ(outcome.copied, row.copied);
    const auto log = items[r]->GetLogPage()->GetRows();
    ASSERT_GE(log.size(), 2u);
    if (row.connectError != ERROR_SUCCESS) {
      EXPECT_EQ(log[1].event, "CONNECT");
      EXPECT_EQ(log[1].detail, jobtest::LoggedError(row.connectError));
    } else {
      EXPECT_EQ(log[1].event, "CONNECTED");
    }
    if (row.account == std::string(kReadOnlyUser)) {
      EXPECT_EQ(outcome.failed, kFiles);
      for (const LogRow& line : log) {
        if (line.event == "COPY") EXPECT_EQ(line.detail, jobtest::LoggedError(ERROR_ACCESS_DENIED));
      }
    }
  }
  for (int i = 0; i < kFiles; ++i)
    EXPECT_EQ(testenv::ReadFileBytes(BackingDir(kServer1) + "/" + name + "/f" + std::to_string(i) + ".txt"),
              "file " + std::to_string(i));
  stdfs::remove_all(BackingDir(kServer1) + "/" + name);
  stdfs::remove_all(local);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowCredentialsSmbTest,
    ::testing::Values(Case{"RefusedRowsBesideAWriter", {kWriter, kWrongPassword, kRefused, kWriter2, kReader}},
                      Case{"WriterBesideAReader", {kReader, kWriter}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.what); });

}  // namespace
