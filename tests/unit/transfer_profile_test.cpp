// Reading and writing the sections of a transfer profile.
#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "platform/settings_paths.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/test_env.h"

namespace tp = transfer_profile;

namespace {
// "ポスト表": the trail byte of ポ is '|', that of 表 is '\'.
const std::string kJp = "\x83\x7C\x83\x58\x83\x67\x95\x5C";

// Each call writes into a fresh temporary folder. The EXPECT makes a load failure show up instead
// of reading as an empty profile.
plat::IniFile Load(const std::string& bytes) {
  std::string path = testenv::MakeTempDir("tp") + "/p.ini";
  testenv::WriteFileBytes(path, bytes);
  plat::IniFile ini;
  EXPECT_TRUE(ini.Load(path));
  return ini;
}

// ReadEntries reports entries through the callback in key order; this collects them.
std::vector<tp::EntryFields> Entries(const plat::IniFile& ini) {
  std::vector<tp::EntryFields> out;
  tp::ReadEntries(ini, [&](const tp::EntryFields& e) { out.push_back(e); });
  return out;
}
}  // namespace

// Fields are source, target, pattern, subdirectories and flags. Empty tokens between bars are
// skipped, so an empty source shifts everything left and leaves four fields, which is refused.
// Fields past the fifth are ignored, and numbers go through ParseDecimal, so "0x100" stops at the
// "x" and gives 0.
TEST(TransferProfileEntry, ParsesFieldsOrRefusesShortValues) {
  struct Case {
    std::string value;
    std::optional<tp::EntryFields> expected;
  };
  const Case cases[] = {
      {"C:\\Data|\\Inbox|*.*|1|257|", tp::EntryFields{"C:\\Data", "\\Inbox", "*.*", 1, 257}},
      {"/d|\\x|*.vrn|0|4", tp::EntryFields{"/d", "\\x", "*.vrn", 0, 4}},            // no trailing bar
      {"/d||\\x|*.vrn|0|4|", tp::EntryFields{"/d", "\\x", "*.vrn", 0, 4}},         // empty token skipped
      {"/d|\\x|*.vrn|0|4|extra|", tp::EntryFields{"/d", "\\x", "*.vrn", 0, 4}},    // extra field ignored
      {"/d|\\x|*.*|yes|0x100|", tp::EntryFields{"/d", "\\x", "*.*", 0, 0}},        // non-numbers read as 0
      {"/" + kJp + "|\\" + kJp + "|*.*|1|1|", tp::EntryFields{"/" + kJp, "\\" + kJp, "*.*", 1, 1}},
      {"|\\Inbox|*.*|1|257|", std::nullopt},  // empty source: four fields
      {"/d|\\x|*.*|1", std::nullopt},
      {"||||||", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(tp::ParseEntry(c.value), c.expected) << c.value;
}

// Every field is followed by a bar and the whole value is quoted; keys are "File" plus the number.
TEST(TransferProfileEntry, FormatsQuotedValueWithTrailingBar) {
  EXPECT_EQ(tp::FormatEntry({"C:\\Data", "\\Inbox", "*.*", 1, 257}), "\"C:\\Data|\\Inbox|*.*|1|257|\"");
  EXPECT_EQ(tp::EntryKey(12), "File12");
}

// Leading spaces and one sign are accepted, and digits stop at the first other character. No
// digits gives 0 and an out-of-range value clamps, so "  12x" is 12 and "99999999999" is INT_MAX.
TEST(TransferProfileEntry, ParseDecimalFollowsTheCLibrary) {
  const std::pair<const char*, int> cases[] = {
      {"257", 257}, {"  12x", 12}, {"-3", -3}, {"+4", 4}, {"", 0}, {"abc", 0}, {"99999999999", INT_MAX}};
  for (auto [text, value] : cases) EXPECT_EQ(tp::ParseDecimal(text), value) << text;
}

// The section, the key and the word "Receive" match ignoring case. Any other word, a longer one
// such as "Receiving", or a missing key means send.
TEST(TransferProfileRead, DirectionIsReceiveOnlyForThatWord) {
  const std::pair<const char*, int> cases[] = {{"[Transfer]\r\nDirection=Receive\r\n", tp::kReceive},
                                               {"[transfer]\r\ndirection=receive\r\n", tp::kReceive},
                                               {"[Transfer]\r\nDirection=Receiving\r\n", tp::kSend},
                                               {"[Transfer]\r\nDirection=Transmit\r\n", tp::kSend},
                                               {"", tp::kSend}};
  for (auto [file, dir] : cases) EXPECT_EQ(tp::ReadDirection(Load(file)), dir) << file;
}

// Keys are read as File1, File2 and so on until one is missing. A damaged File2 is skipped and
// File3 is still read, but the missing File4 ends reading, so File5 is never seen. A line without
// "=" holds no key.
TEST(TransferProfileRead, EntriesStopAtFirstGapAndSkipDamagedValues) {
  plat::IniFile ini = Load(
      "[TransFiles]\r\n"
      "File1=\"/a|\\A|*.*|1|1|\"\r\n"
      "File2=\"|\\B|*.*|1|1|\"\r\n"  // damaged: ignored, reading goes on
      "garbage line without equals\r\n"
      "File3=\"/c|\\C|x.txt|0|0|\"\r\n"
      "File5=\"/e|\\E|*.*|0|2|\"\r\n");  // after the gap: never read
  std::vector<tp::EntryFields> e = Entries(ini);
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].source, "/a");
  EXPECT_EQ(e[1], (tp::EntryFields{"/c", "\\C", "x.txt", 0, 0}));

  // An empty File1 ends reading just as a missing key would.
  EXPECT_TRUE(Entries(Load("[TransFiles]\r\nFile1=\r\nFile2=\"/a|\\A|*.*|1|1|\"\r\n")).empty());
  EXPECT_TRUE(Entries(Load("")).empty());
}

