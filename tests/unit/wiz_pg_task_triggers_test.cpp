// The trigger pages without windows: the record and the summary each choice makes, and the
// evaluator's answer for the record at times it should and should not start the task.
#include "wizards/wiz_pg_task_triggers.h"

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/task_trigger.h"
#include "wizards/task_input_controls.h"

namespace {
// Summaries come out as CP932, so they are converted to UTF-8 to compare with the UTF-8 literals
// below.
std::string Utf8(const std::string& cp932) { return plat::cp932::ToUtf8Lossy(cp932); }

// One local minute and whether the record must start the task at it.
struct Fires {
  plat::LocalMinute at;
  bool fires;
};

// One page choice: make fills the record and summary, type is the expected TriggerType, checkUnion
// checks the member of the Type union for that type, and times are the firing checks.
struct PageCase {
  const char* what;
  std::function<void(TASK_TRIGGER&, std::string&)> make;
  TASK_TRIGGER_TYPE type;
  std::function<void(const TASK_TRIGGER&)> checkUnion;
  const char* summaryUtf8;
  std::vector<Fires> times;
};

// Builds a fresh page per call and sets the same begin date and time before the case's own setter,
// so the shared begin checks hold for every case.
template <class Page>
std::function<void(TASK_TRIGGER&, std::string&)> Make(std::function<void(Page&)> set) {
  return [set](TASK_TRIGGER& t, std::string& s) {
    Page page;
    page.m_strDate = "2024/05/01";
    page.m_strTime = "09:00";
    set(page);
    page.MakeTrigger(t, s);
  };
}

// Defaults to 09:00, the start time every case uses.
plat::LocalMinute At(int y, int m, int d, int hour = 9, int minute = 0) { return {y, m, d, hour, minute}; }

TEST(TaskTriggerPages, EachChoiceMakesItsRecordAndSummary) {
  using Day = CWizPgTaskDay;
  using Week = CWizPgTaskWeek;
  using Month = CWizPgTaskMonth;
  const PageCase cases[] = {
      {"day: every day", Make<Day>([](Day& p) { p.m_nChoice = Day::kEveryDay, p.m_nInterval = 7; }),
       TASK_TIME_TRIGGER_DAILY, [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.Daily.DaysInterval, 1); },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 毎日.",
       {{At(2024, 5, 1), true}, {At(2024, 5, 2), true}, {At(2024, 4, 30), false}, {At(2024, 5, 2, 9, 1), false}}},
      {"day: weekdays", Make<Day>([](Day& p) { p.m_nChoice = Day::kWeekdays; }), TASK_TIME_TRIGGER_WEEKLY,
       [](const TASK_TRIGGER& t) {
         // The Weekdays choice becomes a weekly record.
         EXPECT_EQ(t.Type.Weekly.WeeksInterval, 1);
         // 0x3E is TASK_MONDAY (0x2) through TASK_FRIDAY (0x20). So Friday 2024/05/03 and Monday
         // 05/06 fire, and the weekend between does not.
         EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0x3E);
       },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 毎週月、火、水、木、金曜日.",
       {{At(2024, 5, 3), true}, {At(2024, 5, 4), false}, {At(2024, 5, 5), false}, {At(2024, 5, 6), true}}},
      {"day: interval 1 is every day", Make<Day>([](Day& p) { p.m_nChoice = Day::kInterval, p.m_nInterval = 1; }),
       TASK_TIME_TRIGGER_DAILY, [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.Daily.DaysInterval, 1); },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 毎日.", {{At(2024, 5, 2), true}}},
      {"day: every 3 days", Make<Day>([](Day& p) { p.m_nChoice = Day::kInterval, p.m_nInterval = 3; }),
       TASK_TIME_TRIGGER_DAILY, [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.Daily.DaysInterval, 3); },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 3 日に 1 回.",
       {{At(2024, 5, 4), true}, {At(2024, 5, 3), false}, {At(2024, 5, 7), true}}},
      {"day: every 365 days", Make<Day>([](Day& p) { p.m_nChoice = Day::kInterval, p.m_nInterval = 365; }),
       TASK_TIME_TRIGGER_DAILY, [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.Daily.DaysInterval, 365); },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 365 日に 1 回.",
       {{At(2025, 5, 1), true}, {At(2025, 4, 30), false}}},
      {"week: every 2 weeks, Monday and Wednesday",
       Make<Week>([](Week& p) { p.m_nInterval = 2, p.m_wDays = TASK_MONDAY | TASK_WEDNESDAY; }),
       TASK_TIME_TRIGGER_WEEKLY,
       [](const TASK_TRIGGER& t) {
         // Every other week from the begin date, which is Wednesday 2024/05/01: it fires that day,
         // not on Monday 05/06 in the off week, then on 05/13 and 05/15.
         EXPECT_EQ(t.Type.Weekly.WeeksInterval, 2);
         // 0xA is TASK_MONDAY | TASK_WEDNESDAY.
         EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0xA);
       },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 2 週間に 1 回、月、水曜日.",
       {{At(2024, 5, 1), true}, {At(2024, 5, 6), false}, {At(2024, 5, 13), true}, {At(2024, 5, 15), true}}},
      {"week: every week, Sunday only", Make<Week>([](Week& p) { p.m_nInterval = 1, p.m_wDays = TASK_SUNDAY; }),
       TASK_TIME_TRIGGER_WEEKLY, [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.Weekly.rgfDaysOfTheWeek, 0x1); },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 毎週日曜日.", {{At(2024, 5, 5), true}, {At(2024, 5, 6), false}}},
      {"week: every 52 weeks, all days", Make<Week>([](Week& p) { p.m_nInterval = 52, p.m_wDays = 0x7F; }),
       TASK_TIME_TRIGGER_WEEKLY, [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.Weekly.WeeksInterval, 52); },
       "設定日: 2024/05/01, 開始時刻: 09:00 間隔: 52 週間に 1 回、月、火、水、木、金、土、日曜日.",
       {{At(2024, 5, 4), true}, {At(2024, 5, 5), false}, {At(2025, 4, 27), true}}},
      {"month: day 15 of every month", Make<Month>([](Month& p) { p.m_nMode = Month::kDayOfMonth, p.m_nDay = 15; }),
       TASK_TIME_TRIGGER_MONTHLYDATE,
       [](const TASK_TRIGGER& t) {
         // Day n sets bit n-1, so day 15 gives 1 << 14 = 0x4000. 0xFFF selects all twelve months
         // when the case sets none.
         EXPECT_EQ(t.Type.MonthlyDate.rgfDays, 0x4000u);
         EXPECT_EQ(t.Type.MonthlyDate.rgfMonths, 0xFFF);
       },
       "設定日: 2024/05/01, 開始時刻: 09:00  実行日: 毎月 15 日.",
       {{At(2024, 5, 15), true}, {At(2024, 12, 15), true}, {At(2024, 5, 16), false}}},
      {"month: day 31 of January and July",
       Make<Month>([](Month& p) { p.m_nMode = Month::kDayOfMonth, p.m_nDay = 31, p.m_wMonths = 0x41; }),
       TASK_TIME_TRIGGER_MONTHLYDATE,
       [](const TASK_TRIGGER& t) {
         // Day 31 sets bit 30. 0x41 is January (bit 0) and July (bit 6), as the summary's "1、7"
         // shows, so 08/31 does not fire.
         EXPECT_EQ(t.Type.MonthlyDate.rgfDays, 1u << 30);
         EXPECT_EQ(t.Type.MonthlyDate.rgfMonths, 0x41);
       },
       "設定日: 2024/05/01, 開始時刻: 09:00  実行日: 1、7 月 31 日.",
       {{At(2024, 7, 31), true}, {At(2024, 8, 31), false}, {At(2025, 1, 31), true}}},
      {"month: second Monday of January and July",
       Make<Month>([](Month& p) { p.m_nMode = Month::kWeekOfMonth, p.m_nWeek = 1, p.m_nWeekday = 0, p.m_wMonths = 0x41; }),
       TASK_TIME_TRIGGER_MONTHLYDOW,
       [](const TASK_TRIGGER& t) {
         // m_nWeek counts from zero, so 1 is the second week. m_nWeekday 0 becomes the Monday bit
         // 0x2: the page counts weekdays from Monday, while the bitmask starts at Sunday. July
         // 2024 begins on a Monday, so 07/08 fires; 08/12 is a second Monday, but August is not
         // chosen.
         EXPECT_EQ(t.Type.MonthlyDOW.wWhichWeek, 2);
         EXPECT_EQ(t.Type.MonthlyDOW.rgfDaysOfTheWeek, 0x2);
         EXPECT_EQ(t.Type.MonthlyDOW.rgfMonths, 0x41);
       },
       "設定日: 2024/05/01, 開始時刻: 09:00  実行日: 1、7 月の第 2 月曜日.",
       {{At(2024, 7, 8), true}, {At(2024, 7, 1), false}, {At(2024, 8, 12), false}, {At(2025, 1, 13), true}}},
      {"month: last Sunday of every month",
       Make<Month>([](Month& p) { p.m_nMode = Month::kWeekOfMonth, p.m_nWeek = 4, p.m_nWeekday = 6; }),
       TASK_TIME_TRIGGER_MONTHLYDOW,
       [](const TASK_TRIGGER& t) {
         // m_nWeek 4 maps to TASK_LAST_WEEK, and m_nWeekday 6 maps to Sunday (0x1). 2024/06/30 is
         // June's last Sunday, 06/23 is not, and 05/26 is May's last.
         EXPECT_EQ(t.Type.MonthlyDOW.wWhichWeek, TASK_LAST_WEEK);
         EXPECT_EQ(t.Type.MonthlyDOW.rgfDaysOfTheWeek, 0x1);
       },
       "設定日: 2024/05/01, 開始時刻: 09:00  実行日: 毎月最終 日曜日.",
       {{At(2024, 6, 30), true}, {At(2024, 6, 23), false}, {At(2024, 5, 26), true}}},
      {"month: first Friday of December",
       Make<Month>([](Month& p) { p.m_nMode = Month::kWeekOfMonth, p.m_nWeek = 0, p.m_nWeekday = 4, p.m_wMonths = 0x800; }),
       TASK_TIME_TRIGGER_MONTHLYDOW,
       [](const TASK_TRIGGER& t) { EXPECT_EQ(t.Type.MonthlyDOW.rgfDaysOfTheWeek, TASK_FRIDAY); },
       "設定日: 2024/05/01, 開始時刻: 09:00  実行日: 12 月の第 1 金曜日.",
       {{At(2024, 12, 6), true}, {At(2024, 12, 13), false}, {At(2024, 11, 1), false}}},
      {"once", Make<CWizPgTaskOnce>([](CWizPgTaskOnce&) {}), TASK_TIME_TRIGGER_ONCE, [](const TASK_TRIGGER&) {},
       "設定日: 2024/05/01, 開始時刻: 09:00", {{At(2024, 5, 1), true}, {At(2024, 5, 2), false}, {At(2024, 5, 1, 9, 1), false}}},
  };
  // The 52-week case shows that periods start on Sunday. Saturday 05/04 fires but Sunday 05/05
  // does not, since 04/28–05/04 is the first period, and the next starts 364 days later on
  // 2025/04/27.
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.what);
    TASK_TRIGGER t;
    // A member that MakeTrigger skipped would keep 0xCC bytes and fail the checks of rgFlags,
    // MinutesDuration and wEndYear below.
    std::memset(&t, 0xCC, sizeof t);  // every member is written
    // A non-empty start value shows that MakeTrigger replaces the summary rather than appending to
    // it.
    std::string summary = "old";
    c.make(t, summary);
    // 48 is sizeof(TASK_TRIGGER), which the record must state.
    EXPECT_EQ(t.cbTriggerSize, 48);
    EXPECT_EQ(t.TriggerType, c.type);
    EXPECT_EQ(t.wBeginYear, 2024);
    EXPECT_EQ(t.wBeginMonth, 5);
    EXPECT_EQ(t.wBeginDay, 1);
    EXPECT_EQ(t.wStartHour, 9);
    EXPECT_EQ(t.wStartMinute, 0);
    EXPECT_EQ(t.rgFlags, 0u);
    EXPECT_EQ(t.MinutesDuration, 0u);
    EXPECT_EQ(t.wEndYear, 0);
    c.checkUnion(t);
    EXPECT_EQ(Utf8(summary), c.summaryUtf8);
    // The record must pass the platform's validity check as well as give the right firing answers.
    EXPECT_TRUE(plat::IsValidTrigger(t));
    for (const Fires& f : c.times)
      EXPECT_EQ(plat::TriggerFiresAt(t, f.at), f.fires) << f.at.year << "-" << f.at.month << "-" << f.at.day << " "
                                                         << f.at.hour << ":" << f.at.minute;
  }
}

