// The server's job and the pool against the test Samba servers.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/console_app.h"
#include "console/system_helpers.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/private_profile.h"
#include "platform/share_connections.h"
#include "platform/string_table.h"
#include "tests/support/samba_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/transfer_pool.h"
#include "transfer/server_job.h"

namespace {
namespace fs = plat::fs;
using namespace sambatest;
using jobtest::AddEntry;
using jobtest::LogEventNames;
using jobtest::LogEvents;
using jobtest::Recorder;
using jobtest::RunPoolToEnd;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::Contains;
using ::testing::ElementsAre;

constexpr std::uint64_t kMs = 10000;
constexpr std::uint64_t kT0 = 133000000000000000ull;

// Each test works in a folder of its own on the share.
class ServerItemSmbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    local = testenv::MakeTempDir("smbjob");
    src = local + "/src";
    std::filesystem::create_directories(src);
    server.SetName("S1");
    server.SetValue(Unc(kServer1));
    server.SetAccount(kUser);
    server.SetPassword(kPassword);
    server.SetOwner(&view);
    server.SetRow(0);
    jobtest::InitProfile(profile, 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(backing);
    // A connection the test made on this thread ends with it: later tests find none.
    while (plat::shares::IsConnected(Unc(kServer1)) && plat::shares::CancelConnection(Unc(kServer1)) == ERROR_SUCCESS) {
    }
  }

  void LocalFile(const std::string& path, const std::string& bytes, std::uint64_t time = kT0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, bytes);
    ASSERT_TRUE(fs::SetLastWriteTime(path, time));
  }
  // A file on the share (rel: its path below the share), written through the share so that its
  // time and attributes are the server's.
  void ShareFile(const std::string& rel, const std::string& bytes, std::uint64_t time, DWORD attributes = 0) {
    const std::string path = Unc(kServer1) + rel;
    const std::string tmp = local + "/staging";
    LocalFile(tmp, bytes, time);
    ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
    ASSERT_NE(CreateDirectoryTree(ParentOf(path)), 0);
    ASSERT_TRUE(fs::CopyFile(tmp, path, false)) << plat::GetLastError();
    if (attributes) {
      ASSERT_TRUE(fs::SetFileAttributes(path, attributes));
    }
    plat::shares::CancelConnection(Unc(kServer1));
  }
  static std::string ParentOf(const std::string& path) { return path.substr(0, path.rfind('\\')); }
  // A server of the test share with the test account.
  static void OnShare(CServerItem& item) {
    item.SetName("S1");
    item.SetValue(Unc(kServer1));
    item.SetAccount(kUser);
    item.SetPassword(kPassword);
  }
  std::uint64_t LocalTime(const std::string& path) {
    fs::FindData d;
    EXPECT_TRUE(fs::GetFileInfo(path, d));
    return d.lastWriteTime;
  }

  std::string name = "job" + std::to_string(getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string folder = "\\" + name;               // server-side folder of the test
  std::string unc = Unc(kServer1) + folder;
  std::string backing = BackingDir(kServer1) + "/" + name;
  std::string local, src;
  Recorder view;
  CServerItem server;
  CConfigDest profile{CProfileContext::None()};
};

TEST_F(ServerItemSmbTest, SendOneFileThroughThePool) {
  LocalFile(src + "/a.txt", "hello");
  AddEntry(profile, src, folder);
  CTransferPool pool;
  std::vector<ITransferJob*> rows{&server};
  ASSERT_TRUE(pool.Prepare(rows, &profile, 3));
  ASSERT_TRUE(RunPoolToEnd(pool, view));
  EXPECT_EQ(ReadFileBytes(backing + "/a.txt"), "hello");
  EXPECT_THAT(view.Calls(), ElementsAre("pool-started", "started 0", "status 48", "disk", "status 57", "failed 0",
                                        "skipped 0", "totals 0 0", "status 51", "folders " + src + " " + unc,
                                        "totals 5 1", "folders  ", "status 49", "finished 0", "pool-finished"));
  EXPECT_THAT(LogEvents(server), ElementsAre("STARTED S1", "CONNECTED " + Unc(kServer1), "COPIED " + src + "/a.txt",
                                             "TERMINATE S1", "REPORT " + plat::LoadString(67),
                                             "REPORT " + plat::LoadString(68), "REPORT " + plat::LoadString(71),
                                             "REPORT " + plat::LoadString(115), "REPORT " + plat::LoadString(85),
                                             "REPORT " + plat::LoadString(69), "REPORT " + plat::LoadString(72)));
  EXPECT_FALSE(server.IsConnected());
  EXPECT_FALSE(plat::shares::IsConnected(Unc(kServer1)));
}

