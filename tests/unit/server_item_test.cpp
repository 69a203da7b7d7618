// The server's job on local folders: the share is a local folder and the connection is left
// out; the share tests run the same job against real Samba servers.
#include "transfer/server_item.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "console/console_app.h"
#include "platform/file_system.h"
#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config.h"
#include "tests/support/test_env.h"
#include "tests/support/transfer_job_support.h"
#include "transfer/received_catalog.h"

namespace {
namespace fs = plat::fs;
using jobtest::AddEntry;
using jobtest::LogEventNames;
using jobtest::LogEvents;
using jobtest::Recorder;
using testenv::ReadFileBytes;
using testenv::WriteFileBytes;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// Converts the millisecond offsets used below into the units of the file times: an offset of 2000
// ms becomes kT0 + 2000 * 10000, that is kT0 + 20,000,000.
constexpr std::uint64_t kMs = 10000;
// Base last-write time that every test file gets unless another is given; the comparison-line test
// expects its low and high 32-bit halves in the log's detail text.
constexpr std::uint64_t kT0 = 133000000000000000ull;

// A server whose share is a local folder: no connection is made.
class LocalServer : public CServerItem {
 public:
  // Counts calls and answers connectResult without any network, so a test can make the connection
  // fail by setting connectResult to FALSE before Run.
  BOOL Connect() override {
    ++connects;
    return connectResult;
  }
  // Always succeeds; the count lets a test check that a run disconnects once after its job.
  BOOL Disconnect() override {
    ++disconnects;
    return TRUE;
  }
  // Public so tests read and set them directly; they are never reset, so they add up over several
  // runs of the same object.
  int connects = 0, disconnects = 0;
  BOOL connectResult = TRUE;
};

// Each test gets a fresh temporary root holding src and share, a server named S1 whose share value
// is the local share folder, reporting to the recorder at row 0, and a profile set up by
// InitProfile with 1; tests that receive call InitProfile again with 0.
class ServerItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testenv::MakeTempDir("job");
    src = root + "/src";
    share = root + "/share";
    std::filesystem::create_directories(src);
    std::filesystem::create_directories(share);
    server.SetName("S1");
    // The local share folder stands where a server path would go; LocalServer never opens it as a
    // connection.
    server.SetValue(share);
    server.SetOwner(&view);
    server.SetRow(0);
    jobtest::InitProfile(profile, 1);
  }

  // Parent folders are made first, then the bytes, then the time; a zero attributes value leaves
  // the file's attributes as written. A failed ASSERT here ends only this helper, and the test
  // goes on.
  void File(const std::string& path, const std::string& bytes, std::uint64_t time = kT0, DWORD attributes = 0) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    WriteFileBytes(path, bytes);
    ASSERT_TRUE(fs::SetLastWriteTime(path, time));
    if (attributes) {
      ASSERT_TRUE(fs::SetFileAttributes(path, attributes));
    }
  }
  std::uint64_t TimeOf(const std::string& path) {
    fs::FindData d;
    EXPECT_TRUE(fs::GetFileInfo(path, d)) << path;
    return d.lastWriteTime;
  }

  std::string root, src, share;
  Recorder view;
  LocalServer server;
  CConfigDest profile{CProfileContext::None()};
};

// "hello" is 5 bytes, so the totals reach "totals 5 1" (bytes, then files). "folders" is shown
// with the source and destination while the entry runs, and with both empty at the end, which
// gives the two spaces.
TEST_F(ServerItemTest, SendOneFileReportsEveryStepInOrder) {
  File(src + "/a.txt", "hello");
  AddEntry(profile, src, "/in");
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(share + "/in/a.txt"), "hello");
  EXPECT_EQ(TimeOf(share + "/in/a.txt"), kT0);
  EXPECT_THAT(view.Calls(), ElementsAre("status 48", "disk", "status 57", "failed 0", "skipped 0", "totals 0 0",
                                        "status 51", "folders " + src + " " + share + "/in", "totals 5 1",
                                        "folders  ", "status 49"));
  // After STARTED, CONNECTED, one COPIED and TERMINATE come seven REPORT lines, each led by a
  // loaded string.
  EXPECT_THAT(LogEvents(server), ElementsAre("STARTED S1", "CONNECTED " + share, "COPIED " + src + "/a.txt",
                                             "TERMINATE S1", "REPORT " + plat::LoadString(67),
                                             "REPORT " + plat::LoadString(68), "REPORT " + plat::LoadString(71),
                                             "REPORT " + plat::LoadString(115), "REPORT " + plat::LoadString(85),
                                             "REPORT " + plat::LoadString(69), "REPORT " + plat::LoadString(72)));
  // Counting from zero, row 6 is the REPORT line of string 71 and row 9 the one of string 69; the
  // first carries the copied count, 1, and the second the bytes, 5.
  const auto rows = server.GetLogPage()->GetRows();
  EXPECT_EQ(rows[6].detail, "1");   // copied
  EXPECT_EQ(rows[9].detail, "5");   // bytes
  EXPECT_EQ(server.disconnects, 1);
  EXPECT_FALSE(server.IsRunning());
}

