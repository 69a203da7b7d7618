// Reading and writing the sections of a transfer profile.
#include <gtest/gtest.h>

#include "platform/private_profile.h"
#include "profiles/transfer_profile_io.h"
#include "tests/support/test_env.h"

namespace tp = transfer_profile;

namespace {
// "ポスト表": the trail byte of ポ is '|', that of 表 is '\'.
const std::string kJp = "\x83\x7C\x83\x58\x83\x67\x95\x5C";

plat::IniFile Load(const std::string& bytes) {
  std::string path = testenv::MakeTempDir("tp") + "/p.ini";
  testenv::WriteFileBytes(path, bytes);
  plat::IniFile ini;
  EXPECT_TRUE(ini.Load(path));
  return ini;
}

std::vector<tp::EntryFields> Entries(const plat::IniFile& ini) {
  std::vector<tp::EntryFields> out;
  tp::ReadEntries(ini, [&](const tp::EntryFields& e) { out.push_back(e); });
  return out;
}
}  // namespace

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

TEST(TransferProfileEntry, FormatsQuotedValueWithTrailingBar) {
  EXPECT_EQ(tp::FormatEntry({"C:\\Data", "\\Inbox", "*.*", 1, 257}), "\"C:\\Data|\\Inbox|*.*|1|257|\"");
  EXPECT_EQ(tp::EntryKey(12), "File12");
}

TEST(TransferProfileEntry, ParseDecimalFollowsTheCLibrary) {
  const std::pair<const char*, int> cases[] = {
      {"257", 257}, {"  12x", 12}, {"-3", -3}, {"+4", 4}, {"", 0}, {"abc", 0}, {"99999999999", INT_MAX}};
  for (auto [text, value] : cases) EXPECT_EQ(tp::ParseDecimal(text), value) << text;
}

TEST(TransferProfileRead, DirectionIsReceiveOnlyForThatWord) {
  const std::pair<const char*, int> cases[] = {{"[Transfer]\r\nDirection=Receive\r\n", tp::kReceive},
                                               {"[transfer]\r\ndirection=receive\r\n", tp::kReceive},
                                               {"[Transfer]\r\nDirection=Receiving\r\n", tp::kSend},
                                               {"[Transfer]\r\nDirection=Transmit\r\n", tp::kSend},
                                               {"", tp::kSend}};
  for (auto [file, dir] : cases) EXPECT_EQ(tp::ReadDirection(Load(file)), dir) << file;
}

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

  EXPECT_TRUE(Entries(Load("[TransFiles]\r\nFile1=\r\nFile2=\"/a|\\A|*.*|1|1|\"\r\n")).empty());
  EXPECT_TRUE(Entries(Load("")).empty());
}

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
  };
  for (const Case& c : cases) {
    tp::GenericSettings g;
    tp::ReadGeneric(Load(c.file), g);
    EXPECT_EQ(g, c.expected) << c.file;
  }
}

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
  };
  for (const Case& c : cases) {
    tp::LogSettings l;
    tp::ReadLog(Load(c.file), l);
    EXPECT_EQ(l, c.expected) << c.file;
  }
}

TEST(TransferProfileWrite, FewerEntriesDeleteTheNextKeyOnly) {
  plat::IniFile ini = Load(
      "[TransFiles]\r\nFile1=\"/1|\\1|*.*|1|1|\"\r\nFile2=\"/2|\\2|*.*|1|1|\"\r\nFile3=\"/3|\\3|*.*|1|1|\"\r\n"
      "File4=\"/4|\\4|*.*|1|1|\"\r\nFile5=\"/5|\\5|*.*|1|1|\"\r\n");
  tp::WriteEntries(ini, {{"/a", "\\a", "*.*", 0, 1}, {"/b", "\\b", "*.*", 0, 1}, {"/c", "\\c", "*.*", 0, 1}});
  EXPECT_FALSE(ini.Get("TransFiles", "File4"));
  EXPECT_TRUE(ini.Get("TransFiles", "File5"));
  EXPECT_EQ(Entries(ini).size(), 3u);
}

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

TEST(TransferProfileWrite, LoadForWriteRefusesAnUnreadableExistingPath) {
  std::string dir = testenv::MakeTempDir("tpw");
  plat::IniFile ini;
  EXPECT_TRUE(tp::LoadForWrite(ini, dir + "/missing.ini"));
  EXPECT_FALSE(tp::LoadForWrite(ini, dir));  // a folder where the file should be
}

TEST(TransferProfileWrite, AValueWithALineBreakIsRefused) {
  plat::IniFile ini;
  EXPECT_FALSE(tp::WriteEntries(ini, {{"/a\r\n[Generic]", "\\a", "*.*", 0, 1}}));
  EXPECT_FALSE(tp::WriteLog(ini, {"/log\nINFO=1", 1, 0, 1, 1, 1}));
  EXPECT_TRUE(tp::WriteEntries(ini, {{"/a", "\\a", "*.*", 0, 1}}));
}