TEST(TaskTriggerPages, NumberBoxesKeepTheirLastValidPosition) {
  struct Case {
    const char* text;
    int lo, hi, last, position;
  } cases[] = {
      {"7", 1, 365, 1, 7},   {"365", 1, 365, 1, 365}, {"400", 1, 365, 12, 12}, {"0", 1, 52, 5, 5},
      {"", 1, 31, 9, 9},     {"052", 1, 52, 1, 52},   {"53", 1, 52, 52, 52},   {"31", 1, 31, 1, 31},
  };
  // An in-range number becomes the position, and anything else keeps the last one. For example,
  // "400" over 365 keeps 12, "0" under 1 keeps 5, empty keeps 9, "052" gives 52 and "53" keeps 52.
  for (const Case& c : cases) EXPECT_EQ(UpDownPosition(c.text, c.lo, c.hi, c.last), c.position) << c.text;
  // True only when the number is above the bound, and an empty box is never above it.
  EXPECT_TRUE(ExceedsBound("400", 365));
  EXPECT_FALSE(ExceedsBound("365", 365));
  EXPECT_TRUE(ExceedsBound("99", 52));
  EXPECT_TRUE(ExceedsBound("32", 31));
  EXPECT_FALSE(ExceedsBound("", 31));
}

TEST(TaskTriggerPages, DateAndTimeFieldsStepWithinTheirRange) {
  DateTimeFields d;
  ASSERT_TRUE(ParseDateText("2024/01/31", &d));
  StepDate(d, 1, +1);  // February has no 31st
  // Field 1 is the month: stepping it from January 31 clamps the day to 29, since 2024 is a leap
  // year.
  EXPECT_EQ(FormatDateText(d), "2024/02/29");
  StepDate(d, 2, +1);
  // The day field wraps from 29 to 01 within February, and the month does not change.
  EXPECT_EQ(FormatDateText(d), "2024/02/01");
  StepDate(d, 1, -2);
  // The month wraps from 2 down to 12 without touching the year.
  EXPECT_EQ(FormatDateText(d), "2024/12/01");
  // The refusals are a non-leap February 29, month 13, a missing day, a two-digit year with
  // trailing text, year 1600 and empty text.
  for (const char* bad : {"2023/02/29", "2024/13/01", "2024/5", "24/05/01x", "1600/01/01", ""})
    EXPECT_FALSE(ParseDateText(bad, &d)) << bad;
  DateTimeFields t;
  ASSERT_TRUE(ParseTimeText("23:59", &t));
  StepTime(t, 1, +1);
  // Minute 59 wraps to 00 without carrying into the hour.
  EXPECT_EQ(FormatTimeText(t), "23:00");
  StepTime(t, 0, +1);
  EXPECT_EQ(FormatTimeText(t), "00:00");
  for (const char* bad : {"24:00", "12:60", "12", "1:2:3", "ab:cd"}) EXPECT_FALSE(ParseTimeText(bad, &t)) << bad;
}

TEST(TaskTriggerPages, AOneTimeStartThatHasComeIsPast) {
  CWizPgTaskOnce page;
  page.m_strDate = "2024/05/01";
  page.m_strTime = "09:00";
  TASK_TRIGGER t;
  std::string summary;
  page.MakeTrigger(t, summary);
  // The start minute itself and every later minute count as passed, and any earlier minute does
  // not.
  EXPECT_TRUE(CWizPgTaskOnce::HasPassed(t, At(2024, 5, 1, 9, 0))) << "cron has started this minute already";
  EXPECT_TRUE(CWizPgTaskOnce::HasPassed(t, At(2025, 1, 1, 0, 0)));
  EXPECT_FALSE(CWizPgTaskOnce::HasPassed(t, At(2024, 5, 1, 8, 59)));
  EXPECT_FALSE(CWizPgTaskOnce::HasPassed(t, At(2023, 12, 31, 23, 59)));
}
}  // namespace