// Names that cannot be copied (code page 932 cannot hold them, or they hold a separator or a
// control character) are failed copies, never silently missing: a "COPY" line each, the failed
// count, and the job's end as for any failed copy.
TEST_F(ServerItemTest, NamesThatCannotBeCopiedAreFailedCopies) {
  // Five failures are expected: the four files whose names cannot be copied, and the folder whose
  // name cannot be copied, which the walk meets because subfolders are on; a.txt is the one copy.
  File(src + "/a.txt", "a");
  WriteFileBytes(src + "/caf\xc3\xa9.txt", "c");   // café
  WriteFileBytes(src + "/x\xf0\x9f\x98\x80.txt", "e");  // an emoji
  WriteFileBytes(src + "/back\\slash.txt", "b");
  WriteFileBytes(src + "/ctl\x01.txt", "t");
  std::filesystem::create_directories(src + "/dir\xc3\xa9");  // a folder, walked only with subfolders
  AddEntry(profile, src, "/in", 1, "*.txt", 1);
  // With the profile as InitProfile leaves it, the job goes on past each failed copy and still
  // returns 1, ending with status 49 as a clean run does.
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_EQ(server.GetFailedCount(), 5);
  EXPECT_EQ(view.Calls().back(), "status 49");
  const auto rows = server.GetLogPage()->GetRows();
  int copyErrors = 0;
  // Every COPY row must give a reason in its detail, and its subject must not carry the control
  // character from the name.
  for (const auto& row : rows) {
    if (row.event != "COPY") continue;
    ++copyErrors;
    EXPECT_FALSE(row.detail.empty());
    EXPECT_EQ(row.subject.find('\x01'), std::string::npos);  // shown without the control character
  }
  EXPECT_EQ(copyErrors, 5);

  // With stop on errors, the first failed name ends the job: one failure counted, Run returns 0,
  // and status 50 is shown.
  profile.SetContinueOnError(false);
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_EQ(server.GetFailedCount(), 1);
  EXPECT_TRUE(view.Has("status 50"));
}

// A log that cannot be saved is said: a server name that cannot be a file name, and a log
// folder that cannot be written.
TEST_F(ServerItemTest, ALogThatCannotBeSavedIsReported) {
  // Auto-save is on, so each run tries to write the log as <folder>/<server name>.log when it
  // ends.
  profile.LogPage().m_bAutoSave = 1;
  profile.LogPage().m_strFolder = root + "/logs";
  std::filesystem::create_directories(root + "/logs");
  // A name with a separator cannot be a file name: the failure is reported through message 50180
  // with the name, and nothing is written to the log folder.
  server.SetName("a/b");
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_TRUE(view.Has("log-failed " + plat::FormatMessage(plat::LoadString(50180), {"a/b"})));
  EXPECT_TRUE(std::filesystem::is_empty(root + "/logs"));

  server.SetName("S1");
  // A missing log folder is reported through message 50181 with the full log path; the test passes
  // the second argument empty and compares only the first 20 characters of the expected text.
  profile.LogPage().m_strFolder = root + "/no-such-folder";
  ASSERT_EQ(server.Run(&profile), 1);
  bool said = false;
  for (const auto& call : view.Calls()) said = said || call.rfind("log-failed " + plat::FormatMessage(plat::LoadString(50181), {root + "/no-such-folder/S1.log", ""}).substr(0, 20), 0) == 0;
  EXPECT_TRUE(said);

  // A third run with a writable folder and a plain name saves S1.log, so neither earlier failure
  // stops later saves.
  profile.LogPage().m_strFolder = root + "/logs";
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_NE(ReadFileBytes(root + "/logs/S1.log").find("TERMINATE"), std::string::npos);
}

// Even with no entries the run connects once and ends with the usual status 49.
TEST_F(ServerItemTest, NoEntriesConnectsAndFinishes) {
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(view.Calls().back(), "status 49");
  EXPECT_EQ(server.connects, 1);
}

// Connect here sets no error code, so one is set beforehand for the run to report. The run stops
// before the entry: the row shows the situation text of string 91 with the share and ends with
// status 56, the log has CONNECT instead of CONNECTED and only five REPORT lines, and no
// destination folder is made.
TEST_F(ServerItemTest, FailedConnectionEndsTheJobBeforeAnyEntry) {
  server.connectResult = FALSE;
  plat::SetLastError(ERROR_LOGON_FAILURE);
  AddEntry(profile, src, "/in");
  File(src + "/a.txt", "x");
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_THAT(view.Calls(), ElementsAre("status 48", "detail", "situation " + plat::FormatMessage(plat::LoadString(91), {share}),
                                        "status 56"));
  EXPECT_THAT(LogEventNames(server), ElementsAre("STARTED", "CONNECT", "TERMINATE", "REPORT", "REPORT", "REPORT",
                                                 "REPORT", "REPORT"));
  EXPECT_FALSE(std::filesystem::exists(share + "/in"));
}