// Values well over 700 bytes come back whole, both in the entry and in the log folder.
TEST(TransferProfileRead, LongValuesAreReadWhole) {
  std::string folder = "/" + std::string(700, 'x') + "/" + kJp;
  plat::IniFile ini = Load("[TransFiles]\r\nFile1=\"" + folder + "|\\" + folder + "|*.*|1|1025|\"\r\n[Log]\r\nDIR=" +
                           folder + "\r\n");
  std::vector<tp::EntryFields> e = Entries(ini);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].source, folder);
  EXPECT_EQ(e[0].target, "\\" + folder);
  EXPECT_EQ(e[0].flags, 1025);
  tp::LogSettings log;
  tp::ReadLog(ini, log);
  EXPECT_EQ(log.folder, folder);
}

// The expected fields are, in order, the StopIfError switch, the thread count and AutoExit. A
// switch is 1 for any nonzero number. A thread count of 0, or one that parses to 0, becomes 1,
// while a too-large one clamps to INT_MAX instead of being refused.
TEST(TransferProfileRead, GenericSettings) {
  struct Case {
    const char* file;
    tp::GenericSettings expected;
  };
  const Case cases[] = {
      {"", {0, 1, 0}},
      {"[Generic]\r\nThread=0\r\n", {0, 1, 0}},
      {"[Generic]\r\nThread=abc\r\n", {0, 1, 0}},
      {"[Generic]\r\nThread=12\r\nStopIfError=1\r\nAutoExit=1\r\n", {1, 12, 1}},
      {"[Generic]\r\nThread=3\r\nStopIfError=2\r\nAutoExit=0\r\n", {1, 3, 0}},
      // Decimal only: a hexadecimal prefix ends the number at its "0".
      {"[Generic]\r\nThread=0x10\r\nStopIfError=0b1\r\nAutoExit=0x1\r\n", {0, 1, 0}},
      {"[Generic]\r\nThread=4294967298\r\n", {0, INT_MAX, 0}},
  };
  for (const Case& c : cases) {
    tp::GenericSettings g;
    tp::ReadGeneric(Load(c.file), g);
    EXPECT_EQ(g, c.expected) << c.file;
  }
}

// Each switch is 1 when its number is nonzero. autoSave is not a key of its own: it is set only by
// a non-empty DIR, so "DIR=" reads as off. "REPORT= 2" counts because ParseDecimal skips the
// space.
TEST(TransferProfileRead, LogSwitchesAndFolder) {
  struct Case {
    const char* file;
    tp::LogSettings expected;  // folder, error, info, notice, report, autoSave
  };
  const Case cases[] = {
      {"", {"", 0, 0, 0, 0, 0}},
      {"[Log]\r\nINFO=1\r\nNOTICE=0\r\nERROR=1\r\nREPORT=0\r\n", {"", 1, 1, 0, 0, 0}},
      {"[Log]\r\nINFO=0\r\nNOTICE=1\r\nERROR=0\r\nREPORT=1\r\nDIR=/var/log/x\r\n", {"/var/log/x", 0, 0, 1, 1, 1}},
      {"[Log]\r\nDIR=\r\n", {"", 0, 0, 0, 0, 0}},
      {"[Log]\r\nINFO=0x1\r\nNOTICE=0b1\r\nERROR=01\r\nREPORT= 2\r\n", {"", 1, 0, 0, 1, 0}},
  };
  for (const Case& c : cases) {
    tp::LogSettings l;
    tp::ReadLog(Load(c.file), l);
    EXPECT_EQ(l, c.expected) << c.file;
  }
}

