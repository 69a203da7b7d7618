#include "transfer/server_result_list.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/string_table.h"
#include "platform/system_helpers.h"
#include "resources/resource_ids.h"
#include "tests/support/test_env.h"

namespace {

using testenv::Cp932;

// Entries are only compared by address.
CServerItem* Entry(int n) { return reinterpret_cast<CServerItem*>(static_cast<std::uintptr_t>(0x1000 + n * 16)); }

struct SpeedCase {
  std::int64_t bytes, ms;
  const char* text;
};

TEST(ServerResultListSpeed, Texts) {
  const SpeedCase cases[] = {
      {1000000, 2000, "4M"},        // e = 4000
      {1000, 2000, "4K"},           // e = 4
      {100, 2000, "400"},           // e = 0: 800 / 2
      {0, 2000, "0"},               //
      {10, 500, "160"},             // 100 < t <= 1000: 800 / 5
      {1, 50, "160"},               // 10 < t <= 100: 800 / 5
      {1, 10, "800"},               // t <= 10: 8000 / 10
      {123, 0, ""},                 // no time: the column stays
      {0xFFFFFFFFu, 1000, "34359M"}, // 0xFFFFFFFF * 8 / 1000 = 34359738 K
      {0x10000000u, 7, "306783M"},  // 2^28 * 8 / 7 K: no bits shifted away
      {125, 1, "1M"},               // e = 1000
      {124, 1, "992K"},
      {(4LL << 30) + 4097, 1000, "34359M"},     // 4 GiB + 4097: 34359771 K, not the 4097 bytes' 32K
      {(4LL << 30) + 4097, 40000000000LL, "858"},  // below 1 K: bits per second past 32 bits of ms
      {1LL << 62, 1LL << 40, "33554M"},         // both shifted until b * 8000 fits
      {-1, 1000, ""},                           // no size: unchanged
  };
  for (const SpeedCase& c : cases) {
    EXPECT_EQ(CServerResultList::SpeedText(c.bytes, c.ms), c.text) << c.bytes << " bytes in " << c.ms << " ms";
  }
}

class ServerResultListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.SetClock([] { return std::time_t(1700000000); });
  }
  int Add(int n, const std::string& name, const std::string& share = "") {
    const int row = list.AppendRow(Entry(n), name);
    list.SetServerRow(row, name, share);
    return row;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int r = 0; r < list.GetRowCount(); ++r) names.push_back(list.GetCellText(r, 0));
    return names;
  }
  CServerResultList list;
};

TEST_F(ServerResultListTest, TotalsFillFourColumns) {
  const int row = Add(0, "A");
  list.SetTotals(row, 3000000000u, 2500, 7);
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SIZE), "3000000000");
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_COPIED), "7");
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SECONDS), "2");
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SPEED), "9600M");
  list.SetTotals(row, 5, 0, 1);  // zero milliseconds keep the old speed text
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SPEED), "9600M");
}

// Sizes and times around 2^32 keep every bit in the row and in the run log's line.
TEST_F(ServerResultListTest, SizesAndTimesAroundFourGiBAreShownWhole) {
  const struct {
    std::int64_t bytes, ms;
    const char *size, *seconds, *speed;
  } cases[] = {
      {0xFFFFFFFFLL, 4000, "4294967295", "4", "8589M"},
      {1LL << 32, 4000, "4294967296", "4", "8589M"},
      {(4LL << 30) + 4097, 4000, "4294971393", "4", "8589M"},
      {(4LL << 30) + 4097, 1000, "4294971393", "1", "34359M"},
      {(1LL << 33) + 1, 8000, "8589934593", "8", "8589M"},
      {5000000000LL, (1LL << 32) + 1000, "5000000000", "4294968", "9K"},  // a time past 32 bits of ms
      {1LL << 40, 1000000, "1099511627776", "1000", "8796M"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bytes << " bytes in " << c.ms << " ms");
    list.DeleteAllRows();
    const int row = Add(0, "big");
    list.SetTotals(row, c.bytes, c.ms, 1);
    EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SIZE), c.size);
    EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SECONDS), c.seconds);
    EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SPEED), c.speed);
    const std::string log = list.FormatRunLog();
    const std::string line = log.substr(log.find("\r\n") + 2);
    EXPECT_NE(line.find(std::string("\t") + c.size + "\t" + c.seconds + "\t" + c.speed + "\t"), std::string::npos)
        << line;
  }
}