// The sheet reads what the last run read of the share: a run that connects publishes both
// queries' results (a failed query clears its part); a run that cannot connect leaves them, but
// its log reports only what it read itself.
TEST_F(ServerItemTest, EachRunPublishesWhatItReadOfTheShare) {
  // shareThere says whether the share folder exists for the step, connects is what Connect
  // answers, published whether the snapshot holds both pages after the run, reported whether this
  // run's log carries the free-space line.
  struct Step {
    const char* what;
    bool shareThere;
    BOOL connects;
    bool published;
    bool reported;
  };
  const Step steps[] = {
      {"first run", true, TRUE, true, true},
      {"connection refused: kept", true, FALSE, true, false},
      {"share gone: cleared", false, TRUE, false, false},
      {"share back", true, TRUE, true, true},
  };
  // The share is hidden by renaming it to this path and brought back by renaming it again, so its
  // files survive between steps.
  const std::string away = share + ".away";
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Renaming only when the share's presence differs from what the step wants keeps a rename from
    // running onto a missing source.
    if (s.shareThere != std::filesystem::exists(share))
      std::filesystem::rename(s.shareThere ? away : share, s.shareThere ? share : away);
    server.connectResult = s.connects;
    // The log is cleared so the events read below come only from this run; the snapshot is not
    // cleared, which is what the second step relies on.
    server.GetLogPage()->Clear();
    // The result is not checked, since the steps differ in it; only the snapshot and the log
    // matter here.
    server.Run(&profile);

    const CShareInfoSnapshot& info = server.GetShareInfo();
    auto volume = info.MakeVolumePage();
    auto disk = info.MakeDiskPage();
    ASSERT_EQ(volume != nullptr, s.published);
    ASSERT_EQ(disk != nullptr, s.published);
    // The lines are compared together with the figures after their labels, which is why the free
    // and total labels end in a space.
    const auto events = LogEvents(server, true);
    const std::string freeLine = "REPORT " + plat::LoadString(67) + " ";
    const std::string totalLine = "REPORT " + plat::LoadString(68) + " ";
    if (!s.reported) EXPECT_THAT(events, ::testing::Not(::testing::Contains(::testing::StartsWith(freeLine))));
    // With nothing published there are no pages to read, and the reported check above has already
    // been made.
    if (!s.published) continue;
    EXPECT_EQ(volume->GetData().m_strPath, share);
    EXPECT_EQ(disk->GetData().m_strFolder, share);
    EXPECT_FALSE(disk->GetFree().empty());
    // The report reads the figures the run read.
    if (s.reported) EXPECT_THAT(events, IsSupersetOf({freeLine + disk->GetFree(), totalLine + disk->GetTotal()}));
  }
}

// One row of the copy table: the entry's flags, how the destination is prepared before the run,
// and what the run must give back.
struct CopyCase {
  const char* what;
  int flags;
  bool destinationExists;
  std::int64_t destinationOffsetMs;  // destination time minus source time
  std::string destinationBytes;
  DWORD destinationAttributes;
  // Passed to SetContinueOnError; false makes a failed copy end the job with result 0.
  bool continueOnError;
  // Expected.
  BOOL result;
  bool copied;
  int skipped, failed;
  std::vector<std::string> events;  // between CONNECTED and TERMINATE
};

