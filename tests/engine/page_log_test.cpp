/*
 * Tests CPageLog, a list of tab-separated log lines that a worker appends to while the interface
 * reads rows, saves and loads. AddLine stamps the local time and builds the line with FormatLine,
 * turning tabs and line breaks inside fields into spaces. GetRows parses each stored line with
 * ParseLine, so lines with fewer than two tabs stay in the list but are left out of the rows.
 * LoadFromFile replaces the list, and SaveToFile writes it back with CR LF, so a loaded file saves
 * byte for byte, extra CRs included. AutoSave writes the whole list to the server's file in the
 * log folder, once both are set and the name passes IsSafeLogName.
 */
#include "transfer/page_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/test_env.h"

namespace {
namespace stdfs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string kHyo = "\x95\x5C";  // "表" in code page 932

// Each field, the last included, ends with a tab, so an empty detail gives two tabs at the end of
// the line.
TEST(PageLogLineTest, FormatsFiveFieldsEachFollowedByTab) {
  EXPECT_EQ(CPageLog::FormatLine("01/02 03:04:05", 2, "COPY", "d:\\src\\a.txt", "err"),
            "01/02 03:04:05\t2\tCOPY\td:\\src\\a.txt\terr\t");
  EXPECT_EQ(CPageLog::FormatLine("12/31 23:59:59", 1, "STARTED", "srv", ""),
            "12/31 23:59:59\t1\tSTARTED\tsrv\t\t");
}

// The level goes in as its number in the second field: 1 for kNotice and 3 for kReport.
TEST(PageLogLineTest, AddLineStampsLocalTime) {
  EXPECT_TRUE(std::regex_match(CPageLog::CurrentTime(),
                               std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d)")));
  CPageLog log;
  log.AddLine(CPageLog::kNotice, "STARTED", "srv01", "");
  log.AddLine(CPageLog::kReport, "REPORT", "成功", "12");
  auto lines = log.GetLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(\d\d/\d\d \d\d:\d\d:\d\d\t1\tSTARTED\tsrv01\t\t)")))
      << lines[0];
  EXPECT_TRUE(std::regex_match(lines[1], std::regex("\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\t3\tREPORT\t成功\t12\t")))
      << lines[1];
}

// The subject "a\tb\r\nc" becomes "a b  c" because each tab, CR and LF turns into one space, so CR
// LF gives two. The detail loses a trailing CR LF or trailing blanks, and blanks alone leave it
// empty.
TEST(PageLogLineTest, FieldsNeverBreakTheLine) {
  CPageLog log;
  log.AddLine(CPageLog::kError, "COPY", "a\tb\r\nc", "x\ny");
  // A system message's line break, or blanks, at the end of the detail are dropped.
  log.AddLine(CPageLog::kError, "COPY", "s", "[5] アクセスが拒否されました。\r\n");
  log.AddLine(CPageLog::kError, "COPY", "s", "  ");
  auto rows = log.GetRows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].subject, "a b  c");
  EXPECT_EQ(rows[0].detail, "x y");
  EXPECT_EQ(rows[1].detail, "[5] アクセスが拒否されました。");
  EXPECT_EQ(rows[2].detail, "");
  // The stored line is trimmed as well, not only the parsed row.
  EXPECT_TRUE(log.GetLines()[1].ends_with("。\t")) << log.GetLines()[1];
}

// ParseLine needs two tabs. Fields after the fifth are ignored, a trailing CR is not kept in the
// last field, and a level that is not a number reads as 0.
TEST(PageLogParseTest, SplitsFieldsByTabs) {
  struct Case {
    std::string line;
    bool shown;
    LogRow row;
  };
  const Case cases[] = {
      {"01/02 03:04:05\t2\tCOPY\tsrc\terr\t", true, {"01/02 03:04:05", 2, "COPY", "src", "err"}},
      {"t\t0\tEVENT", true, {"t", 0, "EVENT", "", ""}},            // three fields, no trailing tab
      {"t\t0\tEVENT\tsubject", true, {"t", 0, "EVENT", "subject", ""}},
      {"t\t3\tE\ts\td", true, {"t", 3, "E", "s", "d"}},
      {"t\t1\tE\ts\td\textra\tmore", true, {"t", 1, "E", "s", "d"}},
      {"t\t7\tE\ts\td\t", true, {"t", 7, "E", "s", "d"}},
      {"t\t0\tE\ts\td\t\r", true, {"t", 0, "E", "s", "d"}},          // from CR CR LF
      {"t\t0\tE\ts\td\r", true, {"t", 0, "E", "s", "d"}},             // the same, no trailing tab
      {"t\t0\tE\r", true, {"t", 0, "E", "", ""}},
      {"t\t2\t", true, {"t", 2, "", "", ""}},
      {"t\tx\tE\t\t\t", true, {"t", 0, "E", "", ""}},
      {"t\t0", false, {}},                                            // one tab only
      {"no tabs at all", false, {}},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    LogRow row;
    ASSERT_EQ(CPageLog::ParseLine(c.line, row), c.shown) << c.line;
    if (c.shown) {
      EXPECT_EQ(row, c.row) << c.line;
    }
  }
}