TEST_F(ServerResultListTest, MarkStartedAndFinished) {
  const int row = Add(0, "A", "\\\\a\\s");
  list.SetStatus(row, "x");
  list.SetDetail(row, "d");
  list.SetDiskSpace(row, "1", "2");
  list.MarkStarted(row);  // run mode 0: image unchanged
  EXPECT_EQ(list.GetRowImage(row), 0);
  list.BeginBusy(1, CServerResultList::MODE_RECEIVE);
  list.MarkStarted(row);
  EXPECT_EQ(list.GetRowImage(row), CServerResultList::ICON_RECEIVE);
  EXPECT_EQ(list.GetCellText(row, 1), CServerResultList::FormatTime(1700000000));
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_STATUS), "");
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_DETAIL), "");
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_FREE), "");
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_SHARE), "\\\\a\\s");
  CTransferOutcome done;
  done.state = CTransferOutcome::State::kDone;
  list.MarkFinished(row, done);
  EXPECT_EQ(list.GetRowImage(row), CServerResultList::ICON_DONE);
  EXPECT_EQ(list.GetCellText(row, 2), CServerResultList::FormatTime(1700000000));
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_STATUS), plat::LoadString(IDS_DONE));
  // A finished row whose outcome is an error or holds a failed file shows the error picture and
  // the outcome's status, whatever its cells said before.
  list.MarkStarted(row);
  list.SetStatusId(row, IDS_DONE);
  CTransferOutcome connectError;
  connectError.state = CTransferOutcome::State::kConnectError;
  list.MarkFinished(row, connectError);
  EXPECT_EQ(list.GetRowImage(row), CServerResultList::ICON_ERROR);
  EXPECT_EQ(list.GetCellText(row, CServerResultList::COL_STATUS), plat::LoadString(IDS_CONNECT_ERROR));
  list.MarkStarted(row);
  CTransferOutcome failedFile = done;
  failedFile.failed = 2;
  list.MarkFinished(row, failedFile);
  EXPECT_EQ(list.GetRowImage(row), CServerResultList::ICON_ERROR);
  // A failed-count text is no outcome: the picture follows the outcome alone.
  list.MarkStarted(row);
  list.SetFailed(row, 2);
  list.MarkFinished(row, done);
  EXPECT_EQ(list.GetRowImage(row), CServerResultList::ICON_DONE);
  // A report for a row that does not exist changes nothing.
  list.SetStatus(5, "y");
  list.MarkStarted(-1);
  EXPECT_EQ(list.GetRowCount(), 1);
}

// A finished row's picture follows how its server ended: a stopped one (中止, never connected)
// is told from a completed one, and one that never ran keeps the idle picture.
TEST_F(ServerResultListTest, TheFinishedPictureTellsDoneFailedStoppedAndNotRunApart) {
  using State = CTransferOutcome::State;
  const struct {
    State state;
    int failed;
    int image;
  } cases[] = {
      {State::kDone, 0, CServerResultList::ICON_DONE},
      {State::kConnected, 0, CServerResultList::ICON_DONE},
      {State::kCancelled, 0, CServerResultList::ICON_STOPPED},
      {State::kCancelled, 1, CServerResultList::ICON_ERROR},
      {State::kConnectError, 0, CServerResultList::ICON_ERROR},
      {State::kError, 0, CServerResultList::ICON_ERROR},
      {State::kNotRun, 0, CServerResultList::ICON_IDLE},
      {State::kConnecting, 0, CServerResultList::ICON_IDLE},
  };
  const int row = Add(0, "A");
  list.BeginBusy(1, CServerResultList::MODE_SEND);
  for (const auto& c : cases) {
    CTransferOutcome outcome;
    outcome.state = c.state;
    outcome.failed = c.failed;
    list.MarkStarted(row);
    list.MarkFinished(row, outcome);
    EXPECT_EQ(list.GetRowImage(row), c.image) << static_cast<int>(c.state) << " with " << c.failed << " failed";
  }
}