// From the expectations: 0x001 copies always, 0x002 only onto an existing destination, 0x004 only
// when it is missing; 0x100 also skips when the destination is newer, 0x200 also skips when the
// times differ by at most 2000 ms, and 0x400 clears a read-only destination first, logged as
// CHANGED. Cases that compare times log three lines: the source and destination size-and-time
// lines and the outcome, all under the outcome's event name.
TEST_F(ServerItemTest, CopyConditionsAndOptions) {
  const DWORD ro = fs::FILE_ATTRIBUTE_READONLY;
  const std::vector<CopyCase> cases = {
      {"always, missing", 0x001, false, 0, "", 0, true, 1, true, 0, 0, {"COPIED"}},
      {"always, existing", 0x001, true, 0, "old", 0, true, 1, true, 0, 0, {"COPIED"}},
      {"if exists, missing", 0x002, false, 0, "", 0, true, 1, false, 1, 0, {"SKIPPED"}},
      {"if exists, existing", 0x002, true, 0, "old", 0, true, 1, true, 0, 0, {"COPIED"}},
      {"if missing, existing", 0x004, true, 0, "old", 0, true, 1, false, 1, 0, {"SKIPPED"}},
      {"if missing, missing", 0x004, false, 0, "", 0, true, 1, true, 0, 0, {"COPIED"}},
      {"destination newer", 0x101, true, 1, "old", 0, true, 1, false, 1, 0, {"SKIPPED", "SKIPPED", "SKIPPED"}},
      {"destination older", 0x101, true, -1, "old", 0, true, 1, true, 0, 0, {"COPIED", "COPIED", "COPIED"}},
      {"equal times", 0x101, true, 0, "old", 0, true, 1, true, 0, 0, {"COPIED", "COPIED", "COPIED"}},
      {"same within 2000 ms", 0x201, true, 2000, "NEW", 0, true, 1, false, 1, 0, {"SKIPPED", "SKIPPED", "SKIPPED"}},
      {"2001 ms apart", 0x201, true, 2001, "NEW", 0, true, 1, true, 0, 0, {"COPIED", "COPIED", "COPIED"}},
      {"read-only, continue", 0x001, true, 0, "old", ro, true, 1, false, 0, 1, {"COPY"}},
      {"read-only, stop", 0x001, true, 0, "old", ro, false, 0, false, 0, 1, {"COPY"}},
      {"read-only with 0x400", 0x401, true, 0, "old", ro, false, 1, true, 0, 0, {"CHANGED", "COPIED"}},
  };
  // A fresh server, recorder and profile per case keep counts, calls and settings from carrying
  // over; only src and share are shared.
  for (const CopyCase& c : cases) {
    SCOPED_TRACE(c.what);
    LocalServer item;
    Recorder rec;
    item.SetName("S1");
    item.SetValue(share);
    item.SetOwner(&rec);
    item.SetRow(0);
    CConfigDest p{CProfileContext::None()};
    jobtest::InitProfile(p, 1);
    p.SetContinueOnError(c.continueOnError);
    // The case's index in the vector names its own destination folder, such as /case3, so no case
    // finds another's file; this works because c refers into cases.
    const std::string out = std::string("/case") + std::to_string(&c - cases.data());
    AddEntry(p, src, out, c.flags, "*.txt");
    // The source is rewritten each case with the same bytes and time, so only the destination
    // differs between cases.
    File(src + "/f.txt", "NEW", kT0);
    const std::string dst = share + out + "/f.txt";
    // The offset is applied to the destination: 1 ms newer, 1 ms older, or 2000 and 2001 ms newer
    // in the tolerance cases.
    if (c.destinationExists)
      File(dst, c.destinationBytes, kT0 + c.destinationOffsetMs * kMs, c.destinationAttributes);

    EXPECT_EQ(item.Run(&p), c.result);
    // When no copy happens the destination must keep its old bytes; in the tolerance cases those
    // bytes are "NEW" too, so the counts tell the cases apart.
    EXPECT_EQ(ReadFileBytes(dst), c.copied ? "NEW" : c.destinationBytes);
    EXPECT_EQ(item.GetCopiedCount(), c.copied ? 1 : 0);
    EXPECT_EQ(item.GetSkippedCount(), c.skipped);
    EXPECT_EQ(item.GetFailedCount(), c.failed);
    auto names = LogEventNames(item);
    // Drops STARTED and CONNECTED at the front and TERMINATE with the seven REPORT lines at the
    // end, leaving only the lines for f.txt.
    std::vector<std::string> middle(names.begin() + 2, names.end() - 8);
    EXPECT_EQ(middle, c.events);
    // Status 50 must be shown exactly when Run returns 0, and status 49 exactly when it returns
    // nonzero.
    EXPECT_EQ(rec.Has("status 50"), !c.result);
    EXPECT_EQ(rec.Has("status 49"), c.result != 0);
    if (c.failed) {
      // A failed copy also shows the situation text of string 86 naming the destination path.
      EXPECT_TRUE(rec.Has("situation " + plat::FormatMessage(plat::LoadString(86), {dst})));
    }
    // Puts the destination back to normal attributes once its case is over, so no file is left
    // read-only behind it.
    fs::SetFileAttributes(dst, fs::FILE_ATTRIBUTE_NORMAL);
  }
}

// Flag 0x201 with the destination 2001 ms newer makes the run compare the two files and then copy.
TEST_F(ServerItemTest, ComparisonLinesCarrySizesAndTimes) {
  File(src + "/f.txt", "12345", kT0);
  File(share + "/in/f.txt", "12345", kT0 + 2001 * kMs);
  AddEntry(profile, src, "/in", 0x201);
  ASSERT_EQ(server.Run(&profile), 1);
  const auto rows = server.GetLogPage()->GetRows();
  // Checked first so that reading rows[2] and rows[3] below stays in range.
  ASSERT_GE(rows.size(), 4u);
  EXPECT_EQ(rows[2].subject, "f.txt");
  // The source line shows the size and the file time split into its low and high 32 bits, printed
  // as unsigned decimals.
  EXPECT_EQ(rows[2].detail, plat::StringPrintf("BASE----SIZE=[5],LowDT=[%lu],HighDT=[%lu]",
                                               static_cast<unsigned long>(kT0 & 0xFFFFFFFF),
                                               static_cast<unsigned long>(kT0 >> 32)));
  const std::uint64_t t = kT0 + 2001 * kMs;
  // The destination line has the same form, with the destination's time kT0 + 2001 ms.
  EXPECT_EQ(rows[3].detail, plat::StringPrintf("TARGET--SIZE=[5],LowDT=[%lu],HighDT=[%lu]",
                                               static_cast<unsigned long>(t & 0xFFFFFFFF),
                                               static_cast<unsigned long>(t >> 32)));
}