// Levels 0 to 3 each have a text and an icon; any other level has no text and icon 16, the same as
// NOTICE.
TEST(PageLogLevelTest, TextsAndIcons) {
  struct Case {
    int level;
    const char* text;
    int icon;
  };
  const Case cases[] = {{0, "INFO", 14}, {1, "NOTICE", 16}, {2, "ERROR", 15},
                        {3, "REPORT", 18}, {7, "", 16},     {-1, "", 16}};
  for (const auto& c : cases) {
    EXPECT_EQ(CPageLog::LevelText(c.level), c.text) << c.level;
    EXPECT_EQ(CPageLog::LevelIcon(c.level), c.icon) << c.level;
  }
}

// Unknown or empty text gives -1, unlike LevelIcon, which falls back to 16.
TEST(PageLogLevelTest, IconOfLevelTextIgnoresCase) {
  EXPECT_EQ(CPageLog::IconOfLevelText("info"), 14);
  EXPECT_EQ(CPageLog::IconOfLevelText("Notice"), 16);
  EXPECT_EQ(CPageLog::IconOfLevelText("ERROR"), 15);
  EXPECT_EQ(CPageLog::IconOfLevelText("rePort"), 18);
  EXPECT_EQ(CPageLog::IconOfLevelText(""), -1);
  EXPECT_EQ(CPageLog::IconOfLevelText("DEBUG"), -1);
}

// LoadFromFile keeps all three lines, but only the one with five tab-separated fields becomes a
// row. The save writes the other two back unchanged.
TEST(PageLogLevelTest, LinesWithoutTwoTabsStayInTheList) {
  CPageLog log;
  std::string dir = testenv::MakeTempDir("log");
  testenv::WriteFileBytes(dir + "/in.log", "bad line\r\nt\t7\tE\ts\td\t\r\nt\t1\r\n");
  ASSERT_EQ(log.LoadFromFile(dir + "/in.log"), 1);
  EXPECT_EQ(log.GetLines().size(), 3u);
  EXPECT_THAT(log.GetRows(), ElementsAre(LogRow{"t", 7, "E", "s", "d"}));
  ASSERT_EQ(log.SaveToFile(dir + "/out.log"), 1);
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/out.log"), "bad line\r\nt\t7\tE\ts\td\t\r\nt\t1\r\n");
}

class PageLogFileTest : public ::testing::Test {
 protected:
  std::string dir_ = testenv::MakeTempDir("log");
};

TEST_F(PageLogFileTest, SaveWritesLinesWithCrLf) {
  CPageLog log;
  log.AddLine(0, "CONNECTED", "\\\\srv\\share", "");
  log.AddLine(2, "COPY", "src\\" + kHyo, "アクセスが拒否されました。  ");
  std::string expected;
  for (const auto& line : log.GetLines()) expected += line + "\r\n";
  ASSERT_EQ(log.SaveToFile(dir_ + "/a.log"), 1);
  EXPECT_EQ(testenv::ReadFileBytes(dir_ + "/a.log"), expected);

  // An empty list still creates the file, with no bytes in it.
  CPageLog empty;
  ASSERT_EQ(empty.SaveToFile(dir_ + "/empty.log"), 1);
  EXPECT_TRUE(stdfs::exists(dir_ + "/empty.log"));
  EXPECT_EQ(testenv::ReadFileBytes(dir_ + "/empty.log"), "");
}

TEST_F(PageLogFileTest, SaveReplacesAnExistingFile) {
  testenv::WriteFileBytes(dir_ + "/a.log", std::string(1000, 'x'));
  CPageLog log;
  log.AddLine(1, "STARTED", "srv", "");
  ASSERT_EQ(log.SaveToFile(dir_ + "/a.log"), 1);
  EXPECT_EQ(testenv::ReadFileBytes(dir_ + "/a.log"), log.GetLines()[0] + "\r\n");
}