TEST_F(ServerItemSmbTest, WrongPasswordGivesConnectError) {
  server.SetPassword("wrong");
  AddEntry(profile, src, folder);
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_TRUE(view.Has("status 56"));
  EXPECT_TRUE(view.Has("situation " + plat::FormatMessage(plat::LoadString(91), {Unc(kServer1)})));
  const auto rows = server.GetLogPage()->GetRows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[1].event, "CONNECT");
  EXPECT_EQ(rows[1].subject, Unc(kServer1));
  EXPECT_EQ(rows[1].detail, jobtest::LoggedError(ERROR_LOGON_FAILURE));
  EXPECT_FALSE(view.Has("status 51"));
}

// An exception in the middle of a job (here thrown by its observer) is no silent failure: the
// server's log names it with the server and its share, and the row ends as an error.
TEST_F(ServerItemSmbTest, AnExceptionInTheWalkIsLoggedAndFailsTheRow) {
  LocalFile(src + "/a.txt", "a");
  AddEntry(profile, src, folder);
  view.onCall = [&](const std::string& call) {
    if (call == "folders " + src + " " + unc) throw std::runtime_error("observer broke");
  };
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_TRUE(view.Has("status " + std::to_string(IDS_ERROR)));
  EXPECT_FALSE(view.Has("status " + std::to_string(IDS_DONE)));
  bool logged = false;
  for (const LogRow& r : server.GetLogPage()->GetRows()) {
    if (r.event != "EXCEPTION") continue;
    logged = true;
    EXPECT_EQ(r.subject, "S1 " + Unc(kServer1));  // the server and where it was
    EXPECT_NE(r.detail.find("observer broke"), std::string::npos) << r.detail;
  }
  EXPECT_TRUE(logged) << ::testing::PrintToString(LogEvents(server, true));
}

TEST_F(ServerItemSmbTest, ReceiveIntoTargetServerFolder) {
  jobtest::InitProfile(profile, 0);
  ShareFile(folder + "\\Data\\a.txt", "a", kT0);
  ShareFile(folder + "\\Data\\sub\\b.txt", "b", kT0 + 5 * kMs);
  const std::string in = local + "/In";
  AddEntry(profile, folder + "\\Data", in, 1, "*.*", 1);
  ASSERT_EQ(server.Run(&profile), 1) << ::testing::PrintToString(LogEvents(server, true));
  const std::string out = in + "/S1/" + name + "/Data";
  EXPECT_EQ(ReadFileBytes(out + "/a.txt"), "a");
  EXPECT_EQ(ReadFileBytes(out + "/sub/b.txt"), "b");
  EXPECT_EQ(LocalTime(out + "/sub/b.txt"), kT0 + 5 * kMs);
}

// Receiving "Abc.txt" while the local folder holds "abc.txt": the same file under its existing
// spelling, as Windows names it, for the conditions that look at the destination.
TEST_F(ServerItemSmbTest, ReceivedNamesDifferingOnlyInCaseAreTheSameLocalFile) {
  jobtest::InitProfile(profile, 0);
  ShareFile(folder + "\\Abc.txt", "new", kT0 + 10000 * kMs);
  const std::string in = local + "/In";
  const std::string out = in + "/S1/" + name;
  std::filesystem::create_directories(out);
  testenv::WriteFileBytes(out + "/abc.txt", "old");
  ASSERT_TRUE(fs::SetLastWriteTime(out + "/abc.txt", kT0));
  AddEntry(profile, folder, in, 0x004);  // only when the destination is missing
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(server.GetSkippedCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(out + "/Abc.txt"));
  profile.RemoveAllItems();
  AddEntry(profile, folder, in, 0x100);  // not when the destination is newer: it is older
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(out + "/abc.txt"), "new");
  EXPECT_FALSE(std::filesystem::exists(out + "/Abc.txt"));
}

