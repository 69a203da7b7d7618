/*
 * Checks trigger rules against hand-picked calendar minutes. Small builders fill a TASK_TRIGGER
 * starting at 09:00 on a begin date for each trigger kind, and each Case pairs one with a
 * LocalMinute and whether TriggerFiresAt should report a firing then. Two further tests cover the
 * records that IsValidTrigger refuses and the minute format that ParseLocalMinute accepts.
 */
#include "platform/task_trigger.h"

#include <gtest/gtest.h>

namespace {
// The begin date is also where day and week counting starts for interval triggers, as the
// every-3-days and every-2-weeks cases show.
TASK_TRIGGER Base(TASK_TRIGGER_TYPE type, int y, int m, int d, int hour = 9, int minute = 0) {
  TASK_TRIGGER t{};
  t.cbTriggerSize = sizeof t;
  t.TriggerType = type;
  t.wBeginYear = static_cast<WORD>(y), t.wBeginMonth = static_cast<WORD>(m), t.wBeginDay = static_cast<WORD>(d);
  t.wStartHour = static_cast<WORD>(hour), t.wStartMinute = static_cast<WORD>(minute);
  return t;
}
TASK_TRIGGER Daily(int n, int y, int m, int d) {
  TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_DAILY, y, m, d);
  t.Type.Daily.DaysInterval = static_cast<WORD>(n);
  return t;
}
TASK_TRIGGER Weekly(int n, WORD days, int y, int m, int d) {
  TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_WEEKLY, y, m, d);
  t.Type.Weekly.WeeksInterval = static_cast<WORD>(n);
  t.Type.Weekly.rgfDaysOfTheWeek = days;
  return t;
}
TASK_TRIGGER MonthlyDate(int day, WORD months, int y, int m, int d) {
  TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_MONTHLYDATE, y, m, d);
  // Day d sets bit d−1 of rgfDays; for example, day 31 is 1u << 30.
  t.Type.MonthlyDate.rgfDays = 1u << (day - 1);
  t.Type.MonthlyDate.rgfMonths = months;
  return t;
}
TASK_TRIGGER MonthlyDow(WORD week, WORD days, WORD months, int y, int m, int d) {
  TASK_TRIGGER t = Base(TASK_TIME_TRIGGER_MONTHLYDOW, y, m, d);
  t.Type.MonthlyDOW.wWhichWeek = week;
  t.Type.MonthlyDOW.rgfDaysOfTheWeek = days;
  t.Type.MonthlyDOW.rgfMonths = months;
  return t;
}

// what names the case in the failure output, and fires is the expected answer at minute at.
struct Case {
  const char* what;
  TASK_TRIGGER trigger;
  plat::LocalMinute at;
  bool fires;
};

plat::LocalMinute At(int y, int m, int d, int hour = 9, int minute = 0) { return {y, m, d, hour, minute}; }