// A log folder without a folder of its own is taken beside the profile, never in the working folder.
TEST(TransferProfileRead, RelativeLogFolderResolvesInTheProfilesFolder) {
  // A relative folder is joined to the profile's folder and normalised, with "." and ".." resolved
  // and a trailing separator kept. For example, "../logs" beside /srv/profiles/transfer.ini gives
  // /srv/logs. Absolute and UNC folders pass through unchanged, and an empty one stays empty.
  struct Case {
    std::string folder, profile, expected;
  };
  // The settings folder depends on the environment, so the expected value is built at run time.
  const std::string settings = plat::SettingsDir();
  const Case cases[] = {
      {"runlogs", "/srv/profiles/transfer.ini", "/srv/profiles/runlogs"},
      {"./logs/../runlogs/", "/srv/profiles/transfer.ini", "/srv/profiles/runlogs/"},
      {"../logs", "/srv/profiles/transfer.ini", "/srv/logs"},
      {kJp, "/srv/" + kJp + "/t.ini", "/srv/" + kJp + "/" + kJp},
      {"runlogs", "/t.ini", "/runlogs"},
      {"runlogs", "transfer.ini", settings + "/runlogs"},  // a bare profile name is in the settings folder
      {"/var/log/x", "/srv/profiles/transfer.ini", "/var/log/x"},
      {"\\\\server\\logs", "/srv/profiles/transfer.ini", "\\\\server\\logs"},
      {"", "/srv/profiles/transfer.ini", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tp::ResolveLogFolder(c.folder, c.profile), c.expected) << c.folder << " " << c.profile;
}

// Writing three entries over five removes File4 only. File5 stays in the file, but a reader stops
// at the gap, so three entries read back.
TEST(TransferProfileWrite, FewerEntriesDeleteTheNextKeyOnly) {
  plat::IniFile ini = Load(
      "[TransFiles]\r\nFile1=\"/1|\\1|*.*|1|1|\"\r\nFile2=\"/2|\\2|*.*|1|1|\"\r\nFile3=\"/3|\\3|*.*|1|1|\"\r\n"
      "File4=\"/4|\\4|*.*|1|1|\"\r\nFile5=\"/5|\\5|*.*|1|1|\"\r\n");
  tp::WriteEntries(ini, {{"/a", "\\a", "*.*", 0, 1}, {"/b", "\\b", "*.*", 0, 1}, {"/c", "\\c", "*.*", 0, 1}});
  EXPECT_FALSE(ini.Get("TransFiles", "File4"));
  EXPECT_TRUE(ini.Get("TransFiles", "File5"));
  EXPECT_EQ(Entries(ini).size(), 3u);
}

// With autoSave off, DIR is removed even though the folder is kept in memory. With autoSave on, an
// empty folder writes "DIR=", which reads back as off.
TEST(TransferProfileWrite, LogFolderOnlyWhenAutoSaveIsOn) {
  plat::IniFile ini = Load("[Log]\r\nDIR=/old\r\n");
  tp::WriteLog(ini, {"/kept/in/memory", 1, 0, 1, 1, 0});
  EXPECT_FALSE(ini.Get("Log", "DIR"));
  tp::WriteLog(ini, {"", 1, 0, 1, 1, 1});
  EXPECT_EQ(ini.Get("Log", "DIR"), "");
  tp::LogSettings back;
  tp::ReadLog(ini, back);
  EXPECT_FALSE(back.autoSave);
}

// A missing file is accepted as a new, empty profile; an existing path that cannot be read as a
// file is refused.
TEST(TransferProfileWrite, LoadForWriteRefusesAnUnreadableExistingPath) {
  std::string dir = testenv::MakeTempDir("tpw");
  plat::IniFile ini;
  EXPECT_TRUE(tp::LoadForWrite(ini, dir + "/missing.ini"));
  EXPECT_FALSE(tp::LoadForWrite(ini, dir));  // a folder where the file should be
}

// A line break would turn the rest of the value into new lines or sections of the file. After the
// refusal, the same IniFile still accepts a later valid write.
TEST(TransferProfileWrite, AValueWithALineBreakIsRefused) {
  plat::IniFile ini;
  EXPECT_FALSE(tp::WriteEntries(ini, {{"/a\r\n[Generic]", "\\a", "*.*", 0, 1}}));
  EXPECT_FALSE(tp::WriteLog(ini, {"/log\nINFO=1", 1, 0, 1, 1, 1}));
  EXPECT_TRUE(tp::WriteEntries(ini, {{"/a", "\\a", "*.*", 0, 1}}));
}

// ---- The transfer-profile page. ----

#include "platform/string_table.h"
#include "profiles/config_dest.h"
#include "profiles/transfer_file_item.h"
#include "tests/unit/transfer_test_ui.h"

namespace {
// Entries are made by page.CreateItem so they take the page's direction, then are handed to
// AddItem.
class TransferPageTest : public testing::Test {
 protected:
  std::string Path(const char* name) { return dir + "/" + name; }
  CTransferFileItem* Item(int i) { return static_cast<CTransferFileItem*>(page.GetItemAt(i)); }
  void Add(const char* source, const char* target, const char* pattern, int subdirs, int flags) {
    auto* item = static_cast<CTransferFileItem*>(page.CreateItem());
    item->SetName(source);
    item->SetValue(target);
    item->SetFilePattern(pattern);
    item->SetSubdirectories(subdirs);
    item->SetFlags(flags);
    page.AddItem(item);
  }

  std::string dir = testenv::MakeTempDir("dest");
  TransferTestUi ui;
  // Declared after ui, whose address the context keeps.
  CConfigDest page{CProfileContext{&ui}};
};

// Laid out exactly as WriteProfile writes it, so reading and writing it back can be compared byte
// for byte. Flags 257 is 0x101 (always plus skip-if-newer) and 1540 is 0x604 (if missing plus
// skip-if-same and overwrite-read-only).
const std::string kFull =
    "[Transfer]\r\n"
    "Direction=Receive\r\n"
    "[TransFiles]\r\n"
    "File1=\"\\" + kJp + "|/home/u/" + kJp + "|*.*|1|257|\"\r\n"
    "File2=\"\\Data|/in|catalog.*|0|1540|\"\r\n"
    "[Generic]\r\n"
    "Thread=7\r\n"
    "StopIfError=1\r\n"
    "AutoExit=0\r\n"
    "[Log]\r\n"
    "INFO=1\r\n"
    "NOTICE=0\r\n"
    "ERROR=1\r\n"
    "REPORT=1\r\n"
    "DIR=/var/log/" + kJp + "\r\n";
}  // namespace

// Direction 1 is written as Transmit and ContinueOnError true as StopIfError=0. With no entries,
// no TransFiles section is written, and with autoSave off, no DIR.
TEST_F(TransferPageTest, InitialValuesWrittenToANewFile) {
  EXPECT_EQ(page.GetProfileKind(), "DestributeProfile");
  EXPECT_EQ(page.GetDirection(), 1);
  EXPECT_EQ(page.GetThreadCount(), 5);
  EXPECT_TRUE(page.ContinueOnError());
  EXPECT_FALSE(page.GetLogInfo());
  EXPECT_TRUE(page.GetLogNotice() && page.GetLogError() && page.GetLogReport());
  EXPECT_FALSE(page.GetLogAutoSave());
  ASSERT_TRUE(page.WriteProfile(Path("new.ini")));
  EXPECT_EQ(testenv::ReadFileBytes(Path("new.ini")),
            "[Transfer]\r\nDirection=Transmit\r\n[Generic]\r\nThread=5\r\nStopIfError=0\r\nAutoExit=0\r\n"
            "[Log]\r\nINFO=0\r\nNOTICE=1\r\nERROR=1\r\nREPORT=1\r\n");
}

TEST_F(TransferPageTest, ReadsAndWritesAProfileByteForByte) {
  testenv::WriteFileBytes(Path("full.ini"), kFull);
  ASSERT_TRUE(page.OpenProfile(Path("full.ini")));
  // Direction=Receive reads as 0.
  EXPECT_EQ(page.GetDirection(), 0);
  ASSERT_EQ(page.GetItemCount(), 2);
  EXPECT_EQ(Item(0)->GetSourceDir(), "\\" + kJp);
  EXPECT_EQ(Item(0)->GetTargetDir(), "/home/u/" + kJp);
  EXPECT_TRUE(Item(0)->TakesAllFiles());
  EXPECT_EQ(Item(0)->GetFlags(), 257);
  EXPECT_EQ(Item(1)->GetFilePattern(), "catalog.*");
  EXPECT_EQ(Item(1)->GetSubdirectories(), 0);
  EXPECT_EQ(Item(1)->GetFlags(), 1540);
  EXPECT_EQ(page.GetThreadCount(), 7);
  EXPECT_FALSE(page.ContinueOnError());
  EXPECT_TRUE(page.GetLogInfo());
  EXPECT_FALSE(page.GetLogNotice());
  // On because DIR is non-empty.
  EXPECT_TRUE(page.GetLogAutoSave());
  EXPECT_EQ(page.GetLogDirectory(), "/var/log/" + kJp);

  ASSERT_TRUE(page.WriteProfile(Path("copy.ini")));
  EXPECT_EQ(testenv::ReadFileBytes(Path("copy.ini")), kFull);
  // Writing over the file it was read from gives the same bytes.
  ASSERT_TRUE(page.WriteProfile(Path("full.ini")));  // over itself
  EXPECT_EQ(testenv::ReadFileBytes(Path("full.ini")), kFull);
}

// Opening a missing file resets to the reader's defaults, not the page's initial ones. That means
// direction 1 despite the SetDirection(0) above, one thread and all log switches off. The path is
// kept for the next write.
TEST_F(TransferPageTest, MissingFileIsAnEmptyProfileThatKeepsItsPath) {
  page.SetDirection(0);
  ASSERT_TRUE(page.OpenProfile(Path("none.ini")));
  EXPECT_TRUE(page.HasProfilePath());
  EXPECT_EQ(page.GetDirection(), 1);
  EXPECT_EQ(page.GetItemCount(), 0);
  EXPECT_EQ(page.GetThreadCount(), 1);
  EXPECT_FALSE(page.GetLogInfo() || page.GetLogNotice() || page.GetLogError() || page.GetLogReport());
  EXPECT_FALSE(page.GetLogAutoSave());
}

// File1 holds too few fields and is skipped, and File2 is read. The "File3" line without "=" is no
// key, so reading stops there. "Thread=-" parses to 0 and becomes 1, and INFO under the log
// section is still read.
TEST_F(TransferPageTest, DamagedFileReadsWhatItCan) {
  testenv::WriteFileBytes(Path("bad.ini"), std::string("[TransFiles]\r\n=\r\n\x81\r\nFile1=\"/a|\\a|\"\r\n") +
                                               "File2=\"/b|\\b|*.*|0|4|\"\r\nFile3\r\n[Generic]\r\nThread=-\r\n" +
                                               std::string("\0\0\x01", 3) + "\r\n[Log]\r\nINFO=1\r\n[Broken\r\n");
  ASSERT_TRUE(page.OpenProfile(Path("bad.ini")));
  ASSERT_EQ(page.GetItemCount(), 1);
  EXPECT_EQ(Item(0)->GetSourceDir(), "/b");
  EXPECT_EQ(page.GetThreadCount(), 1);
  EXPECT_TRUE(page.GetLogInfo());
}

// An older profile's "DIR=runlogs": the run's log folder is beside the profile, wherever the process runs.
TEST_F(TransferPageTest, ARelativeLogFolderOfAnOlderProfileIsBesideTheProfile) {
  testenv::WriteFileBytes(Path("old.ini"), "[Log]\r\nERROR=1\r\nDIR=runlogs\r\n");
  ASSERT_TRUE(page.OpenProfile(Path("old.ini")));
  EXPECT_TRUE(page.GetLogAutoSave());
  EXPECT_EQ(page.GetLogDirectory(), Path("runlogs"));
  EXPECT_EQ(page.LogPage().m_strFolder, "runlogs");  // the page edits what the file holds
  ASSERT_TRUE(page.WriteProfile(Path("old.ini")));
  EXPECT_NE(testenv::ReadFileBytes(Path("old.ini")).find("\r\nDIR=runlogs\r\n"), std::string::npos);
}

// The page behaves like WriteEntries: File4 is deleted and File5 stays, so reopening stops at the
// gap with three entries.
TEST_F(TransferPageTest, FewerEntriesOverMoreLeaveTheTailUnread) {
  for (int i = 1; i <= 5; ++i) Add(("/" + std::to_string(i)).c_str(), "\\x", "*.*", 0, 1);
  ASSERT_TRUE(page.WriteProfile(Path("p.ini")));
  page.ResetProfile();
  for (int i = 1; i <= 3; ++i) Add(("/n" + std::to_string(i)).c_str(), "\\x", "*.*", 0, 1);
  ASSERT_TRUE(page.WriteProfile(Path("p.ini")));
  std::string bytes = testenv::ReadFileBytes(Path("p.ini"));
  EXPECT_EQ(bytes.find("File4="), std::string::npos);
  EXPECT_NE(bytes.find("File5=\"/5|"), std::string::npos);
  ASSERT_TRUE(page.OpenProfile(Path("p.ini")));
  EXPECT_EQ(page.GetItemCount(), 3);
}

// autoSave on with an empty folder writes "DIR=", which cannot be read back as on.
TEST_F(TransferPageTest, AutoSaveWithAnEmptyFolderReadsBackOff) {
  page.LogPage().m_bAutoSave = 1;
  page.LogPage().m_strFolder.clear();
  ASSERT_TRUE(page.WriteProfile(Path("p.ini")));
  EXPECT_NE(testenv::ReadFileBytes(Path("p.ini")).find("\r\nDIR=\r\n"), std::string::npos);
  ASSERT_TRUE(page.OpenProfile(Path("p.ini")));
  EXPECT_FALSE(page.GetLogAutoSave());
}

// The rejected value must leave the file on disk untouched. After ResetProfile, a missing folder
// or a directory in the file's place is refused too.
TEST_F(TransferPageTest, AFailedWriteLeavesTheOldFile) {
  testenv::WriteFileBytes(Path("old.ini"), kFull);
  Add("/a\r\n[Generic]\r\nThread=0", "\\x", "*.*", 0, 1);  // a value the file cannot hold
  EXPECT_FALSE(page.WriteProfile(Path("old.ini")));
  EXPECT_EQ(testenv::ReadFileBytes(Path("old.ini")), kFull);
  page.ResetProfile();
  EXPECT_FALSE(page.WriteProfile(Path("no/such/folder/p.ini")));
  EXPECT_FALSE(page.WriteProfile(dir));  // a folder in the file's place
}

// With no entries, any direction is taken. Once entries exist, a different direction is refused
// with an information box (text 103, caption 73), and the radios are set back to the current
// direction, receive here.
TEST_F(TransferPageTest, DirectionChangesOnlyWithoutEntries) {
  page.OnDirectionClicked(0);
  EXPECT_EQ(page.GetDirection(), 0);
  EXPECT_TRUE(ui.messages.empty());
  Add("\\s", "/t", "*.*", 0, 1);
  page.OnDirectionClicked(0);  // the same direction: nothing to refuse
  EXPECT_TRUE(ui.messages.empty());
  page.OnDirectionClicked(1);
  EXPECT_EQ(page.GetDirection(), 0);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, plat::LoadString(103));
  EXPECT_EQ(ui.messages[0].caption, plat::LoadString(73));
  EXPECT_EQ(ui.messages[0].icon, IProfileUi::Icon::Information);
  EXPECT_EQ(page.Fields().GetCheck(IDC_RECEIVE), 1);
  EXPECT_EQ(page.Fields().GetCheck(IDC_SEND), 0);
}

