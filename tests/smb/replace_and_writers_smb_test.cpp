// Replacing a file on a share, checked against what smbd itself did to the names (the "audited"
// share's full_audit log): the old file steps aside into a folder of its own and the new one takes
// its name; never is the name removed first. The sequence cut between its steps (relay killed,
// agent killed, a stop while the server is silent): the name holds the old or the new file, or a
// later look at the folder puts the old one back. And a source that another client holds open for
// writing is never copied as done.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/private_profile.h"
#include "platform/share_connections.h"
#include "tests/support/agent_processes.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/smb_test_client.h"
#include "tests/support/tcp_relay.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/server_item.h"

namespace {
using namespace sambatest;
namespace stdfs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kAudited = "audited";
const std::string kRelay = LocalAddress(71);  // relays to kServer1

std::string AuditLog() {
  const char* base = std::getenv("VARNEL_SAMBA_DIR");
  return std::string(base && *base ? base : "/tmp/varnel-samba") + "/srv-" + kServer1 + "/log/audit.log";
}

bool IsAside(const std::string& name) { return name.rfind("~vto", 0) == 0; }

class ReplaceAndWritersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(plat::shares::AddConnection(share, std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
    local = testenv::MakeTempDir("replace");
    src = local + "/src";
    stdfs::create_directories(src);
    stdfs::create_directories(backing);
    stdfs::permissions(backing, stdfs::perms::all);
    auditStart = stdfs::exists(AuditLog()) ? stdfs::file_size(AuditLog()) : 0;
  }
  void TearDown() override {
    plat::shares::CancelConnection(share);
    stdfs::remove_all(backing);
  }

  // A file of the test's share folder, as the share's account may change it.
  void OnShare(const std::string& file, const std::string& bytes) {
    testenv::WriteFileBytes(backing + "/" + file, bytes);
    stdfs::permissions(backing + "/" + file, stdfs::perms::all);
  }
  std::string OnShareNow(const std::string& file) const {
    return stdfs::exists(backing + "/" + file) ? testenv::ReadFileBytes(backing + "/" + file) : std::string("<none>");
  }
  // The names in the test's share folder, folders with a '/' after them.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const auto& e : stdfs::directory_iterator(backing))
      out.push_back(e.path().filename().string() + (e.is_directory() ? "/" : ""));
    return out;
  }
  // What smbd did to the names of the test's folder since the test began: "operation|ok|path[|path]",
  // paths from the folder on.
  std::vector<std::string> Audit() const {
    std::ifstream in(AuditLog());
    in.seekg(static_cast<std::streamoff>(auditStart));
    std::vector<std::string> out;
    const std::string mark = "audited|";
    const std::string prefix = BackingDir(kServer1, kAudited) + "/" + name + "/";
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(mark);
      if (at == std::string::npos || line.find(prefix) == std::string::npos) continue;
      std::string rest = line.substr(at + mark.size());
      for (std::size_t p; (p = rest.find(prefix)) != std::string::npos;) rest.erase(p, prefix.size());
      out.push_back(rest);
    }
    return out;
  }
  // Ages the aside folders of the test's folder past the time after which a listing settles them,
  // and lists the folder over the direct connection.
  void ListWithAsidesAged() {
    for (const auto& e : stdfs::directory_iterator(backing)) {
      if (!e.is_directory() || !IsAside(e.path().filename())) continue;
      const time_t old = time(nullptr) - (plat::fs::kAbandonedTemporaryMinutes + 1) * 60;
      struct utimbuf t{old, old};
      ASSERT_EQ(utime(e.path().c_str(), &t), 0);
    }
    plat::fs::FindData d;
    auto listing = plat::fs::FindFirst(shareFolder + "\\*", d);
    ASSERT_TRUE(listing) << plat::GetLastError();
    std::vector<std::string> listed;
    do listed.push_back(d.name);
    while (listing->Next(d));
    for (const std::string& n : listed) EXPECT_FALSE(IsAside(n)) << n << " is never listed";
  }

  std::string name = "rp" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string share = Unc(kServer1, kAudited);
  std::string shareFolder = share + "\\" + name;
  std::string backing = BackingDir(kServer1, kAudited) + "/" + name;
  std::string local, src;
  std::uintmax_t auditStart = 0;
};

