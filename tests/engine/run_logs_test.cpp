// What an unattended run leaves for the morning: the server list's lines that name no server are
// told with their reasons, a run's log folder is made once or given up once, a log that cannot be
// written leaves no file behind, a row's end is taken before its log is saved, and the run log
// lists the lines that were not read.
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/last_error.h"
#include "platform/message_format.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "profiles/server_list_io.h"
#include "resources/resource_ids.h"
#include "tests/support/test_env.h"
#include "transfer/page_log.h"
#include "transfer/server_result_list.h"

namespace server_list {
void PrintTo(const DroppedLine& d, std::ostream* os) {
  *os << "{" << d.line << "|" << d.text << "|" << static_cast<int>(d.reason) << "|" << d.firstLine << "}";
}
}  // namespace server_list

namespace {
namespace stdfs = std::filesystem;
using server_list::DroppedLine;
using Reason = DroppedLine::Reason;

TEST(ServerListDroppedLines, EachLineThatNamesNoServerIsToldWithItsReason) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<DroppedLine> dropped;
  };
  const Case cases[] = {
      {"header only", "h\r\n", {}},
      {"comments and blank lines are no servers", "h\r\n# off\r\n#B\tsb\r\n\r\n  \r\n\t\r\nA\tsa\r\n", {}},
      {"lines without TAB", "h\r\n[Section]\r\nkey=value\r\n", {{2, "[Section]", Reason::kNoTab, 0}, {3, "key=value", Reason::kNoTab, 0}}},
      {"no name", "h\r\n\tsa\r\n", {{2, "", Reason::kNoName, 0}}},
      {"a name of blanks only", "h\r\n  \tsa\r\nA\tsa\r\n", {{2, "  ", Reason::kNoName, 0}}},
      {"a second name that differs only in case", "h\r\nS1\tsa\r\nB\tsb\r\ns1\tsc\r\n", {{4, "s1", Reason::kSameName, 2}}},
      {"a header that is a server", "S0\t\\\\h\\s\tu\tp\r\nA\tsa\r\n", {{1, "S0", Reason::kHeaderIsServer, 0}}},
      {"a header with a share title", "name\tshare\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = server_list::Parse(c.bytes);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->dropped, c.dropped);
    EXPECT_EQ(r->droppedCount, static_cast<int>(c.dropped.size()));
  }
  // The page's own servers count as read before.
  const auto held = server_list::Parse("h\r\nA\tsa\r\n", [](const std::string&) { return true; });
  EXPECT_EQ(held->dropped, (std::vector<DroppedLine>{{2, "A", Reason::kSameName, 0}}));
}

TEST(ServerListDroppedLines, AHugeFileKeepsTheFirstLinesAndCountsTheRest) {
  std::string bytes = "h\r\n";
  for (int i = 0; i < 100000; ++i) bytes += "[section" + std::to_string(i) + "]\r\n";
  const auto r = server_list::Parse(bytes);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->servers.empty());
  EXPECT_EQ(r->droppedCount, 100000);
  EXPECT_EQ(r->dropped.size(), server_list::kMaxDroppedLines);
  EXPECT_EQ(r->dropped.back().text, "[section49]");
}

TEST(ServerListDroppedLines, TheReasonNamesTheLine) {
  EXPECT_EQ(server_list::DescribeDropped({4, "s1", Reason::kSameName, 2}),
            testenv::Cp932("4 行目「s1」: 同じサーバー名が 2 行目にあります (大文字と小文字は区別されません)。"));
  EXPECT_EQ(server_list::DescribeDropped({3, "key=value", Reason::kNoTab, 0}),
            testenv::Cp932("3 行目「key=value」: タブで区切られていないため、サーバーの行ではありません。"));
}

// Messages keep a blank between their text and a path, and end without blanks.
TEST(RunMessages, PathsStandApartAndReasonsEndWithoutBlanks) {
  EXPECT_EQ(ErrorReasonText(ERROR_PATH_NOT_FOUND), "[3] " + FormatSystemError(ERROR_PATH_NOT_FOUND).substr(0, FormatSystemError(ERROR_PATH_NOT_FOUND).find_last_not_of(' ') + 1));
  EXPECT_NE(ErrorReasonText(ERROR_PATH_NOT_FOUND).back(), ' ');
  for (UINT id : {IDS_LOG_SAVE_FAILED, IDS_RUN_LOG_SAVE_FAILED, IDS_LOG_FOLDER_UNUSABLE, IDS_NO_SERVER_ROWS,
                  IDS_SERVER_LINE_DROPPED}) {
    const std::string text = plat::LoadString(id);
    const std::size_t at = text.find("%1");
    ASSERT_NE(at, std::string::npos) << id;
    EXPECT_EQ(text.substr(at - 1, 4), " %1 ") << id;
  }
}

class LogFolderTest : public ::testing::Test {
 protected:
  std::string dir = testenv::MakeTempDir("log-folder");
};

TEST_F(LogFolderTest, AMissingFolderIsMadeWithItsParents) {
  CLogFolder folder(dir + "/a/b/c");
  ASSERT_TRUE(folder.Prepare(std::nullopt, std::nullopt));
  EXPECT_TRUE(stdfs::is_directory(dir + "/a/b/c"));
  EXPECT_TRUE(folder.Answers());
  EXPECT_TRUE(folder.WriteFile(dir + "/a/b/c/S1.log", "line\r\n"));
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/a/b/c/S1.log"), "line\r\n");
}