// Both a missing parent folder and a path that names a folder make SaveToFile return 0.
TEST_F(PageLogFileTest, SaveFailureReturnsZero) {
  CPageLog log;
  log.AddLine(1, "STARTED", "srv", "");
  EXPECT_EQ(log.SaveToFile(dir_ + "/missing/a.log"), 0);
  EXPECT_EQ(log.SaveToFile(dir_), 0);  // a folder cannot be written as a file
}

// The second file ends each line with CR CR LF. The extra CR stays in the stored line, so it is
// written back.
TEST_F(PageLogFileTest, RoundTripIsByteForByte) {
  const std::string files[] = {
      "01/02 03:04:05\t1\tSTARTED\tsrv\t\t\r\n01/02 03:04:06\t2\tCOPY\t" + kHyo + "\terr  \t\r\n",
      "01/02 03:04:05\t1\tSTARTED\tsrv\t\t\r\r\n01/02 03:04:06\t3\tREPORT\tx\t5\t\r\r\n",
      "garbage\r\n\r\nt\t0\tE\r\n",
  };
  for (const auto& bytes : files) {
    testenv::WriteFileBytes(dir_ + "/in.log", bytes);
    CPageLog log;
    ASSERT_EQ(log.LoadFromFile(dir_ + "/in.log"), 1);
    ASSERT_EQ(log.SaveToFile(dir_ + "/out.log"), 1);
    EXPECT_EQ(testenv::ReadFileBytes(dir_ + "/out.log"), bytes);
  }
}

TEST_F(PageLogFileTest, CrCrLfShowsSameRowsAsCrLf) {
  // The last line's fields end without a tab: its CR would otherwise end its detail.
  const std::string lines[] = {"01/02 03:04:05\t1\tSTARTED\tsrv\t\t",
                               "01/02 03:04:06\t0\tCOPIED\ta.txt\t\t",
                               "01/02 03:04:07\t3\tREPORT\ttotal\t12\t",
                               "01/02 03:04:08\t3\tREPORT\tsize\t34"};
  std::string crlf, crcrlf;
  for (const auto& line : lines) {
    crlf += line + "\r\n";
    crcrlf += line + "\r\r\n";
  }
  testenv::WriteFileBytes(dir_ + "/crlf.log", crlf);
  testenv::WriteFileBytes(dir_ + "/crcrlf.log", crcrlf);
  CPageLog a, b;
  ASSERT_EQ(a.LoadFromFile(dir_ + "/crlf.log"), 1);
  ASSERT_EQ(b.LoadFromFile(dir_ + "/crcrlf.log"), 1);
  EXPECT_EQ(a.GetRows().size(), 4u);
  EXPECT_EQ(a.GetRows(), b.GetRows());
  EXPECT_EQ(b.GetRows().back().detail, "34");
  // Loading strips the CR LF from each stored line.
  EXPECT_EQ(a.GetLines()[0], lines[0]);
}

TEST_F(PageLogFileTest, LoadReplacesTheList) {
  testenv::WriteFileBytes(dir_ + "/in.log", "t\t0\tA\t\t\t\nt\t1\tB\t\t\t");  // LF, last line open
  CPageLog log;
  log.AddLine(1, "OLD", "", "");
  ASSERT_EQ(log.LoadFromFile(dir_ + "/in.log"), 1);
  EXPECT_THAT(log.GetLines(), ElementsAre("t\t0\tA\t\t\t", "t\t1\tB\t\t\t"));
}

// A failed load returns 0 and still drops the lines the log held before.
TEST_F(PageLogFileTest, FailedLoadLeavesTheListEmpty) {
  CPageLog log;
  log.AddLine(1, "OLD", "", "");
  EXPECT_EQ(log.LoadFromFile(dir_ + "/missing.log"), 0);
  EXPECT_THAT(log.GetLines(), IsEmpty());
}

TEST_F(PageLogFileTest, ClearEmptiesTheList) {
  CPageLog log;
  log.AddLine(1, "A", "", "");
  log.Clear();
  EXPECT_THAT(log.GetLines(), IsEmpty());
}