TEST_F(ServerResultListTest, StatusIdsUseTheStringTable) {
  const int row = Add(0, "A");
  list.SetStatusId(row, 181);
  EXPECT_EQ(list.GetCellText(row, 3), plat::LoadString(181));
  list.SetStatusId(row, -1);
  list.SetSituationId(row, 185);
  list.SetDetailId(row, 236);
  EXPECT_EQ(list.GetCellText(row, 3), "");
  EXPECT_EQ(list.GetCellText(row, 15), plat::LoadString(185));
  EXPECT_EQ(list.GetCellText(row, 16), plat::LoadString(236));
}

struct CompareCase {
  int column;
  const char* a;
  const char* b;
  int sign;
};

TEST_F(ServerResultListTest, CompareRowsByColumn) {
  // Column 3 (text), 5 (leading number), 0 and 4 (name and share).
  const CompareCase cases[] = {
      {3, "abc", "ABD", -1}, {3, "B", "a", 1},     {3, "x", "X", 0},      {5, "9", "10", -1},
      {5, " -3KB", "2", -1}, {5, "abc", "0", 0},   {5, "+12", "12x", 0},  {5, "100", "99", 1},
      {0, "srv", "SRV", 0},  {0, "a", "b", -1},    {4, "\\\\b", "\\\\A", 1}, {7, "1", "2", 0},
  };
  for (const CompareCase& c : cases) {
    CServerResultList l;
    l.AppendRow(Entry(0), "");
    l.AppendRow(Entry(1), "");
    for (int r = 0; r < 2; ++r) {
      const std::string text = r == 0 ? c.a : c.b;
      if (c.column == 3) l.SetStatus(r, text);
      if (c.column == 5) l.SetDiskSpace(r, text, "");
      if (c.column == 0) l.SetServerRow(r, text, "");
      if (c.column == 4) l.SetServerRow(r, "n", text);
      if (c.column == 7) l.SetTotals(r, 0, 0, 0);
    }
    const int r = l.CompareRows(c.column, Entry(0), Entry(1));
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << "column " << c.column << ": " << c.a << " / " << c.b;
  }
}

TEST_F(ServerResultListTest, CompareRowsDoubleByteAware) {
  // 0x83 0x5C is one character whose trail byte is a backslash.
  Add(0, std::string("\x83\x5C" "a"));
  Add(1, std::string("\x83\x5C" "B"));
  EXPECT_LT(list.CompareRows(0, Entry(0), Entry(1)), 0);
}

TEST_F(ServerResultListTest, CompareRowsOfMissingEntries) {
  Add(0, "a");
  Add(1, "b");
  EXPECT_EQ(list.CompareRows(0, Entry(0), Entry(0)), 0);
  EXPECT_EQ(list.CompareRows(0, Entry(7), Entry(0)), -1);
  EXPECT_EQ(list.CompareRows(0, Entry(0), Entry(7)), 1);
  EXPECT_EQ(list.CompareRows(0, Entry(7), Entry(8)), -1);
}

TEST_F(ServerResultListTest, ColumnClicksAlternateDescendingAndAscending) {
  Add(0, "b");
  Add(1, "c");
  Add(2, "a");
  list.SetSkipped(0, 9);
  list.SetSkipped(1, 10);
  list.SetSkipped(2, 100);
  EXPECT_TRUE(list.OnColumnClick(0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_TRUE(list.OnColumnClick(8));  // the direction is shared by all columns
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_TRUE(list.OnColumnClick(8));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "c", "b"}));
  EXPECT_EQ(list.GetRowEntry(0), Entry(2));
}