// A link on the share back to its own folder is not followed round and round: the folder is
// walked once and the loop logged.
TEST_F(ServerItemSmbTest, AFolderLoopOnTheShareIsWalkedOnce) {
  jobtest::InitProfile(profile, 0);
  ShareFile(folder + "\\Data\\a.txt", "a", kT0);
  std::filesystem::create_directory_symlink(".", backing + "/Data/loop");
  const std::string in = local + "/In";
  AddEntry(profile, folder + "\\Data", in, 1, "*.*", 1);
  ASSERT_EQ(server.Run(&profile), 1) << ::testing::PrintToString(LogEvents(server, true));
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_THAT(LogEventNames(server), Contains("LOOP"));
  EXPECT_FALSE(std::filesystem::exists(in + "/S1/" + name + "/Data/loop/loop"));
}

// Received names that code page 932 cannot hold are failed copies, not quietly left out.
TEST_F(ServerItemSmbTest, ReceivedNamesCodePage932CannotHoldAreFailedCopies) {
  jobtest::InitProfile(profile, 0);
  ShareFile(folder + "\\ok.txt", "ok", kT0);
  testenv::WriteFileBytes(backing + "/caf\xc3\xa9.txt", "c");
  testenv::WriteFileBytes(backing + "/x\xf0\x9f\x98\x80.txt", "e");
  const std::string in = local + "/In";
  AddEntry(profile, folder, in);
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_EQ(server.GetFailedCount(), 2);
  EXPECT_THAT(LogEventNames(server), Contains("COPY"));
}

// Two rows on one server, one with a wrong password: the other row connects while the failed
// one ends, and the failed row's end must not cancel that connection.
TEST_F(ServerItemSmbTest, AFailedLogonLeavesAnotherRowsConnection) {
  AddEntry(profile, src, folder);
  CServerItem wrong;
  jobtest::Recorder wrongView;
  wrong.SetName("S0");
  wrong.SetValue(Unc(kServer1));
  wrong.SetAccount(kUser);
  wrong.SetPassword("wrong-password");
  wrong.SetOwner(&wrongView);
  wrong.SetRow(0);
  wrongView.onCall = [&](const std::string& call) {
    if (call == "status 56") {  // the other row connects now
      EXPECT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
    }
  };
  EXPECT_EQ(wrong.Run(&profile), 0);
  EXPECT_TRUE(plat::shares::IsConnected(Unc(kServer1)));
  EXPECT_EQ(plat::shares::CancelConnection(Unc(kServer1)), ERROR_SUCCESS);
  EXPECT_FALSE(plat::shares::IsConnected(Unc(kServer1)));
}

struct SmbCopyCase {
  const char* what;
  int flags;
  bool exists;
  std::int64_t offsetMs;
  DWORD attributes;
  bool continueOnError;
  BOOL result;
  bool copied;
  std::vector<std::string> events;
};