TEST(TaskTrigger, FiresOnTheDaysOfItsSchedule) {
  const TASK_TRIGGER weekdays = Weekly(1, 0x3E, 2024, 5, 1);  // Monday to Friday from Wed 2024-05-01
  const TASK_TRIGGER every3 = Daily(3, 2024, 1, 30);
  const TASK_TRIGGER biweekly = Weekly(2, TASK_MONDAY | TASK_WEDNESDAY, 2024, 5, 1);  // week of Sun 04-28
  const TASK_TRIGGER day31 = MonthlyDate(31, TASK_ALL_MONTHS, 2024, 1, 1);
  const TASK_TRIGGER day29 = MonthlyDate(29, TASK_ALL_MONTHS, 2023, 1, 1);
  const TASK_TRIGGER lastSunday = MonthlyDow(TASK_LAST_WEEK, TASK_SUNDAY, TASK_ALL_MONTHS, 2024, 1, 1);
  // The case names below show 0x41 as January and July.
  const TASK_TRIGGER secondMonday = MonthlyDow(TASK_SECOND_WEEK, TASK_MONDAY, 0x41, 2024, 1, 1);
  const TASK_TRIGGER once = Base(TASK_TIME_TRIGGER_ONCE, 2024, 5, 1, 23, 59);
  TASK_TRIGGER ended = Daily(1, 2024, 5, 1);
  ended.rgFlags = TASK_TRIGGER_FLAG_HAS_END_DATE;
  // The end date is inclusive: May 3 still fires, May 4 does not.
  ended.wEndYear = 2024, ended.wEndMonth = 5, ended.wEndDay = 3;
  TASK_TRIGGER disabled = Daily(1, 2024, 5, 1);
  disabled.rgFlags = TASK_TRIGGER_FLAG_DISABLED;

  // every3 begins Jan 30, so Feb 2 is day 3 and Feb 29 is day 30, both multiples of 3, while Mar 1
  // is day 31. biweekly counts from the week of Sun Apr 28. Mon Apr 29 lies in that week but
  // before the begin date, May 6 falls in an off week, and May 13 and May 27 are two and four
  // weeks on.
  const Case cases[] = {
      {"daily on its begin date", Daily(1, 2024, 5, 1), At(2024, 5, 1), true},
      {"daily the day before its begin date", Daily(1, 2024, 5, 1), At(2024, 4, 30), false},
      {"daily a minute late", Daily(1, 2024, 5, 1), At(2024, 5, 2, 9, 1), false},
      {"daily an hour early", Daily(1, 2024, 5, 1), At(2024, 5, 2, 8, 0), false},
      {"every 3 days: begin", every3, At(2024, 1, 30), true},
      {"every 3 days: next day", every3, At(2024, 1, 31), false},
      {"every 3 days: across the month end", every3, At(2024, 2, 2), true},
      {"every 3 days: one after", every3, At(2024, 2, 3), false},
      {"every 3 days: on the leap day", every3, At(2024, 2, 29), true},
      {"every 3 days: not the day after it", every3, At(2024, 3, 1), false},
      {"weekdays: Friday", weekdays, At(2024, 5, 3), true},
      {"weekdays: Saturday", weekdays, At(2024, 5, 4), false},
      {"weekdays: Sunday", weekdays, At(2024, 5, 5), false},
      {"weekdays: Monday", weekdays, At(2024, 5, 6), true},
      {"every 2 weeks: Monday of the begin week, before the begin date", biweekly, At(2024, 4, 29), false},
      {"every 2 weeks: Wednesday, the begin date", biweekly, At(2024, 5, 1), true},
      {"every 2 weeks: Monday of the week after", biweekly, At(2024, 5, 6), false},
      {"every 2 weeks: Monday two weeks on", biweekly, At(2024, 5, 13), true},
      {"every 2 weeks: Wednesday two weeks on", biweekly, At(2024, 5, 15), true},
      {"every 2 weeks: Friday two weeks on", biweekly, At(2024, 5, 17), false},
      {"every 2 weeks: Monday across the month end", biweekly, At(2024, 5, 27), true},
      {"day 31: January", day31, At(2024, 1, 31), true},
      {"day 31: no run in April", day31, At(2024, 4, 30), false},
      {"day 31: not on May 1 either", day31, At(2024, 5, 1), false},
      {"day 29: February of a leap year", day29, At(2024, 2, 29), true},
      {"day 29: no run in February 2023", day29, At(2023, 3, 1), false},
      {"day 15 of January and July only: July", MonthlyDate(15, 0x41, 2024, 1, 1), At(2024, 7, 15), true},
      {"day 15 of January and July only: June", MonthlyDate(15, 0x41, 2024, 1, 1), At(2024, 6, 15), false},
      {"last Sunday: 2024-03-31", lastSunday, At(2024, 3, 31), true},
      {"last Sunday: 2024-03-24 is the fourth", lastSunday, At(2024, 3, 24), false},
      {"last Sunday: 2024-02-25 in a 29-day February", lastSunday, At(2024, 2, 25), true},
      {"last Sunday: 2024-06-30, a fifth Sunday", lastSunday, At(2024, 6, 30), true},
      {"last Sunday: 2024-06-23 is not the last", lastSunday, At(2024, 6, 23), false},
      {"second Monday of January", secondMonday, At(2024, 1, 8), true},
      {"first Monday of January", secondMonday, At(2024, 1, 1), false},
      {"second Monday of February, a month not ticked", secondMonday, At(2024, 2, 12), false},
      {"second Monday of July", secondMonday, At(2024, 7, 8), true},
      {"once on its date", once, At(2024, 5, 1, 23, 59), true},
      {"once a day later", once, At(2024, 5, 2, 23, 59), false},
      {"end date: last day", ended, At(2024, 5, 3), true},
      {"end date: after it", ended, At(2024, 5, 4), false},
      {"disabled", disabled, At(2024, 5, 1), false},
  };
  // A failure names the case through its what text.
  for (const Case& c : cases) EXPECT_EQ(plat::TriggerFiresAt(c.trigger, c.at), c.fires) << c.what;
}

TEST(TaskTrigger, RefusesRecordsItCannotRun) {
  TASK_TRIGGER ok = Daily(1, 2024, 5, 1);
  EXPECT_TRUE(plat::IsValidTrigger(ok));
  struct Bad {
    const char* what;
    TASK_TRIGGER t;
  };
  // Each copy of ok breaks one field, so each refusal comes from that field alone.
  TASK_TRIGGER size = ok, date = ok, hour = ok, zero = ok, idle = ok;
  size.cbTriggerSize = 40;
  // February 30 is not a date in any year.
  date.wBeginMonth = 2, date.wBeginDay = 30;
  hour.wStartHour = 24;
  zero.Type.Daily.DaysInterval = 0;
  // An idle trigger depends on an event rather than a time of day.
  idle.TriggerType = TASK_EVENT_TRIGGER_ON_IDLE;
  const Bad bad[] = {
      {"size", size},
      {"February 30", date},
      {"hour 24", hour},
      {"interval 0", zero},
      {"idle trigger", idle},
      {"no weekday", Weekly(1, 0, 2024, 5, 1)},
      {"no month", MonthlyDate(1, 0, 2024, 5, 1)},
      {"week 6", MonthlyDow(6, TASK_MONDAY, TASK_ALL_MONTHS, 2024, 5, 1)},
  };
  for (const Bad& b : bad) EXPECT_FALSE(plat::IsValidTrigger(b.t)) << b.what;
}

TEST(TaskTrigger, ParsesTheRunnersMinute) {
  plat::LocalMinute m;
  // The format is YYYY-MM-DDTHH:MM. 2024 is a leap year, so February 29 parses.
  ASSERT_TRUE(plat::ParseLocalMinute("2024-02-29T23:59", &m));
  EXPECT_EQ(m.year, 2024);
  EXPECT_EQ(m.day, 29);
  EXPECT_EQ(m.minute, 59);
  // Refused in turn: February 29 of a common year, hour 24, a blank instead of T, trailing
  // characters, and an empty string.
  for (const char* bad : {"2023-02-29T10:00", "2024-05-01T24:00", "2024-05-01 10:00", "2024-05-01T10:00x", ""})
    EXPECT_FALSE(plat::ParseLocalMinute(bad, &m)) << bad;
}
}  // namespace