std::vector<std::string> Matching(const std::vector<std::string>& lines, const std::string& part) {
  std::vector<std::string> out;
  for (const std::string& l : lines)
    if (l.find(part) != std::string::npos) out.push_back(l);
  return out;
}

// A replace as smbd records it: the old file renamed into its aside folder, the temporary file
// renamed to the name, the old file and the folder removed; the name itself is never removed. A
// new file is one rename, with no aside folder.
TEST_F(ReplaceAndWritersTest, AReplaceStepsTheOldFileAsideAndNeverRemovesTheName) {
  OnShare("f.bin", "old contents");
  testenv::WriteFileBytes(src + "/f.bin", "new contents");
  testenv::WriteFileBytes(src + "/g.bin", "a new file");
  ASSERT_TRUE(plat::fs::CopyFile(src + "/f.bin", shareFolder + "\\f.bin", false)) << plat::GetLastError();
  ASSERT_TRUE(plat::fs::CopyFile(src + "/g.bin", shareFolder + "\\g.bin", false)) << plat::GetLastError();

  EXPECT_EQ(OnShareNow("f.bin"), "new contents");
  EXPECT_EQ(OnShareNow("g.bin"), "a new file");
  EXPECT_THAT(Names(), ::testing::UnorderedElementsAre("f.bin", "g.bin"));
  const std::vector<std::string> audit = Audit();
  const std::vector<std::string> f = Matching(audit, "f.bin");
  ASSERT_EQ(f.size(), 3u) << ::testing::PrintToString(audit);
  EXPECT_THAT(f[0], ::testing::MatchesRegex("renameat\\|ok\\|f\\.bin\\|~vto[0-9a-f]{8}\\.tmp/f\\.bin"));
  EXPECT_THAT(f[1], ::testing::MatchesRegex("renameat\\|ok\\|~vt[0-9a-f]{8}\\.tmp\\|f\\.bin"));
  EXPECT_THAT(f[2], ::testing::MatchesRegex("unlinkat\\|ok\\|~vto[0-9a-f]{8}\\.tmp/f\\.bin"));
  const std::string aside = f[0].substr(f[0].rfind('|') + 1, 16);
  EXPECT_THAT(Matching(audit, "mkdirat"), ::testing::ElementsAre("mkdirat|ok|" + aside));
  EXPECT_THAT(audit, ::testing::Contains("unlinkat|ok|" + aside));
  const std::vector<std::string> g = Matching(audit, "g.bin");
  ASSERT_EQ(g.size(), 1u) << ::testing::PrintToString(audit);
  EXPECT_THAT(g[0], ::testing::MatchesRegex("renameat\\|ok\\|~vt[0-9a-f]{8}\\.tmp\\|g\\.bin"));
}

// The new file cannot take the name (another client holds it open and refuses its removal): the
// old file goes back under its name, and the aside folder goes.
TEST_F(ReplaceAndWritersTest, TheOldFileGoesBackWhenTheNewOneCannotTakeItsPlace) {
  smbtest::SecondClient other;
  ASSERT_TRUE(other.ok());
  OnShare("f.bin", "old contents");
  OnShare("new.bin", "new contents");
  ASSERT_EQ(other.OpenForWriting(smbtest::SecondClient::Url(kServer1, kAudited, name + "/new.bin")), 0);
  EXPECT_FALSE(plat::fs::MoveFile(shareFolder + "\\new.bin", shareFolder + "\\f.bin", true));
  EXPECT_EQ(plat::GetLastError(), ERROR_SHARING_VIOLATION);
  other.Close();

  EXPECT_EQ(OnShareNow("f.bin"), "old contents");
  EXPECT_EQ(OnShareNow("new.bin"), "new contents");
  EXPECT_THAT(Names(), ::testing::UnorderedElementsAre("f.bin", "new.bin"));
  const std::vector<std::string> f = Matching(Audit(), "f.bin");
  ASSERT_GE(f.size(), 2u) << ::testing::PrintToString(Audit());
  EXPECT_THAT(f[0], ::testing::MatchesRegex("renameat\\|ok\\|f\\.bin\\|~vto[0-9a-f]{8}\\.tmp/f\\.bin"));
  EXPECT_THAT(f.back(), ::testing::MatchesRegex("renameat\\|ok\\|~vto[0-9a-f]{8}\\.tmp/f\\.bin\\|f\\.bin"));
  EXPECT_THAT(Matching(Audit(), "unlinkat|ok|f.bin"), ::testing::IsEmpty());
}