TEST_F(ServerItemSmbTest, CopyConditionsOnAShare) {
  const DWORD ro = fs::FILE_ATTRIBUTE_READONLY;
  const std::vector<SmbCopyCase> cases = {
      {"missing", 0x001, false, 0, 0, true, 1, true, {"COPIED"}},
      {"if exists, missing", 0x002, false, 0, 0, true, 1, false, {"SKIPPED"}},
      {"if missing, existing", 0x004, true, 0, 0, true, 1, false, {"SKIPPED"}},
      {"destination newer", 0x101, true, 1000, 0, true, 1, false, {"SKIPPED", "SKIPPED", "SKIPPED"}},
      {"destination older", 0x101, true, -1000, 0, true, 1, true, {"COPIED", "COPIED", "COPIED"}},
      {"same within 2000 ms", 0x201, true, 2000, 0, true, 1, false, {"SKIPPED", "SKIPPED", "SKIPPED"}},
      {"2001 ms apart", 0x201, true, 2001, 0, true, 1, true, {"COPIED", "COPIED", "COPIED"}},
      {"read-only, continue", 0x001, true, 0, ro, true, 1, false, {"COPY"}},
      {"read-only, stop", 0x001, true, 0, ro, false, 0, false, {"COPY"}},
      {"read-only with 0x400", 0x401, true, 0, ro, false, 1, true, {"CHANGED", "COPIED"}},
  };
  LocalFile(src + "/f.txt", "NEW", kT0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const SmbCopyCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string out = folder + "\\case" + std::to_string(i);
    if (c.exists) ShareFile(out + "\\f.txt", "old", kT0 + c.offsetMs * kMs, c.attributes);
    CServerItem item;
    OnShare(item);
    CConfigDest p{CProfileContext::None()};
    jobtest::InitProfile(p, 1);
    p.SetContinueOnError(c.continueOnError);
    AddEntry(p, src, out, c.flags, "*.txt");
    EXPECT_EQ(item.Run(&p), c.result);
    const std::string dst = backing + "/case" + std::to_string(i) + "/f.txt";
    EXPECT_EQ(ReadFileBytes(dst), c.copied ? "NEW" : (c.exists ? "old" : ""));
    auto names = LogEventNames(item);
    EXPECT_EQ(std::vector<std::string>(names.begin() + 2, names.end() - 8), c.events);
  }
}

// A run asks the server nothing about folders it has made or listed: entries into one new folder
// still see what the entries before them copied there, whatever their patterns.
TEST_F(ServerItemSmbTest, EntriesIntoOneNewFolderSeeEachOthersCopies) {
  LocalFile(src + "/f.txt", "first");
  const std::string other = local + "/other";
  std::filesystem::create_directories(other + "/sub");
  LocalFile(other + "/f.txt", "second");
  LocalFile(other + "/g.txt", "g");
  LocalFile(other + "/sub/h.txt", "h");
  const std::string& made = folder;  // its parent is the share
  AddEntry(profile, src, made, 0x001, "*.txt");    // copied into the new folder, made after the listing
  AddEntry(profile, other, made, 0x004, "*.txt");  // if missing: f.txt is there now, g.txt is not
  AddEntry(profile, other, made, 0x004, "*", 1);   // the same with "." first and the subfolder
  AddEntry(profile, src, made + "\\sub", 0x004, "*.txt");  // made by the entry before
  EXPECT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(backing + "/f.txt"), "first");
  EXPECT_EQ(ReadFileBytes(backing + "/g.txt"), "g");
  EXPECT_EQ(ReadFileBytes(backing + "/sub/h.txt"), "h");
  EXPECT_EQ(ReadFileBytes(backing + "/sub/f.txt"), "first");
  EXPECT_EQ(server.GetCopiedCount(), 4);
  EXPECT_EQ(server.GetSkippedCount(), 3);
  EXPECT_EQ(server.GetFailedCount(), 0);
}

TEST_F(ServerItemSmbTest, StopDuringAWalkThenASecondRun) {
  LocalFile(src + "/a.txt", "a");
  LocalFile(src + "/b.txt", "b");
  AddEntry(profile, src, folder + "\\one");
  AddEntry(profile, src, folder + "\\two");
  // One copy at a time: the first copy is recorded (and the stop requested) while the walk hands
  // over the second, before it goes on to the second entry. The walk does not wait for its
  // copies between folders, so with more at once the stop may come after the next entry began.
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "ConnectionsPerServer", "1", "vidiv.ini"));
  view.onCall = [&](const std::string& call) {
    if (call == "totals 1 1") server.SetCancel(1);
  };
  EXPECT_EQ(server.Run(&profile), 0);
  ASSERT_TRUE(plat::WritePrivateProfileString("Network", "ConnectionsPerServer", nullptr, "vidiv.ini"));
  // The copies in flight when the stop came finish; nothing of the second entry is tried.
  EXPECT_GE(server.GetCopiedCount(), 1);
  EXPECT_TRUE(view.Has("status 58"));
  EXPECT_THAT(LogEventNames(server), Contains("CANCELLED"));
  EXPECT_FALSE(std::filesystem::exists(backing + "/two"));
  EXPECT_FALSE(plat::shares::IsConnected(Unc(kServer1)));

  view.onCall = nullptr;
  EXPECT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(backing + "/two/b.txt"), "b");
}