TEST_F(ServerItemTest, PatternsAndSubfolders) {
  File(src + "/a.dat", "a");
  File(src + "/sub/b.txt", "b");
  File(src + "/.hidden/c.txt", "c");
  AddEntry(profile, src, "/txt", 1, "*.txt", 0);     // nothing matches: no folder made
  AddEntry(profile, src, "/all", 1, "*.*", 0);       // "." matches: the folder is made
  AddEntry(profile, src, "/tree", 1, "*.txt", 1);    // subfolders, but not ".hidden"
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_FALSE(std::filesystem::exists(share + "/txt"));
  EXPECT_EQ(ReadFileBytes(share + "/all/a.dat"), "a");
  // /all has subfolders off, so sub is not walked even though it holds a file.
  EXPECT_FALSE(std::filesystem::exists(share + "/all/sub"));
  EXPECT_EQ(ReadFileBytes(share + "/tree/sub/b.txt"), "b");
  // Hidden folders, those whose name starts with a dot, are left out of the walk.
  EXPECT_FALSE(std::filesystem::exists(share + "/tree/.hidden"));
}

// Without subfolders a missing source is no error and the run returns 1; with subfolders the same
// entry fails the run and logs DIR with the folder path and a trailing slash.
TEST_F(ServerItemTest, MissingSourceFolder) {
  AddEntry(profile, root + "/missing", "/x", 1, "*.*", 0);
  EXPECT_EQ(server.Run(&profile), 1);

  // This server gets no owner or row, so the run also works without a view.
  LocalServer other;
  other.SetName("S1");
  other.SetValue(share);
  CConfigDest p{CProfileContext::None()};
  jobtest::InitProfile(p, 1);
  AddEntry(p, root + "/missing", "/x", 1, "*.*", 1);
  EXPECT_EQ(other.Run(&p), 0);
  EXPECT_THAT(LogEvents(other), ::testing::Contains("DIR " + root + "/missing/"));
}

// A file stands where a destination folder must be made. The MKDIR failure ends the run with 0 and
// status 50, and with the profile as InitProfile left it the later entry is not tried, so /never
// is not made.
TEST_F(ServerItemTest, DestinationFolderThatCannotBeMade) {
  File(src + "/a.txt", "a");
  File(share + "/blocked", "a file where the folder should be");
  AddEntry(profile, src, "/blocked/in");
  AddEntry(profile, src, "/never");
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_THAT(LogEvents(server), ::testing::Contains("MKDIR " + share + "/blocked/in"));
  EXPECT_TRUE(view.Has("status 50"));
  EXPECT_FALSE(std::filesystem::exists(share + "/never"));
}

// "totals 1 1" is shown once the first one-byte file is copied; the stop requested then lets that
// copy finish, copies nothing more, and leaves /two unmade. The row ends with status 58 and then
// the empty folders, and the request is cleared, so IsCancelled is 0 afterwards.
TEST_F(ServerItemTest, StopDuringAWalkFinishesTheFileAndTriesNoLaterEntry) {
  File(src + "/a.txt", "a");
  File(src + "/b.txt", "b");
  AddEntry(profile, src, "/one");
  AddEntry(profile, src, "/two");
  view.onCall = [&](const std::string& call) {
    if (call == "totals 1 1") server.SetCancel(1);
  };
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(share + "/two"));
  const auto calls = view.Calls();
  EXPECT_EQ(calls.back(), "folders  ");
  EXPECT_EQ(calls[calls.size() - 2], "status 58");
  EXPECT_THAT(LogEventNames(server), ::testing::Contains("CANCELLED"));
  EXPECT_EQ(server.IsCancelled(), 0);

  // The next run is not ended by the old request.
  view.onCall = nullptr;
  // The same entries run again: /one is copied anew and /two now gets b.txt.
  EXPECT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(share + "/two/b.txt"), "b");
}

// With one file, "totals 1 1" comes as the first entry ends, so the stop is seen before /two
// starts and status 49 is never shown.
TEST_F(ServerItemTest, StopBetweenEntries) {
  File(src + "/a.txt", "a");
  AddEntry(profile, src, "/one");
  AddEntry(profile, src, "/two");
  view.onCall = [&](const std::string& call) {
    if (call == "totals 1 1") server.SetCancel(1);
  };
  EXPECT_EQ(server.Run(&profile), 0);
  EXPECT_THAT(view.Calls(), IsSupersetOf({"status 58", "folders  "}));
  EXPECT_FALSE(std::filesystem::exists(share + "/two"));
  EXPECT_FALSE(view.Has("status 49"));

  // A request that came after the last check is cleared at the end of the job.
  view.onCall = [&](const std::string& call) {
    // Status 49 is shown after the last stop check, so this request cannot end the run; it must
    // still be cleared when the job ends.
    if (call == "status 49") server.SetCancel(1);
  };
  EXPECT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(server.IsCancelled(), 0);
}