// Empty and null names are ignored, and a name matching an earlier one ignoring case is dropped,
// so the first spelling and the order stay.
TEST_F(TransferPageTest, KnownDirectoriesAreUniqueIgnoringCase) {
  page.AddKnownDirectory("\\Inbox");
  page.AddKnownDirectory("\\INBOX");
  page.AddKnownDirectory("");
  page.AddKnownDirectory(nullptr);
  page.AddKnownDirectory("\\Data");
  EXPECT_EQ(page.GetKnownDirectories(), (std::vector<std::string>{"\\Inbox", "\\Data"}));
  page.ClearKnownDirectories();
  EXPECT_TRUE(page.GetKnownDirectories().empty());
}

TEST_F(TransferPageTest, SettingsAccessors) {
  // SetContinueOnError returns the previous setting as a number.
  EXPECT_EQ(page.SetContinueOnError(false), 1);
  EXPECT_FALSE(page.ContinueOnError());
  EXPECT_EQ(page.SetContinueOnError(true), 0);
  page.SetThreadCount(12);
  EXPECT_EQ(page.GetThreadCount(), 12);
  page.SetAutoExit(1);
  EXPECT_EQ(page.GetAutoExit(), 1);
}

// Rows follow insertion order, so row 0 is "/b". Column 2 shows the pattern, and column 3 shows
// string 111 when subdirectories are on and nothing when off. Sorting compares column 2 ignoring
// case and column 3 with off before on, while column 0 falls back to the base columns.
TEST_F(TransferPageTest, RowsAndSortingOfTheExtraColumns) {
  Add("/b", "\\b", "*.TXT", 1, 1);
  Add("/a", "\\a", "*.*", 0, 1);
  Add("/c", "\\c", "*.ini", 1, 1);
  page.InsertColumns();
  page.FillList();
  CConfigListCtrl& list = page.GetListCtrl();
  EXPECT_EQ(list.GetColumnHeading(2), plat::LoadString(102));
  EXPECT_EQ(list.GetItemText(0, 2), "*.TXT");
  EXPECT_EQ(list.GetItemText(0, 3), plat::LoadString(111));
  EXPECT_EQ(list.GetItemText(1, 3), "");
  EXPECT_LT(page.CompareItems(2, Item(1), Item(2)), 0);  // "*.*" < "*.ini"
  EXPECT_GT(page.CompareItems(2, Item(0), Item(2)), 0);  // "*.TXT" > "*.ini" ignoring case
  EXPECT_LT(page.CompareItems(3, Item(1), Item(0)), 0);  // off before on
  EXPECT_EQ(page.CompareItems(3, Item(0), Item(2)), 0);
  EXPECT_LT(page.CompareItems(0, Item(1), Item(0)), 0);  // base columns
}