// What an interrupted copy left ("~vt<hash>.tmp") is never data: a receive leaves it on the
// share and says so; a send to its folder leaves it while it is fresh (it may be another
// console's copy in flight). Its removal once old is shown by IsAbandonedCopyTemporary's table.
TEST_F(ServerItemSmbTest, TemporaryFilesOfInterruptedCopiesAreNoData) {
  const std::string leftover = "~vt0123abcd.tmp";
  ShareFile(folder + "\\a.txt", "a", kT0);
  testenv::WriteFileBytes(backing + "/" + leftover, std::string(4096, 't'));
  jobtest::InitProfile(profile, 0);
  const std::string in = local + "/In";
  AddEntry(profile, folder, in);
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_EQ(server.GetFailedCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(in + "/S1/" + name + "/" + leftover));
  EXPECT_TRUE(std::filesystem::exists(backing + "/" + leftover));
  const auto rows = server.GetLogPage()->GetRows();
  EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const LogRow& r) {
    return r.event == "TEMPFILE" && r.level == CServerJob::LOG_NOTICE &&
           r.subject == unc + "\\" + leftover && r.detail == plat::LoadString(50260);
  })) << ::testing::PrintToString(LogEvents(server, true));

  LocalFile(src + "/b.txt", "b");
  CServerItem sender;
  OnShare(sender);
  CConfigDest send{CProfileContext::None()};
  jobtest::InitProfile(send, 1);
  AddEntry(send, src, folder);
  ASSERT_EQ(sender.Run(&send), 1);
  EXPECT_EQ(ReadFileBytes(backing + "/b.txt"), "b");
  EXPECT_TRUE(std::filesystem::exists(backing + "/" + leftover));
  // The share's listing tells when the file last changed, by which it becomes a leftover later.
  ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
  fs::FindData listed;
  ASSERT_TRUE(fs::FindFirst(unc + "\\" + leftover, listed)) << plat::GetLastError();
  const std::uint64_t now = fs::FileTimeNow(), minute = 60ull * 10000000;
  EXPECT_LT(listed.changeTime > now ? listed.changeTime - now : now - listed.changeTime, minute);
  listed.changeTime -= (fs::kAbandonedTemporaryMinutes + 1) * minute;
  EXPECT_TRUE(fs::IsAbandonedCopyTemporary(listed, now));
}

// Two names of one folder that differ only in case land on one file of the destination: the
// second is a failed copy, in both directions, and the first keeps its data.
TEST_F(ServerItemSmbTest, NamesDifferingOnlyInCaseAreNotCopiedOverEachOther) {
  const std::string collision = plat::FormatMessage(plat::LoadString(50261), {"Case.txt"});
  // Sending to the share, which names files ignoring case.
  LocalFile(src + "/Case.txt", "upper");
  LocalFile(src + "/case.txt", "lower");
  AddEntry(profile, src, folder);
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_EQ(server.GetFailedCount(), 1);
  EXPECT_EQ(ReadFileBytes(backing + "/Case.txt"), "upper");
  EXPECT_FALSE(std::filesystem::exists(backing + "/case.txt"));
  EXPECT_THAT(LogEvents(server, true), Contains("COPY " + src + "/case.txt " + collision));

  // Receiving from the share, whose folder holds both names, into a local folder.
  const std::string both = backing + "/both";
  std::filesystem::create_directories(both);
  testenv::WriteFileBytes(both + "/Case.txt", "UPPER");
  testenv::WriteFileBytes(both + "/case.txt", "LOWER");
  CServerItem receiver;
  OnShare(receiver);
  CConfigDest receive{CProfileContext::None()};
  jobtest::InitProfile(receive, 0);
  const std::string in = local + "/In";
  AddEntry(receive, folder + "\\both", in);
  ASSERT_EQ(receiver.Run(&receive), 1);
  EXPECT_EQ(receiver.GetCopiedCount(), 1);
  EXPECT_EQ(receiver.GetFailedCount(), 1);
  const std::string out = in + "/S1/" + name + "/both";
  EXPECT_EQ(ReadFileBytes(out + "/Case.txt"), "UPPER");
  EXPECT_FALSE(std::filesystem::exists(out + "/case.txt"));
  EXPECT_THAT(LogEvents(receiver, true), Contains("COPY " + unc + "\\both\\case.txt " + collision));
}