// Receiving: the entry's source is a folder on the share and its destination a local folder, and
// files land under <destination>/<server name>/<source folder>, keeping subfolders.
TEST_F(ServerItemTest, ReceiveLandsBelowTargetServerAndFolder) {
  jobtest::InitProfile(profile, 0);
  File(share + "/Data/a.txt", "a");
  File(share + "/Data/sub/b.txt", "b");
  const std::string in = root + "/In";
  AddEntry(profile, "/Data", in, 1, "*.*", 1);
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/a.txt"), "a");
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/sub/b.txt"), "b");
}

TEST_F(ServerItemTest, ReceivedFilesNeverLeaveTheTarget) {
  jobtest::InitProfile(profile, 0);
  File(share + "/Data/a.txt", "a");
  const std::string in = root + "/In";
  struct Case {
    std::string name, source;
  };
  // Each case would land outside In: the name ".." gives In/../Data, which is root/Data; "a/b"
  // adds an extra folder level; and "/../../Data" under S1 gives In/S1/../../Data, root/Data
  // again. Every run fails with MKDIR on In, status 50, and no copy.
  for (const Case& c : {Case{"..", "/Data"}, Case{"a/b", "/Data"}, Case{"S1", "/../../Data"}}) {
    SCOPED_TRACE(c.name + " " + c.source);
    LocalServer item;
    Recorder rec;
    item.SetName(c.name);
    item.SetValue(share);
    item.SetOwner(&rec);
    item.SetRow(0);
    CConfigDest p{CProfileContext::None()};
    jobtest::InitProfile(p, 0);
    AddEntry(p, c.source, in);
    EXPECT_EQ(item.Run(&p), 0);
    EXPECT_THAT(LogEvents(item), ::testing::Contains("MKDIR " + in));
    EXPECT_TRUE(rec.Has("status 50"));
    EXPECT_EQ(item.GetCopiedCount(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(root + "/Data"));
}

class ServerItemCatalogTest : public ServerItemTest {
 protected:
  void SetUp() override {
    ServerItemTest::SetUp();
    // The catalog tests need the recorder's context to carry the translate function and the key,
    // copied from vrn::kKeyCheck into an array.
    view.context.pfnTranslate = &VrnTranslate;
    view.context.programKey = std::to_array(vrn::kKeyCheck);
  }
};

// The catalog name matches in any letter case: catalog.INI is descrambled and keeps the server
// file's time, set to kT0 + 7 to differ from the other files'. Other.ini is not a catalog and
// stays scrambled, and the UTF-8 catalog in sub comes out in its code page 932 form.
TEST_F(ServerItemCatalogTest, ReceivedCatalogIsDescrambledAndKeepsItsServerTime) {
  jobtest::InitProfile(profile, 0);
  const std::string text = "[Catalog]\r\nName=\x93\xfa\x96\x7b\r\n";  // 日本 in code page 932
  File(share + "/Data/catalog.INI", jobtest::Scramble(text, 932), kT0 + 7);
  File(share + "/Data/Other.ini", jobtest::Scramble(text, 932), kT0);
  File(share + "/Data/sub/Catalog.ini", jobtest::Scramble("[A]\r\nB=\xe6\x97\xa5\r\n", 65001), kT0);  // UTF-8 日
  const std::string in = root + "/In";
  AddEntry(profile, "/Data", in, 1, "*.*", 1);
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/catalog.INI"), text);
  EXPECT_EQ(TimeOf(in + "/S1/Data/catalog.INI"), kT0 + 7);
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/Other.ini"), jobtest::Scramble(text, 932));
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/sub/Catalog.ini"), "[A]\r\nB=\x93\xfa\r\n");
}

// Descrambling happens only on receive; a catalog being sent reaches the share byte for byte.
TEST_F(ServerItemCatalogTest, SendingNeverDescrambles) {
  const std::string blob = jobtest::Scramble("[A]\r\n", 932);
  File(src + "/Catalog.ini", blob);
  AddEntry(profile, src, "/out");
  ASSERT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(share + "/out/Catalog.ini"), blob);
}

// TMPDIR points to a missing folder, so no temporary file can be made; the catalog stays as
// received, still counts as copied, and a DESCRAMBLE line names it.
TEST_F(ServerItemCatalogTest, NoTemporaryFileLeavesTheCatalogAsReceivedAndSaysWhy) {
  jobtest::InitProfile(profile, 0);
  const std::string blob = jobtest::Scramble("[A]\r\n", 932);
  File(share + "/Data/Catalog.ini", blob);
  const std::string in = root + "/In";
  AddEntry(profile, "/Data", in);
  const char* old = std::getenv("TMPDIR");
  // getenv's pointer may be overwritten by the setenv below, so its value is copied first; TMPDIR
  // is restored right after Run, before any check.
  const std::string saved = old ? old : "";
  setenv("TMPDIR", (root + "/no-such-folder").c_str(), 1);
  const BOOL result = server.Run(&profile);
  if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/Catalog.ini"), blob);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  EXPECT_THAT(LogEvents(server), ::testing::Contains("DESCRAMBLE " + in + "/S1/Data/Catalog.ini"));
}

// A code page the system lacks leaves the catalog as received and counted as copied, with a
// DESCRAMBLE row whose detail gives the reason.
TEST_F(ServerItemCatalogTest, ACatalogInACodePageTheSystemLacksStaysAsReceivedAndSaysWhy) {
  jobtest::InitProfile(profile, 0);
  const std::string blob = jobtest::Scramble("[A]\r\nB=\x80\r\n", 54936999);  // no such code page
  File(share + "/Data/Catalog.ini", blob);
  const std::string in = root + "/In";
  AddEntry(profile, "/Data", in);
  EXPECT_EQ(server.Run(&profile), 1);
  EXPECT_EQ(ReadFileBytes(in + "/S1/Data/Catalog.ini"), blob);
  EXPECT_EQ(server.GetCopiedCount(), 1);
  const auto rows = server.GetLogPage()->GetRows();
  bool said = false;
  for (const auto& row : rows) said = said || (row.event == "DESCRAMBLE" && !row.detail.empty());
  EXPECT_TRUE(said);
}

// truncate grows the file to one byte past kMaxCatalogBytes; a file over that limit is not read,
// so it counts as not scrambled and is left alone.
TEST_F(ServerItemCatalogTest, OversizedCatalogIsNotRead) {
  const std::string path = root + "/big/Catalog.ini";
  File(path, jobtest::Scramble("[A]\r\n", 932));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(received_catalog::kMaxCatalogBytes + 1)), 0);
  const received_catalog::Translator t{&VrnTranslate, vrn::kKeyCheck};
  EXPECT_FALSE(received_catalog::IsScrambledFile(t, path));
  EXPECT_EQ(received_catalog::DescrambleReceived(t, path), received_catalog::Outcome::kNotScrambled);
}