TEST_F(ServerResultListTest, ColumnClickDuringARunIsRefused) {
  Add(0, "a");
  Add(1, "b");
  struct RefusalView : IServerResultListView {
    void OnCellChanged(int, int) override {}
    void OnRowImageChanged(int) override {}
    void OnRowsChanged() override {}
    void OnSortRefused() override { ++refused; }
    int refused = 0;
  } view;
  list.SetView(&view);
  list.BeginBusy(2, CServerResultList::MODE_SEND);
  EXPECT_FALSE(list.OnColumnClick(0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(view.refused, 1);
  list.EndBusy();
  EXPECT_TRUE(list.OnColumnClick(0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(view.refused, 1);
  list.SetView(nullptr);
}

// What the window is told, in order.
struct RecordingView : IServerResultListView {
  std::vector<std::string> told;
  void OnCellChanged(int row, int column) override {
    told.push_back("cell " + std::to_string(row) + " " + std::to_string(column));
  }
  void OnRowImageChanged(int row) override { told.push_back("image " + std::to_string(row)); }
  void OnRowsChanged() override { told.push_back("rows"); }
  void OnRowsUpdated(const std::vector<int>& rows) override {
    std::string text = "updated";
    for (int row : rows) text += " " + std::to_string(row);
    told.push_back(text);
  }
};

// During a run the workers' changes are kept and handed to the window once per flush, the
// changed rows in order and each once; outside a run each change is told at once, and a text
// set again unchanged is no change.
TEST_F(ServerResultListTest, ChangesDuringARunReachTheWindowAtTheFlush) {
  RecordingView view;
  for (int i = 0; i < 3; ++i) Add(i, "s" + std::to_string(i));
  list.SetView(&view);
  list.SetStatus(1, "x");
  list.SetStatus(1, "x");
  EXPECT_EQ(view.told, (std::vector<std::string>{"cell 1 3"}));
  view.told.clear();

  list.BeginBusy(3, CServerResultList::MODE_SEND);
  list.MarkStarted(2);
  list.SetDetail(2, "a");
  list.SetTotals(0, 1000, 2000, 1);
  list.SetDetail(2, "b");
  list.SetDetail(7, "no such row");
  EXPECT_TRUE(view.told.empty());
  EXPECT_EQ(list.GetCellText(2, CServerResultList::COL_DETAIL), "b");
  EXPECT_EQ(list.FlushChangedRows(), 2);
  EXPECT_EQ(list.FlushChangedRows(), 0);
  list.MarkFinished(2, {});
  list.EndBusy();  // the last changes of the run
  EXPECT_EQ(view.told, (std::vector<std::string>{"updated 0 2", "updated 2"}));
  list.SetView(nullptr);
}

TEST(ServerResultListLog, LongCellsAreCutOnACharacterBoundary) {
  const std::string ascii(300, 'x');
  EXPECT_EQ(CServerResultList::CellForLog(ascii).size(), 259u);
  // 129 double-byte characters (258 bytes) and one more: the 259th byte would split it.
  std::string kanji;
  for (int i = 0; i < 130; ++i) kanji += "\x8A\xBF";
  const std::string cut = CServerResultList::CellForLog(kanji);
  EXPECT_EQ(cut.size(), 258u);
  EXPECT_EQ(CServerResultList::CellForLog("short"), "short");
}

TEST(ServerResultListLog, RunLogByteForByte) {
  CServerResultList list;
  list.SetClock([] { return std::time_t(1700000000); });
  const int r0 = list.AppendRow(Entry(0), "srv1");
  list.SetServerRow(r0, "srv1", "\\\\127.0.0.2\\share");
  list.BeginBusy(2, CServerResultList::MODE_SEND);
  list.MarkStarted(r0);
  list.SetStatus(r0, Cp932("完了"));
  list.SetDiskSpace(r0, "1.2GB", "9.8GB");
  list.SetTotals(r0, 1000000, 2000, 3);
  list.SetSkipped(r0, 1);
  list.SetFailed(r0, 0);
  CTransferOutcome done;
  done.state = CTransferOutcome::State::kDone;
  list.MarkFinished(r0, done);
  const int r1 = list.AppendRow(Entry(1), "srv2");
  list.SetServerRow(r1, "srv2", "\\\\h\\s");
  list.SetDetail(r1, std::string(270, 'e'));
  const int r2 = list.AppendRow(Entry(2), "srv3");
  list.SetServerRow(r2, "srv3", "\\\\h\\d");
  // A system message as the job reports it: its line break as two blanks at its end.
  list.SetDetail(r2, FormatSystemError(ERROR_DECRYPTION_FAILED));

  const std::string dir = testenv::MakeTempDir("runlog");
  const std::string path = dir + "/11150622.log";
  ASSERT_EQ(list.SaveToFile(*plat::cp932::FromUtf8(path)), 1);

  const std::string t = CServerResultList::FormatTime(1700000000);
  const std::string expected = Cp932(
      "サーバー名\t開始日時\t終了日時\t状態\t共有名\t空き容量\t総容量\t成功\tスキップ\t失敗\tサイズ\t所要秒数\t"
      "転送速度\t転送元フォルダ\t転送先フォルダ\t状況\t詳細\r\n") +
      "srv1\t" + t + "\t" + t + "\t" + Cp932("完了") + "\t\\\\127.0.0.2\\share\t1.2GB\t9.8GB\t3\t1\t0\t1000000\t2\t4M\t\t\t\t\r\n" +
      "srv2\t\t\t\t\\\\h\\s\t\t\t\t\t\t\t\t\t\t\t\t" + std::string(259, 'e') + "\r\n" +
      "srv3\t\t\t\t\\\\h\\d\t\t\t\t\t\t\t\t\t\t\t\t" +
      Cp932("保存されたパスワードをこのユーザーで復号できません。パスワードを入力し直してください。") + "\r\n";
  EXPECT_EQ(testenv::ReadFileBytes(path), expected);

  // The header has 17 titles and 16 TABs.
  const std::string header = expected.substr(0, expected.find("\r\n"));
  EXPECT_EQ(std::count(header.begin(), header.end(), '\t'), 16);

  // An existing file is replaced; an empty path or a missing folder writes nothing.
  testenv::WriteFileBytes(path, std::string(5000, 'z'));
  ASSERT_EQ(list.SaveToFile(*plat::cp932::FromUtf8(path)), 1);
  EXPECT_EQ(testenv::ReadFileBytes(path), expected);
  EXPECT_EQ(list.SaveToFile(""), 0);
  EXPECT_EQ(list.SaveToFile(*plat::cp932::FromUtf8(dir + "/missing/x.log")), 0);
}

TEST(ServerResultListColumns, TitlesAndWidths) {
  EXPECT_EQ(plat::LoadString(CServerResultList::kColumns[0].titleId), Cp932("サーバー名"));
  EXPECT_EQ(CServerResultList::kColumns[4].width, 0);
  EXPECT_TRUE(CServerResultList::kColumns[12].rightAligned);
  EXPECT_FALSE(CServerResultList::kColumns[13].rightAligned);
}

TEST(ServerResultListColumns, AnOverLongCellIsCutForDisplayOnly) {
  const std::string name = std::string(300, 'n') + Cp932("表");
  EXPECT_EQ(CServerResultList::CellForDisplay(name), std::string(259, 'n') + "...");
  // A double-byte character is never split.
  const std::string wide = std::string(258, 'w') + Cp932("表") + "x";
  EXPECT_EQ(CServerResultList::CellForDisplay(wide), std::string(258, 'w') + "...");
  EXPECT_EQ(CServerResultList::CellForDisplay("short"), "short");
  CServerResultList list;
  list.AppendRow(nullptr, name);
  EXPECT_EQ(list.GetCellText(0, CServerResultList::COL_NAME), name);
}

}  // namespace
