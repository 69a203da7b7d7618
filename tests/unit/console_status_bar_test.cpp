// The console status bar's parts without a window: texts and icons of each state, the counters,
// the progress range and the countdown.
#include "console/console_status_bar.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>

#include "platform/message_format.h"
#include "platform/string_table.h"
#include "profiles/config_server.h"
#include "tests/support/test_env.h"
#include "transfer/server_item.h"

namespace {

using testenv::Cp932;

// Replaces the network-user query with a settable value; resetting the optional models a machine
// with no user.
class TestStatusBar : public CConsoleStatusBar {
 public:
  std::optional<std::string> user = std::string("admin");

 protected:
  std::optional<std::string> QueryNetworkUser() const override { return user; }
};

// Builds the scheduled-start text the bar is expected to show: the local time as year/month/day
// hour:minute, inserted into string 144.
std::string ScheduledText(std::time_t start) {
  std::tm tm{};
  localtime_r(&start, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M", &tm);
  return plat::FormatMessage(plat::LoadString(144), {std::string(buf)});
}

// A fixed start keeps the cases repeatable; both the bar and ScheduledText use local time, so they
// agree in any time zone.
constexpr std::time_t kStart = 1700000000;

TEST(ConsoleStatusBar, SetupShowsTheIdleConsoleAndTheNetworkUser) {
  TestStatusBar bar;
  bar.Setup();
  EXPECT_EQ(bar.GetPartText(0), plat::LoadString(181));
  EXPECT_EQ(bar.GetPartIcon(0), 0);
  EXPECT_EQ(bar.GetPartText(3), "0");
  // Part 5 shows the user from QueryNetworkUser together with icon 22; with no user, the second
  // bar shows that both text and icon are cleared.
  EXPECT_EQ(bar.GetPartText(5), "admin");
  EXPECT_EQ(bar.GetPartIcon(5), 22);
  EXPECT_EQ(bar.GetHeight(), 0);  // no window

  TestStatusBar noUser;
  noUser.user.reset();
  noUser.Setup();
  EXPECT_EQ(noUser.GetPartText(5), "");
  EXPECT_EQ(noUser.GetPartIcon(5), CConsoleStatusBar::ICON_NONE);
}

TEST(ConsoleStatusBar, PartZeroOfEveryState) {
  struct Case {
    const char* state;
    std::function<void(CConsoleStatusBar&)> apply;
    std::string text;
    int icon;
  };
  // Each case gets a freshly set up bar, applies one sequence of calls, then checks part 0's text
  // and icon.
  const Case cases[] = {
      {"idle transfer", [](CConsoleStatusBar& b) { b.SetConsoleMode(0); }, plat::LoadString(181), 0},
      {"idle database", [](CConsoleStatusBar& b) { b.SetConsoleMode(1); }, plat::LoadString(182), 10},
      {"sending", [](CConsoleStatusBar& b) { b.SetMode(3, 1); }, Cp932("ファイルの送信中..."), 11},
      {"receiving", [](CConsoleStatusBar& b) { b.SetMode(3, 2); }, Cp932("ファイルの受信中..."), 9},
      {"connecting", [](CConsoleStatusBar& b) { b.SetMode(3, 3); }, Cp932("サーバーと接続中..."), 8},
      {"counting", [](CConsoleStatusBar& b) { b.SetMode(3, 4); }, Cp932("ファイル数の確認中..."), 25},
      {"index", [](CConsoleStatusBar& b) { b.SetMode(3, 5); }, Cp932("インデックスの確認中..."), 25},
      {"creating", [](CConsoleStatusBar& b) { b.SetMode(3, 6); }, Cp932("データベースの作成中..."), 26},
      {"scheduled", [](CConsoleStatusBar& b) { b.ShowScheduledStart(kStart); }, ScheduledText(kStart), 23},
      {"countdown keeps the icon",
       [](CConsoleStatusBar& b) {
         b.ShowScheduledStart(kStart);
         // Now is 61 seconds before the start, so one minute and one second is appended to the
         // scheduled text and the scheduled icon stays.
         b.ShowCountdown(kStart, kStart - 61);
       },
       ScheduledText(kStart) + Cp932("(1分と1秒後)"), 23},
      {"stopping", [](CConsoleStatusBar& b) { b.ShowStopping(); }, Cp932("処理を停止中..."), 21},
      {"a run's end",
       [](CConsoleStatusBar& b) {
         b.SetMode(3, 1);
         // Reset after a run returns part 0 to the same text and icon as idle console mode 0.
         b.Reset();
       },
       plat::LoadString(181), 0},
      {"armed, then the console switch",
       [](CConsoleStatusBar& b) {
         b.SetRunMode(1);
         b.ShowScheduledStart(kStart);
         // While a start is armed, switching console mode keeps the scheduled text and icon.
         b.SetConsoleMode(0);
       },
       ScheduledText(kStart), 23},
      {"armed start cancelled",
       [](CConsoleStatusBar& b) {
         b.SetRunMode(1);
         b.ShowScheduledStart(kStart);
         b.SetRunMode(0);
         // Once the run mode is cleared, RefreshMode redraws part 0 as idle.
         b.RefreshMode();
       },
       plat::LoadString(181), 0},
  };
  for (const Case& c : cases) {
    TestStatusBar bar;
    bar.Setup();
    c.apply(bar);
    EXPECT_EQ(bar.GetPartText(0), c.text) << c.state;
    EXPECT_EQ(bar.GetPartIcon(0), c.icon) << c.state;
  }
}

// A day or more shows days and hours, an hour or more shows hours and minutes, then minutes and
// seconds, then seconds alone. 90061 seconds is 1 day, 1 hour, 1 minute and 1 second, but only the
// two largest units are shown. Zero and negative values show 0 seconds.
TEST(ConsoleStatusBar, CountdownTexts) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {{90061, "(1日と1時間後)"}, {86400, "(1日と0時間後)"}, {3601, "(1時間と0分後)"}, {3599, "(59分と59秒後)"},
               {61, "(1分と1秒後)"},      {59, "(59秒後)"},          {1, "(1秒後)"},          {0, "(0秒後)"},
               {-1, "(0秒後)"},           {-90061, "(0秒後)"}};
  for (const auto& c : cases) EXPECT_EQ(CConsoleStatusBar::CountdownText(c.seconds), Cp932(c.text)) << c.seconds;
  TestStatusBar bar;
  bar.ShowCountdown(kStart, kStart + 5);  // a tick past the start shows no negative time
  EXPECT_EQ(bar.GetPartText(0), ScheduledText(kStart) + Cp932("(0秒後)"));
}

TEST(ConsoleStatusBar, ProgressRangeTakesTheWholeCount) {
  // Counts above 65535 are kept whole rather than cut to 16 bits. Three steps never pass the
  // range: count 0 stays at 0, and count 3 reaches 3.
  for (int count : {0, 3, 65535, 65536, 65537, 200000}) {
    TestStatusBar bar;
    bar.SetMode(count, 1);
    EXPECT_EQ(bar.GetProgressRange(), count);
    EXPECT_EQ(bar.GetProgressPos(), 0);
    for (int i = 0; i < 3; ++i) bar.StepProgress();
    EXPECT_EQ(bar.GetProgressPos(), std::min(count, 3)) << count;
  }
}

TEST(ConsoleStatusBar, FinishedCounterFollowsTheRunModeAndTheConsole) {
  int keyStats = 7;
  TestStatusBar bar;
  bar.Setup();
  // The database console's part 3 comes from this callback at each redraw, so changing keyStats
  // later shows up at the next update.
  bar.SetDatabaseConfig([&] { return keyStats; });
  // A transfer run counts finished servers in part 3.
  bar.SetMode(5, 1);
  bar.IncrementFinished();
  bar.IncrementFinished();
  EXPECT_EQ(bar.GetFinishedCount(), 2);
  EXPECT_EQ(bar.GetPartText(3), "2");
  // Shown in the database console, a finished server changes the count but not part 3.
  bar.SetConsoleMode(1);
  EXPECT_EQ(bar.GetPartText(3), "7");
  bar.IncrementFinished();
  EXPECT_EQ(bar.GetFinishedCount(), 3);
  EXPECT_EQ(bar.GetPartText(3), "7");
  // A database creation run shows the key statistics in the database console.
  bar.SetMode(10, 6);
  // Starting a database creation run clears the finished count; a finished step there redraws part
  // 3 from the callback without counting.
  EXPECT_EQ(bar.GetFinishedCount(), 0);
  keyStats = 9;
  bar.IncrementFinished();
  EXPECT_EQ(bar.GetPartText(3), "9");
  EXPECT_EQ(bar.GetFinishedCount(), 0);
  // Counting files (mode 4) and idle change nothing.
  bar.SetMode(10, 4);
  bar.IncrementFinished();
  bar.Reset();
  bar.IncrementFinished();
  EXPECT_EQ(bar.GetFinishedCount(), 0);
  bar.SetConsoleMode(0);
  EXPECT_EQ(bar.GetPartText(3), "0");
  bar.SetMode(2, 2);
  bar.IncrementFinished();
  bar.ResetFinishedCount();
  EXPECT_EQ(bar.GetPartText(3), "0");
  EXPECT_EQ(bar.GetFinishedCount(), 0);
}

TEST(ConsoleStatusBar, CountsProfileAndTexts) {
  CConfigServer servers{CProfileContext::None()};
  servers.AddItem(servers.CreateItem());
  servers.AddItem(servers.CreateItem());
  TestStatusBar bar;
  bar.Setup();
  // Without a server page, part 2 stays empty; once one is set, it shows that page's item count,
  // two here.
  bar.UpdateServerCount();  // no server page yet
  EXPECT_EQ(bar.GetPartText(2), "");
  bar.SetServerConfig(&servers);
  bar.UpdateServerCount();
  EXPECT_EQ(bar.GetPartText(2), "2");
  bar.SetFoundCount(40);  // only in the database console
  EXPECT_EQ(bar.GetPartText(2), "2");
  bar.SetConsoleMode(1);
  bar.SetFoundCount(40);
  EXPECT_EQ(bar.GetPartText(2), "40");
  bar.UpdateServerCount();  // only in the file-transfer console
  EXPECT_EQ(bar.GetPartText(2), "40");

  // A profile name shows icon 20 in part 6; an empty name clears the text and sets ICON_NONE.
  bar.SetProfileName("/profiles/dest.ini");
  EXPECT_EQ(bar.GetPartIcon(6), 20);
  bar.SetProfileName("");
  EXPECT_EQ(bar.GetPartText(6), "");
  EXPECT_EQ(bar.GetPartIcon(6), CConsoleStatusBar::ICON_NONE);

  bar.SetConcurrencyText("5");
  EXPECT_EQ(bar.GetPartText(4), "5");
  // A status text id replaces part 0 with that string.
  bar.SetStatusTextId(118);
  EXPECT_EQ(bar.GetPartText(0), plat::LoadString(118));
  bar.SetProfileItemCount(4);
  EXPECT_EQ(bar.GetProfileItemCount(), 4);
}

TEST(ConsoleStatusBar, CommandTipIsTheFirstLineOfTheCommandsString) {
  TestStatusBar bar;
  // The tip persists between calls: an id outside the tip set leaves the previous tip, while a tip
  // command with no string clears it.
  bar.SetCommandTip(32771);
  EXPECT_EQ(bar.GetCommandTip(), Cp932("サーバープロファイルを開きます。"));
  bar.SetCommandTip(32793);  // not one of the tip commands: unchanged
  EXPECT_EQ(bar.GetCommandTip(), Cp932("サーバープロファイルを開きます。"));
  bar.SetCommandTip(32789);
  EXPECT_EQ(bar.GetCommandTip(), Cp932("構成ファイルを編集します。"));
  bar.SetCommandTip(32776);  // a tip command without a string
  EXPECT_EQ(bar.GetCommandTip(), "");
}

}  // namespace