TEST_F(LogFolderTest, AFolderThatCannotBeMadeIsGivenUpWithItsReason) {
  testenv::WriteFileBytes(dir + "/file", "x");
  CLogFolder folder(dir + "/file/logs");
  EXPECT_FALSE(folder.Prepare(std::nullopt, std::nullopt));
  const DWORD reason = plat::GetLastError();
  EXPECT_NE(reason, static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(folder.GivenUpError(), reason);
  EXPECT_FALSE(folder.WriteFile(dir + "/file/logs/S1.log", "x"));
  EXPECT_EQ(plat::GetLastError(), reason);
  // The first to hear of it names the folder; nobody after it.
  EXPECT_TRUE(folder.TakeGivenUpNotice());
  EXPECT_FALSE(folder.TakeGivenUpNotice());
}

// A file standing where the folder should be is named as that, not as a file that exists.
TEST_F(LogFolderTest, AFileInThePlaceOfTheFolderIsNamedAsNotAFolder) {
  testenv::WriteFileBytes(dir + "/logs", "x");
  CLogFolder folder(dir + "/logs");
  EXPECT_FALSE(folder.TakeGivenUpNotice());  // nothing given up yet
  EXPECT_FALSE(folder.Prepare(std::nullopt, std::nullopt));
  EXPECT_EQ(folder.UnusableText(),
            testenv::Cp932("ログ フォルダー ") + dir + testenv::Cp932("/logs を使用できません: フォルダーではなくファイルです。"));
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/logs"), "x");
}

TEST_F(LogFolderTest, OnlyAServerThatDoesNotAnswerGivesTheFolderUp) {
  CLogFolder folder(dir);
  folder.NoteFailure(ERROR_ACCESS_DENIED);
  EXPECT_TRUE(folder.Answers());
  folder.NoteFailure(ERROR_BAD_NETPATH);
  EXPECT_EQ(folder.GivenUpError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  folder.NoteFailure(ERROR_NETNAME_DELETED);  // the first reason stays
  EXPECT_EQ(folder.GivenUpError(), static_cast<DWORD>(ERROR_BAD_NETPATH));
  EXPECT_FALSE(folder.WriteFile(dir + "/S1.log", "x"));
  EXPECT_FALSE(stdfs::exists(dir + "/S1.log"));
}

// A disk that fills (here: a file-size limit) leaves neither an empty nor a partial log, and the
// log it was to replace stays as it was.
TEST_F(LogFolderTest, AWriteThatFailsLeavesNoFileBehind) {
  testenv::WriteFileBytes(dir + "/S2.log", "the earlier log\r\n");
  CLogFolder folder(dir);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool wroteNew = folder.WriteFile(dir + "/S1.log", std::string(100000, 'x'));
  const bool replaced = folder.WriteFile(dir + "/S2.log", std::string(100000, 'y'));
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(wroteNew);
  EXPECT_FALSE(replaced);
  EXPECT_TRUE(folder.Answers());  // a full disk is no silent server
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"S2.log"});
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/S2.log"), "the earlier log\r\n");
}

TEST_F(LogFolderTest, TheJobsLogIsSavedIntoTheRunsFolder) {
  CPageLog log;
  log.SetLogFolder(dir);
  log.SetServerName("S1");
  log.AddLine(1, "STARTED", "S1", "");
  CLogFolder folder(dir);
  const auto atStart = log.AutoFileAtJobStart(folder, nullptr);
  EXPECT_FALSE(atStart);
  std::string failure;
  ASSERT_TRUE(log.SaveAfterJob(folder, atStart, nullptr, failure)) << failure;
  EXPECT_EQ(testenv::ReadFileBytes(dir + "/S1.log"), log.Text());

  // Given up: the save fails at once and says which log and why.
  folder.NoteFailure(ERROR_BAD_NETPATH);
  EXPECT_FALSE(log.SaveAfterJob(folder, atStart, nullptr, failure));
  EXPECT_EQ(failure, plat::FormatMessage(plat::LoadString(IDS_LOG_SAVE_FAILED),
                                         {dir + "/S1.log", ErrorReasonText(ERROR_BAD_NETPATH)}));
}

TEST(RunLogRows, ARowsEndIsTakenBeforeItsLogIsSaved) {
  CServerResultList list;
  std::time_t now = 1700000000;
  list.SetClock([&] { return now; });
  list.AppendRow(nullptr, "S1");
  list.MarkStarted(0);
  now += 5;
  list.MarkEnded(0);
  now += 60;  // the log's wait
  list.MarkFinished(0, {});
  EXPECT_EQ(list.GetCellText(0, CServerResultList::COL_END), CServerResultList::FormatTime(1700000005));
  // A job that never said it ended is finished at the time of its end.
  list.MarkStarted(0);
  list.MarkFinished(0, {});
  EXPECT_EQ(list.GetCellText(0, CServerResultList::COL_END), CServerResultList::FormatTime(now));
}

TEST(RunLogRows, TheLinesNotReadFollowTheRows) {
  CServerResultList list;
  list.AppendRow(nullptr, "S1");
  const std::string log = list.FormatRunLog({{"s1", "EX", "why"}});
  const std::string last = log.substr(log.rfind("\r\n", log.size() - 3) + 2);
  EXPECT_EQ(last, "s1\t\t\tEX\t\t\t\t\t\t\t\t\t\t\t\twhy\t\r\n");
}

}  // namespace