// AutoSavePath joins folder and name with one slash, whether or not the folder already ends in
// one.
TEST_F(PageLogFileTest, AutoSaveWritesServerFileInLogFolder) {
  CPageLog log;
  log.SetLogFolder(dir_);
  log.SetServerName("srv01");
  EXPECT_EQ(log.AutoSavePath(), dir_ + "/srv01.log");
  log.SetLogFolder(dir_ + "/");
  EXPECT_EQ(log.AutoSavePath(), dir_ + "/srv01.log");

  // Two jobs: the file after the second holds the lines of both.
  log.AddLine(1, "STARTED", "srv01", "");
  ASSERT_EQ(log.AutoSave(), 1);
  log.AddLine(1, "STARTED", "srv01", "");
  log.AddLine(1, "TERMINATE", "srv01", "");
  // The second save rewrites the file with all three lines, not only the two added since the first
  // save.
  ASSERT_EQ(log.AutoSave(), 1);
  std::string expected;
  for (const auto& line : log.GetLines()) expected += line + "\r\n";
  EXPECT_EQ(log.GetLines().size(), 3u);
  EXPECT_EQ(testenv::ReadFileBytes(dir_ + "/srv01.log"), expected);
}

// A name in code page 932 is converted, so the file on disk is named 表.log in UTF-8.
TEST_F(PageLogFileTest, AutoSaveNamesFileInUtf8) {
  CPageLog log;
  log.SetLogFolder(dir_);
  log.SetServerName(kHyo);  // trail byte 0x5C is part of the name, not a separator
  log.AddLine(0, "A", "", "");
  ASSERT_EQ(log.AutoSave(), 1);
  EXPECT_TRUE(stdfs::is_regular_file(dir_ + "/表.log"));
}

TEST_F(PageLogFileTest, AutoSaveWithoutFolderOrNameWritesNothing) {
  CPageLog log;
  log.AddLine(0, "A", "", "");
  log.SetServerName("srv");
  EXPECT_EQ(log.AutoSave(), 0);
  log.SetLogFolder(dir_);
  log.SetServerName("");
  EXPECT_EQ(log.AutoSave(), 0);
  EXPECT_TRUE(stdfs::is_empty(dir_));
}

// Names with separators, climbing dots, control characters or a share prefix give an empty path
// and write nothing.
TEST_F(PageLogFileTest, AutoSaveRefusesNamesThatLeaveTheFolder) {
  stdfs::create_directories(dir_ + "/logs");
  const std::string bad[] = {"../x", "..", "a/b", "a\\b", "/abs", "a\tb", "a\nb", "x\x7F", "\\\\srv"};
  for (const auto& name : bad) {
    CPageLog log;
    log.SetLogFolder(dir_ + "/logs");
    log.SetServerName(name);
    log.AddLine(0, "A", "", "");
    EXPECT_FALSE(CPageLog::IsSafeLogName(name)) << name;
    EXPECT_EQ(log.AutoSavePath(), "") << name;
    EXPECT_EQ(log.AutoSave(), 0) << name;
  }
  EXPECT_TRUE(stdfs::is_empty(dir_ + "/logs"));
  // One entry remains in the temp folder, the logs folder itself, so no file landed beside it
  // either.
  EXPECT_EQ(std::distance(stdfs::directory_iterator(dir_), stdfs::directory_iterator()), 1);
  // "\x83\x5C" is a lead byte followed by 0x5C, so a name whose trail byte equals a backslash is
  // still accepted.
  for (const std::string good : {"srv01", "server.example.local", "\x83\x5C", "a b"}) {
    EXPECT_TRUE(CPageLog::IsSafeLogName(good)) << good;
  }
}

// On a share written with backslashes the name is joined with a backslash. A folder already ending
// in a separator gets none added, and a folder written with forward slashes is joined with a
// slash.
TEST(PageLogShareTest, AutoSavePathOnShareJoinsWithBackslash) {
  CPageLog log;
  log.SetServerName("srv");
  log.SetLogFolder("\\\\host\\logs\\run");
  EXPECT_EQ(log.AutoSavePath(), "\\\\host\\logs\\run\\srv.log");
  log.SetLogFolder("\\\\host\\logs\\");
  EXPECT_EQ(log.AutoSavePath(), "\\\\host\\logs\\srv.log");
  log.SetLogFolder("//host/logs/");
  EXPECT_EQ(log.AutoSavePath(), "//host/logs/srv.log");
}

// The worker's 2000 AddLine calls race with GetRows and SaveToFile on this thread. Every line must
// be there after the join, so no append is lost while the list is being read.
TEST(PageLogConcurrencyTest, WorkerAppendsWhileInterfaceReads) {
  CPageLog log;
  std::string dir = testenv::MakeTempDir("log");
  std::thread worker([&] {
    for (int i = 0; i < 2000; ++i) log.AddLine(i % 4, "COPIED", "file" + std::to_string(i), "");
  });
  for (int i = 0; i < 50; ++i) {
    log.GetRows();
    log.SaveToFile(dir + "/a.log");
  }
  worker.join();
  EXPECT_EQ(log.GetRows().size(), 2000u);
}
}  // namespace