// A send job replacing f.bin through a relay that holds each way 50 ms, cut right after smbd
// stepped the old file aside (or, last case, right after the new file took the name): whatever the
// cut, the name ends with the old or the new file once a later look at the folder has settled what
// the cut left, and smbd never removed the name.
TEST_F(ReplaceAndWritersTest, AReplaceCutBetweenItsStepsLeavesTheOldOrTheNewFile) {
  enum class Cut { kRelayKilled, kAgentKilled, kStopWhileSilent, kRelayKilledAfterTheNewFileTookTheName };
  struct Case {
    const char* what;
    Cut cut;
  };
  const Case cases[] = {{"relay killed after the step aside", Cut::kRelayKilled},
                        {"agent killed after the step aside", Cut::kAgentKilled},
                        {"stop while the server is silent after the step aside", Cut::kStopWhileSilent},
                        {"relay killed after the rename in", Cut::kRelayKilledAfterTheNewFileTookTheName}};
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "DataTimeout", "5", "vidiv.ini"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : stdfs::directory_iterator(backing)) stdfs::remove_all(e.path());
    OnShare("f.bin", std::string(100000, 'o'));
    const std::string fresh(100000, 'n');
    testenv::WriteFileBytes(src + "/f.bin", fresh);
    auto relay = std::make_unique<testrelay::TcpRelay>(kRelay, kServer1);
    if (!relay->ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
    relay->SetDelay(50);
    jobtest::Recorder view;
    CServerItem server;
    CConfigDest profile{CProfileContext::None()};
    jobtest::InitProfile(profile, 1);
    jobtest::AddEntry(profile, src, "\\" + name);
    server.SetName("S1");
    server.SetValue(Unc(kRelay, kAudited));
    server.SetAccount(kUser);
    server.SetPassword(kPassword);
    server.SetOwner(&view);
    server.SetRow(0);
    std::thread job([&] { server.Run(&profile); });

    // The moment to cut: the old file in its aside folder (and, last case, the new one under the name).
    auto asideHolds = [&] {
      for (const auto& e : stdfs::directory_iterator(backing))
        if (e.is_directory() && IsAside(e.path().filename()) && stdfs::exists(e.path() / "f.bin")) return true;
      return false;
    };
    bool seen = false;
    for (int i = 0; i < 15000 && !seen; ++i) {
      seen = asideHolds() && (c.cut != Cut::kRelayKilledAfterTheNewFileTookTheName || OnShareNow("f.bin") == fresh);
      if (!seen) usleep(1000);
    }
    ASSERT_TRUE(seen) << ::testing::PrintToString(Names());
    switch (c.cut) {
      case Cut::kRelayKilled:
      case Cut::kRelayKilledAfterTheNewFileTookTheName: relay.reset(); break;
      case Cut::kAgentKilled:
        for (pid_t p : agenttest::AgentsOf(kRelay)) kill(p, SIGKILL);
        break;
      case Cut::kStopWhileSilent:
        relay->FreezeAfter(0);
        server.SetCancel(1);
        break;
    }
    job.join();
    relay.reset();

    const std::string now = OnShareNow("f.bin");
    EXPECT_TRUE(now == fresh || now == std::string(100000, 'o') || (now == "<none>" && asideHolds()))
        << now.substr(0, 16) << " " << ::testing::PrintToString(Names());
    ListWithAsidesAged();
    const std::string settled = OnShareNow("f.bin");
    EXPECT_TRUE(settled == fresh || settled == std::string(100000, 'o')) << settled.substr(0, 16);
    for (const std::string& n : Names()) EXPECT_FALSE(IsAside(n.substr(0, n.size() - 1))) << n;
    EXPECT_THAT(Matching(Audit(), "unlinkat|ok|f.bin"), ::testing::IsEmpty());
  }
}