// A catalog name must be the last path component, with either separator and in any letter case.
// Conversion gives an empty optional when a character has no code page 932 form or the code page
// is unknown, but empty input converts to an empty string even from an unknown code page.
TEST(ReceivedCatalogTest, NamesAndCodePages) {
  for (const char* yes : {"Catalog.ini", "/a/CATALOG.ini", "\\\\s\\x\\catalog.INI", "a\\b/Catalog.ini"})
    EXPECT_TRUE(received_catalog::IsCatalogName(yes)) << yes;
  for (const char* no : {"Catalog.ini.bak", "/a/xCatalog.ini", "/Catalog.ini/x"})
    EXPECT_FALSE(received_catalog::IsCatalogName(no)) << no;
  EXPECT_EQ(received_catalog::ToCodePage932("\xe6\x97\xa5", 65001), std::optional<std::string>("\x93\xfa"));
  EXPECT_EQ(received_catalog::ToCodePage932("caf\xe9", 1252), std::optional<std::string>());  // é has no CP932 form
  EXPECT_EQ(received_catalog::ToCodePage932("abc", 1252), std::optional<std::string>("abc"));
  EXPECT_EQ(received_catalog::ToCodePage932("abc", 0x12345678), std::nullopt);
  EXPECT_EQ(received_catalog::ToCodePage932("", 0x12345678), std::optional<std::string>(""));
}

// ---- Dialog 1019 ----

class RecordingUi : public IProfileUi {
 public:
  // Every message is recorded as "caption|text", and every one must carry the error icon.
  void ShowMessage(IDialogControls*, const std::string& text, const std::string& caption, Icon icon) override {
    messages.push_back(caption + "|" + text);
    EXPECT_EQ(icon, Icon::Error);
  }
  // Every question is answered no, and every browse or delete is refused.
  bool AskYesNo(IDialogControls*, const std::string&, const std::string&, Icon, bool) override { return false; }
  bool BrowseFile(IDialogControls*, const CFileDialogRequest&, std::string&) override { return false; }
  int ConfirmDelete(IDialogControls*, const std::vector<std::string>&) override { return IDCANCEL; }
  std::vector<std::string> messages;
};

// A server-list page stand-in that owns its entries.
class ServerPage : public CConfig {
 public:
  // Reading and writing succeed without touching any file, and each new entry is a server item on
  // this page.
  explicit ServerPage(const CProfileContext& context) : CConfig(context, 1020) {}
  BOOL WriteProfile(const std::string&) override { return TRUE; }
  CItemDlg* CreateItem() override { return new CServerItem(this); }
  BOOL ReadProfile() override { return TRUE; }
};