// A server that hands over a name with a backslash: the share client refuses that folder's
// whole listing. The folder is a failed step of the row, and the rest of the tree is received.
TEST_F(ServerItemSmbTest, AFolderWhoseListingIsRefusedIsReportedAndTheRestReceived) {
  const std::string tree = BackingDir(kServer1, kUnmangledShare) + "/" + name;
  struct Cleanup {
    std::string dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{tree};
  for (const char* file : {"/top.txt", "/a/ok.txt", "/a/bad\\name.txt", "/a/deeper/d.txt", "/b/ok.txt"}) {
    std::filesystem::create_directories(std::filesystem::path(tree + file).parent_path());
    testenv::WriteFileBytes(tree + file, file);
  }
  jobtest::InitProfile(profile, 0);
  server.SetValue(Unc(kServer1, kUnmangledShare));
  const std::string in = local + "/In";
  AddEntry(profile, "\\" + name, in, 1, "*.*", 1);
  ASSERT_EQ(server.Run(&profile), 1) << ::testing::PrintToString(LogEvents(server, true));
  const std::string out = in + "/S1/" + name;
  EXPECT_EQ(ReadFileBytes(out + "/top.txt"), "/top.txt");
  EXPECT_EQ(ReadFileBytes(out + "/b/ok.txt"), "/b/ok.txt");
  EXPECT_FALSE(std::filesystem::exists(out + "/a/ok.txt"));
  EXPECT_EQ(server.GetCopiedCount(), 2);
  EXPECT_EQ(server.GetFailedCount(), 1);
  const std::string refused = Unc(kServer1, kUnmangledShare) + "\\" + name + "\\a\\";
  EXPECT_THAT(LogEvents(server, true), Contains("DIR " + refused + " " + jobtest::LoggedError(ERROR_INVALID_NAME)));
  EXPECT_TRUE(view.Has("failed 1"));
}

// Two source folders whose names differ only in case are one folder on the share: every file
// of the second is a failed copy, and the first keeps its files. A receive keeps both folders,
// the local side telling them apart.
TEST_F(ServerItemSmbTest, FoldersDifferingOnlyInCaseAreNotSentIntoEachOther) {
  const std::string collision = plat::FormatMessage(plat::LoadString(50261), {"Sub"});
  LocalFile(src + "/Sub/a.txt", "upper");
  LocalFile(src + "/sub/a.txt", "lower");
  LocalFile(src + "/sub/b.txt", "b");
  LocalFile(src + "/sub/deep/c.txt", "c");
  LocalFile(src + "/z/z.txt", "z");  // a folder after the pair is sent
  AddEntry(profile, src, folder, 1, "*.*", 1);
  ASSERT_EQ(server.Run(&profile), 1) << ::testing::PrintToString(LogEvents(server, true));
  EXPECT_EQ(server.GetCopiedCount(), 2);
  EXPECT_EQ(server.GetFailedCount(), 3);
  EXPECT_TRUE(view.Has("failed 3"));
  EXPECT_EQ(ReadFileBytes(backing + "/Sub/a.txt"), "upper");
  EXPECT_EQ(ReadFileBytes(backing + "/z/z.txt"), "z");
  for (const char* absent : {"/sub", "/Sub/b.txt", "/Sub/deep"})
    EXPECT_FALSE(std::filesystem::exists(backing + absent)) << absent;
  const auto events = LogEvents(server, true);
  for (const char* failed : {"/sub/a.txt", "/sub/b.txt", "/sub/deep/c.txt"})
    EXPECT_THAT(events, Contains("COPY " + src + failed + " " + collision)) << failed;
  EXPECT_THAT(events, ::testing::Not(Contains("COPIED " + src + "/sub/a.txt ")));

  CServerItem receiver;
  OnShare(receiver);
  CConfigDest receive{CProfileContext::None()};
  jobtest::InitProfile(receive, 0);
  std::filesystem::create_directories(backing + "/sub");
  testenv::WriteFileBytes(backing + "/sub/a.txt", "lower");
  const std::string in = local + "/In";
  AddEntry(receive, folder, in, 1, "*.*", 1);
  ASSERT_EQ(receiver.Run(&receive), 1) << ::testing::PrintToString(LogEvents(receiver, true));
  EXPECT_EQ(receiver.GetFailedCount(), 0);
  const std::string out = in + "/S1/" + name;
  EXPECT_EQ(ReadFileBytes(out + "/Sub/a.txt"), "upper");
  EXPECT_EQ(ReadFileBytes(out + "/sub/a.txt"), "lower");
}

// Two runs of one profile at once (two consoles) save one server's log into one folder on a
// share: the run that ends second keeps the first one's "<server>.log" and writes
// "<server>_2.log"; a later run replaces "<server>.log" as usual.
TEST_F(ServerItemSmbTest, LogsOfTwoRunsAtOnceAreKeptApart) {
  const std::string logs = unc + "\\logs";
  ASSERT_EQ(plat::shares::AddConnection(Unc(kServer1), std::string(kPassword), std::string(kUser)), ERROR_SUCCESS);
  ASSERT_NE(CreateDirectoryTree(logs), 0);
  plat::shares::CancelConnection(Unc(kServer1));
  auto logTo = [&](CConfigDest& p) {
    p.LogPage().m_bAutoSave = 1;
    p.LogPage().m_strFolder = logs;
  };
  LocalFile(src + "/first/a.txt", "a");
  LocalFile(src + "/second/b.txt", "b");
  logTo(profile);
  AddEntry(profile, src + "/first", folder + "\\out");
  CConfigDest other{CProfileContext::None()};
  jobtest::InitProfile(other, 1);
  logTo(other);
  AddEntry(other, src + "/second", folder + "\\out");

  // The other run starts and ends while this one is copying.
  bool otherRan = false;
  view.onCall = [&](const std::string& call) {
    if (call != "status 51" || otherRan) return;
    otherRan = true;
    std::thread([&] {
      CServerItem second;
      OnShare(second);
      EXPECT_EQ(second.Run(&other), 1);
    }).join();
  };
  ASSERT_EQ(server.Run(&profile), 1);
  ASSERT_TRUE(otherRan);
  const std::string first = ReadFileBytes(backing + "/logs/S1.log");
  const std::string kept = ReadFileBytes(backing + "/logs/S1_2.log");
  EXPECT_NE(first.find("second/b.txt"), std::string::npos) << first;
  EXPECT_NE(kept.find("first/a.txt"), std::string::npos) << kept;
  EXPECT_EQ(kept.find("second/b.txt"), std::string::npos) << kept;

  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_NE(ReadFileBytes(backing + "/logs/S1.log").find("first/a.txt"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(backing + "/logs/S1_3.log"));
  EXPECT_FALSE(view.Has("log-failed"));
}

TEST_F(ServerItemSmbTest, ReceivedCatalogIsDescrambledWithItsServerTime) {
  view.context.pfnTranslate = &VrnTranslate;
  view.context.programKey = std::to_array(vrn::kKeyCheck);
  const std::string text = "[Catalog]\r\nName=\x93\xfa\x96\x7b\r\n";
  const std::string blob = jobtest::Scramble(text, 932);
  ShareFile(folder + "\\Catalog.ini", blob, kT0 + 3 * kMs);

  jobtest::InitProfile(profile, 0);
  const std::string in = local + "/In";
  AddEntry(profile, folder, in);
  ASSERT_EQ(server.Run(&profile), 1);
  const std::string received = in + "/S1/" + name + "/Catalog.ini";
  EXPECT_EQ(ReadFileBytes(received), text);
  EXPECT_EQ(LocalTime(received), kT0 + 3 * kMs);

  // Sending the blob leaves it scrambled on the server.
  LocalFile(src + "/Catalog.ini", blob);
  CServerItem sender;
  OnShare(sender);
  CConfigDest send{CProfileContext::None()};
  jobtest::InitProfile(send, 1);
  AddEntry(send, src, folder + "\\out");
  ASSERT_EQ(sender.Run(&send), 1);
  EXPECT_EQ(ReadFileBytes(backing + "/out/Catalog.ini"), blob);
}

}  // namespace