// A hidden page is skipped; a shown one with entries is kept without asking the user anything.
TEST_F(TransferPageTest, WizardPageSkipsOrKeeps) {
  page.SetHideInWizard(true);
  EXPECT_FALSE(page.PrepareWizardPage());
  page.SetHideInWizard(false);
  Add("/a", "\\a", "*.*", 0, 1);
  EXPECT_TRUE(page.PrepareWizardPage());
  EXPECT_EQ(ui.questions, 0);
}

TEST_F(TransferPageTest, NewEntriesFollowTheDirection) {
  page.AddKnownDirectory("\\Inbox");
  // Never added to the page, so the unique_ptr releases it. CreateItem copies the page's current
  // direction into the new entry.
  std::unique_ptr<CItemDlg> send(page.CreateItem());
  EXPECT_EQ(static_cast<CTransferFileItem*>(send.get())->GetDirection(), 1);
  page.SetDirection(0);
  std::unique_ptr<CItemDlg> receive(page.CreateItem());
  EXPECT_EQ(static_cast<CTransferFileItem*>(receive.get())->GetDirection(), 0);
}

// Accepts 1 to 65535 with surrounding spaces. Zero, negatives, trailing characters, empty text and
// values past 65535, including ones too large for int, are refused.
TEST(TransferGenericPage, ThreadCountRange) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"1", 1}, {"65535", 65535}, {" 8 ", 8}, {"0", std::nullopt}, {"65536", std::nullopt},
      {"", std::nullopt}, {"-1", std::nullopt}, {"1x", std::nullopt}, {"99999999999", std::nullopt}};
  for (auto [text, n] : cases) EXPECT_EQ(CPageGenericConfig::ParseThreadCount(text), n) << text;
  // The range message names the upper bound.
  EXPECT_NE(CPageGenericConfig::RangeMessage().find("65535"), std::string::npos);
}

// A page returns true from OnSetActive until it is hidden and false afterwards.
// CProfileContext::None() gives these pages no ui.
TEST(TransferSettingsPages, HiddenPagesRefuseToBeShown) {
  CPageGenericConfig generic{CProfileContext::None()};
  CPageLogConfig log{CProfileContext::None()};
  EXPECT_TRUE(generic.OnSetActive());
  generic.SetHidden(true);
  log.SetHidden(true);
  EXPECT_FALSE(generic.OnSetActive());
  EXPECT_FALSE(log.OnSetActive());
}