// A receive whose source another client holds open for writing when the copy begins fails as a
// file in use, and nothing is received; a writer that comes while the copy reads (through a slow
// relay, with helper agents reading ranges of it too) is refused by the server, and the copy
// receives the file as it was.
TEST_F(ReplaceAndWritersTest, AReceiveRefusesWritersOfItsSource) {
  smbtest::SecondClient writer;
  ASSERT_TRUE(writer.ok());
  OnShare("small.bin", "contents");
  ASSERT_EQ(writer.OpenForWriting(smbtest::SecondClient::Url(kServer1, kAudited, name + "/small.bin")), 0);
  EXPECT_FALSE(plat::fs::CopyFile(shareFolder + "\\small.bin", local + "/small.bin", false));
  EXPECT_EQ(plat::GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(stdfs::exists(local + "/small.bin"));
  writer.Close();

  std::string big(96u << 20, 'a');
  for (std::size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + (i / 4096) % 26);
  OnShare("big.bin", big);
  testrelay::TcpRelay relay(kRelay, kServer1);
  if (!relay.ok()) GTEST_SKIP() << "cannot listen on " << kRelay << ":445 (needs root)";
  relay.SetDelay(15);
  ASSERT_EQ(plat::shares::AddConnection(Unc(kRelay, kAudited), std::string(kPassword), std::string(kUser)),
            ERROR_SUCCESS);
  const std::string from = Unc(kRelay, kAudited) + "\\" + name + "\\big.bin";
  std::vector<plat::fs::CopyOutcome> outcomes;
  auto deliver = [&](std::vector<plat::fs::CopyOutcome>& ready) {
    outcomes.insert(outcomes.end(), ready.begin(), ready.end());
    ready.clear();
    return true;
  };
  // Reading is under way once the local temporary file holds a few MiB: then the writer comes.
  auto received = [&] {
    std::uintmax_t most = 0;
    for (const auto& e : stdfs::directory_iterator(local))
      if (e.is_regular_file() && e.path().filename().string().rfind("~vt", 0) == 0) most = std::max(most, e.file_size());
    return most;
  };
  int refused = -1;
  std::thread late([&] {
    for (int i = 0; i < 5000 && received() < (4u << 20); ++i) usleep(2000);
    refused = writer.OpenForWriting(smbtest::SecondClient::Url(kServer1, kAudited, name + "/big.bin"));
    if (refused == 0) {
      writer.WriteAt(1, std::string(1u << 20, 'W'));
      writer.WriteAt(static_cast<off_t>(big.size() - (2u << 20)), std::string(1u << 20, 'W'));
    }
    writer.Close();
  });
  {
    plat::fs::CopyQueue queue(4);
    queue.Expect(from, local + "/big.bin", big.size());
    queue.Submit(1, from, local + "/big.bin", plat::fs::DestinationState::kMissing, 0, deliver);
    queue.Finish(deliver);
  }
  late.join();
  plat::shares::CancelConnection(Unc(kRelay, kAudited));

  EXPECT_NE(refused, 0) << "a writer that comes while the source is read is refused";
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].ok) << outcomes[0].error;
  EXPECT_TRUE(testenv::ReadFileBytes(local + "/big.bin") == big) << "the source as it was";
}

// A send whose destination another client holds open for writing: the old file cannot step aside
// while it is held, the copy waits as for a file in use, and once the writer lets go it replaces
// the file; the name is never removed.
TEST_F(ReplaceAndWritersTest, ASendWaitsForAWriterOfItsDestination) {
  smbtest::SecondClient writer;
  ASSERT_TRUE(writer.ok());
  OnShare("f.bin", "old contents");
  testenv::WriteFileBytes(src + "/f.bin", "new contents");
  ASSERT_EQ(writer.OpenForWriting(smbtest::SecondClient::Url(kServer1, kAudited, name + "/f.bin")), 0);
  std::thread letGo([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(writer.WriteAt(0, "OLD"));
    writer.Close();
  });
  const auto began = std::chrono::steady_clock::now();
  const BOOL copied = plat::fs::CopyFile(src + "/f.bin", shareFolder + "\\f.bin", false);
  const auto took = std::chrono::steady_clock::now() - began;
  letGo.join();

  EXPECT_TRUE(copied) << plat::GetLastError();
  EXPECT_GE(took, std::chrono::milliseconds(1400));
  EXPECT_EQ(OnShareNow("f.bin"), "new contents");
  EXPECT_THAT(Names(), ::testing::ElementsAre("f.bin"));
  EXPECT_THAT(Matching(Audit(), "unlinkat|ok|f.bin"), ::testing::IsEmpty());
}

}  // namespace
