// Stop on errors against a server 30 ms away (a relay that holds each packet): a file that cannot
// be copied, first or in the middle of a folder, is the last thing the row does. The files the
// walk lists after it stay as they were on the share, however many connections the row may use.
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_item.h"

namespace {
using namespace sambatest;
namespace stdfs = std::filesystem;

const std::string kDistant = LocalAddress(44);  // relays to kServer1, 30 ms each way

TEST(StopOnErrorSmbTest, NothingAfterTheFailedFileIsCopied) {
  testrelay::TcpRelay relay(kDistant, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kDistant << ":445 (needs root)";
  relay.SetDelay(30);
  const std::string local = testenv::MakeTempDir("stoperr");
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "a%02d.bin", i);
    testenv::WriteFileBytes(local + "/" + name, std::string(64 << 10, static_cast<char>('a' + i)));
  }
  // The walk lists a folder's names in order.
  std::vector<std::string> order;
  for (const auto& e : stdfs::directory_iterator(local)) order.push_back(e.path().filename());
  std::sort(order.begin(), order.end());

  for (const std::size_t failing : {std::size_t{0}, std::size_t{5}}) {
    SCOPED_TRACE(::testing::Message() << "failing file " << failing << " of the walk");
    const std::string name = "stoperr" + std::to_string(getpid()) + "-" + std::to_string(failing);
    const std::string backing = BackingDir(kServer1) + "/" + name;
    // A folder where the file should go: its copy is refused. Both folders are the account's.
    stdfs::create_directories(backing + "/" + order[failing]);
    if (const passwd* account = getpwnam(kUser)) {
      for (const std::string& folder : {backing, backing + "/" + order[failing]})
        ASSERT_EQ(chown(folder.c_str(), account->pw_uid, account->pw_gid), 0) << folder;
    }
    CConfigDest profile{CProfileContext::None()};
    jobtest::InitProfile(profile, 1);
    profile.SetContinueOnError(false);
    jobtest::AddEntry(profile, local, "\\" + name);
    jobtest::Recorder view;
    CServerItem row;
    jobtest::SetUpRow(row, "S1", Unc(kDistant), kUser, kPassword, view, 0);

    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(row.Run(&profile), 0);
    const auto took = std::chrono::steady_clock::now() - began;
    std::printf("stop on errors, %zu files before the failure, 30 ms away: %lld ms\n", failing,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));

    const CTransferOutcome outcome = row.GetOutcome();
    EXPECT_EQ(outcome.state, CTransferOutcome::State::kError)
        << plat::cp932::ToUtf8Lossy(::testing::PrintToString(jobtest::LogEvents(row, true)));
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(outcome.copied, static_cast<int>(failing));
    std::vector<std::string> copied, expected;
    for (const std::string& line : jobtest::LogEvents(row))
      if (line.rfind("COPIED ", 0) == 0) copied.push_back(line.substr(line.find_last_of('/') + 1));
    for (std::size_t i = 0; i < failing; ++i) expected.push_back(order[i]);
    EXPECT_EQ(copied, expected) << ::testing::PrintToString(jobtest::LogEvents(row, true));
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i == failing) continue;
      EXPECT_EQ(stdfs::exists(backing + "/" + order[i]), i < failing) << order[i];
    }
    const std::vector<std::string> events = jobtest::LogEventNames(row);
    ASSERT_FALSE(events.empty());
    // The failed copy is the last file line.
    const auto lastFile = std::find_if(events.rbegin(), events.rend(),
                                       [](const std::string& e) { return e == "COPY" || e == "COPIED"; });
    ASSERT_NE(lastFile, events.rend());
    EXPECT_EQ(*lastFile, "COPY");
    stdfs::remove_all(backing);
  }
  stdfs::remove_all(local);
}

}  // namespace