// Each case fails exactly one check while its later fields would fail others, so the message shows
// which check runs first: empty name, a duplicate name in another letter case, empty share,
// passwords that differ only in case, then a tab or a leading "#" in the name and a line break in
// the share. Each failure shows one message with caption 11, moves focus to the field, and stores
// nothing.
TEST(ServerItemDialogTest, ValidateAndStoreChecksInOrder) {
  RecordingUi ui;
  ServerPage page{CProfileContext{&ui}};
  // Srv2 is a second item on the page, so "SRV2" counts as a duplicate.
  auto* other = new CServerItem(&page);
  other->SetName("Srv2");
  page.AddItem(other);
  auto* item = new CServerItem(&page);
  page.AddItem(item);
  const std::string caption = plat::LoadString(11);
  struct Case {
    std::string name, share, password, confirm;
    UINT stringId;
    int field;
  };
  const std::vector<Case> cases = {
      {"", "", "a", "b", 12, IDC_ITEM_NAME},
      {"SRV2", "", "a", "b", 38, IDC_ITEM_NAME},
      {"Srv1", "", "a", "b", 13, IDC_ITEM_VALUE},
      {"Srv1", "\\\\h\\s", "Pw", "pw", 10, IDC_SERVER_PASSWORD},
      // Characters that would break the server list's lines, and a name the reader would skip.
      {"Srv\t1", "\\\\h\\s", "pw", "pw", 50001, IDC_ITEM_NAME},
      {"#Srv1", "\\\\h\\s", "pw", "pw", 50130, IDC_ITEM_NAME},
      {"Srv1", "\\\\h\\s\r\n", "pw", "pw", 50001, IDC_ITEM_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stringId);
    ui.messages.clear();
    EXPECT_EQ(item->ValidateAndStore(c.name, c.share, "acct", c.password, c.confirm), FALSE);
    const std::string text = c.stringId == 38 ? plat::FormatMessage(plat::LoadString(38), {c.name})
                                              : plat::LoadString(c.stringId);
    EXPECT_THAT(ui.messages, ElementsAre(caption + "|" + text));
    EXPECT_EQ(item->Fields().GetFocusId(), c.field);
    EXPECT_EQ(item->GetName(), "");
  }
  // A line break in the account fails the same way and moves focus to the account field.
  EXPECT_EQ(item->ValidateAndStore("Srv1", "\\\\h\\s", "ac\nct", "pw", "pw"), FALSE);
  EXPECT_EQ(item->Fields().GetFocusId(), IDC_SERVER_ACCOUNT);
  ui.messages.clear();
  // With every check passed, all five values are stored and no message is shown.
  EXPECT_EQ(item->ValidateAndStore("Srv1", "\\\\h\\s", "acct", "pw", "pw"), TRUE);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(item->GetName(), "Srv1");
  EXPECT_EQ(item->GetShare(), "\\\\h\\s");
  EXPECT_EQ(item->GetAccount(), "acct");
  EXPECT_EQ(item->GetPassword(), "pw");
  EXPECT_EQ(item->GetPasswordConfirm(), "pw");
  // Its own name is no duplicate.
  EXPECT_EQ(item->ValidateAndStore("srv1", "\\\\h\\s", "", "", ""), TRUE);
}

// The last error is cleared first, so the decryption error seen afterwards comes from Connect,
// which refuses to connect rather than use an empty password.
TEST(ServerItemConnectTest, AnUnusableStoredPasswordIsNeverReplacedByAnEmptyOne) {
  CServerItem item(nullptr);
  item.SetValue("\\\\127.0.0.9\\share");
  item.SetPasswordUnusable(true);
  plat::SetLastError(0);
  EXPECT_EQ(item.Connect(), FALSE);
  EXPECT_EQ(plat::GetLastError(), ERROR_DECRYPTION_FAILED);
  EXPECT_FALSE(item.IsConnected());
  // A password typed again makes the server usable.
  item.SetPassword("new");
  // Setting a new password clears the unusable mark.
  EXPECT_FALSE(item.IsPasswordUnusable());
}

// UpdateData(FALSE) loads the fields from the item, filling the confirmation field with the stored
// password; while the owner reports a run, the listed fields are disabled.
TEST(ServerItemDialogTest, FieldsAreLoadedAndLockedDuringARun) {
  CServerItem item;
  item.SetName("S");
  item.SetValue("\\\\h\\s");
  item.SetAccount("u");
  item.SetPassword("p");
  Recorder view;
  item.SetOwner(&view);
  ASSERT_TRUE(item.UpdateData(FALSE));
  EXPECT_EQ(item.Fields().GetText(IDC_ITEM_VALUE), "\\\\h\\s");
  EXPECT_EQ(item.Fields().GetText(IDC_SERVER_PASSWORD_CONFIRM), "p");
  EXPECT_TRUE(item.Fields().IsEnabled(IDC_ITEM_NAME));
  view.running = true;
  ASSERT_TRUE(item.UpdateData(FALSE));
  for (int id : {1063, 1064, 1066, 1067, 1068}) EXPECT_FALSE(item.Fields().IsEnabled(id)) << id;
  // Read back from the fields through the checks.
  view.running = false;
  item.Fields().SetText(IDC_SERVER_PASSWORD, "x");
  RecordingUi ui;
  // With a UI in the context, a failed check can show its error message.
  item.SetContext(CProfileContext{&ui});
  // The password "x" against the confirmation "p" fails the checks; once both are "x", the read
  // succeeds and stores the new password.
  EXPECT_FALSE(item.UpdateData(TRUE));
  item.Fields().SetText(IDC_SERVER_PASSWORD_CONFIRM, "x");
  EXPECT_TRUE(item.UpdateData(TRUE));
  EXPECT_EQ(item.GetPassword(), "x");
}

}  // namespace
