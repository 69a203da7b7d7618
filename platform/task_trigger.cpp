/*
 * Decides whether a fixed-layout schedule record fires in a given local minute, using std::chrono
 * calendar types for the date arithmetic. TriggerFiresAt validates the record with IsValidTrigger
 * first, then checks the start time, the begin and end dates, and the rule of the trigger type;
 * distances in days and weeks come from day numbers counted since the Unix epoch. ToLocalMinute
 * and ParseLocalMinute produce the LocalMinute values it tests.
 */
#include "platform/task_trigger.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace plat {
namespace {
using std::chrono::day;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::weekday;
using std::chrono::year;
using std::chrono::year_month_day;

year_month_day Ymd(int y, int m, int d) {
  // Nothing is validated here; an out-of-range value such as month 13 only makes ok() false, which
  // callers must check.
  return year_month_day{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
}

// Day bit of a weekday (Sunday 0x1 ... Saturday 0x40).
unsigned DayBit(weekday wd) { return 1u << wd.c_encoding(); }

// Day number of the Sunday that starts the week of d.
long long WeekStart(sys_days d) {
  // For a Wednesday (c_encoding 3) with day number N, this returns N-3, the preceding Sunday.
  return d.time_since_epoch().count() - static_cast<long long>(weekday{d}.c_encoding());
}
}  // namespace

bool IsValidTrigger(const TASK_TRIGGER& t) {
  if (t.cbTriggerSize != sizeof(TASK_TRIGGER)) return false;
  // The begin date must be a real calendar date in year 1601 or later.
  if (!Ymd(t.wBeginYear, t.wBeginMonth, t.wBeginDay).ok() || t.wBeginYear < 1601) return false;
  if ((t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) && !Ymd(t.wEndYear, t.wEndMonth, t.wEndDay).ok()) return false;
  if (t.wStartHour > 23 || t.wStartMinute > 59) return false;
  switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
      return true;
    case TASK_TIME_TRIGGER_DAILY:
      return t.Type.Daily.DaysInterval >= 1;
    case TASK_TIME_TRIGGER_WEEKLY:
      // 0x7F covers the seven day bits; any bit outside them is rejected, and at least one day
      // must be set.
      return t.Type.Weekly.WeeksInterval >= 1 && (t.Type.Weekly.rgfDaysOfTheWeek & 0x7F) != 0 &&
             (t.Type.Weekly.rgfDaysOfTheWeek & ~0x7F) == 0;
    case TASK_TIME_TRIGGER_MONTHLYDATE:
      // 0x7FFFFFFF covers days 1 to 31 (bit d-1); TASK_ALL_MONTHS covers the twelve month bits.
      return (t.Type.MonthlyDate.rgfDays & 0x7FFFFFFFu) != 0 && (t.Type.MonthlyDate.rgfDays & ~0x7FFFFFFFu) == 0 &&
             (t.Type.MonthlyDate.rgfMonths & TASK_ALL_MONTHS) != 0 && (t.Type.MonthlyDate.rgfMonths & ~TASK_ALL_MONTHS) == 0;
    case TASK_TIME_TRIGGER_MONTHLYDOW:
      return t.Type.MonthlyDOW.wWhichWeek >= TASK_FIRST_WEEK && t.Type.MonthlyDOW.wWhichWeek <= TASK_LAST_WEEK &&
             (t.Type.MonthlyDOW.rgfDaysOfTheWeek & 0x7F) != 0 && (t.Type.MonthlyDOW.rgfDaysOfTheWeek & ~0x7F) == 0 &&
             (t.Type.MonthlyDOW.rgfMonths & TASK_ALL_MONTHS) != 0 && (t.Type.MonthlyDOW.rgfMonths & ~TASK_ALL_MONTHS) == 0;
    default:
      return false;
  }
}

bool TriggerFiresAt(const TASK_TRIGGER& t, const LocalMinute& m) {
  // The record is checked again on every call, so an invalid record never fires.
  if (!IsValidTrigger(t) || (t.rgFlags & TASK_TRIGGER_FLAG_DISABLED)) return false;
  if (m.hour != t.wStartHour || m.minute != t.wStartMinute) return false;
  const year_month_day today = Ymd(m.year, m.month, m.day);
  // A LocalMinute built by hand may hold an impossible date; it never fires.
  if (!today.ok()) return false;
  const sys_days now{today};
  const sys_days begin{Ymd(t.wBeginYear, t.wBeginMonth, t.wBeginDay)};
  if (now < begin) return false;
  if ((t.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) && now > sys_days{Ymd(t.wEndYear, t.wEndMonth, t.wEndDay)}) return false;

  // month is 1 to 12 here because today.ok() passed; January is bit 0x1.
  const unsigned monthBit = 1u << (m.month - 1);
  const weekday wd{now};
  switch (t.TriggerType) {
    case TASK_TIME_TRIGGER_ONCE:
      return now == begin;
    case TASK_TIME_TRIGGER_DAILY:
      // now is not before begin, so the difference is never negative. With begin January 1 and
      // interval 3: January 4 fires (3 % 3), January 5 does not.
      return (now - begin).count() % t.Type.Daily.DaysInterval == 0;
    case TASK_TIME_TRIGGER_WEEKLY: {
      if (!(t.Type.Weekly.rgfDaysOfTheWeek & DayBit(wd))) return false;
      // Both values are Sundays, so the difference is a whole number of weeks. Begin on a
      // Wednesday, now on the next week's Monday: 1 week, so interval 2 does not fire. Days of the
      // begin week before the begin date were already refused above.
      const long long weeks = (WeekStart(now) - WeekStart(begin)) / 7;
      return weeks % t.Type.Weekly.WeeksInterval == 0;
    }
    case TASK_TIME_TRIGGER_MONTHLYDATE:
      // A day the month lacks, such as 31 in April, never occurs in m.day, so its bit never fires.
      return (t.Type.MonthlyDate.rgfMonths & monthBit) && (t.Type.MonthlyDate.rgfDays & (1u << (m.day - 1)));
    case TASK_TIME_TRIGGER_MONTHLYDOW: {
      if (!(t.Type.MonthlyDOW.rgfMonths & monthBit) || !(t.Type.MonthlyDOW.rgfDaysOfTheWeek & DayBit(wd))) return false;
      if (t.Type.MonthlyDOW.wWhichWeek == TASK_LAST_WEEK) {
        const unsigned lastDay = static_cast<unsigned>(std::chrono::year_month_day_last{year{m.year}, std::chrono::month_day_last{month{static_cast<unsigned>(m.month)}}}.day());
        // This is the last such weekday when the same weekday a week later falls past the month's
        // end: in a 31-day month, day 25 gives 32 > 31 and fires, day 24 gives 31 and does not.
        return static_cast<unsigned>(m.day) + 7 > lastDay;
      }
      // Days 1 to 7 make week 1, 8 to 14 week 2, and so on; days 29 to 31 give 5, which only the
      // last-week case above handles.
      return (m.day - 1) / 7 + 1 == t.Type.MonthlyDOW.wWhichWeek;
    }
    default:
      return false;
  }
}

LocalMinute ToLocalMinute(long long unixTime) {
  std::time_t tt = static_cast<std::time_t>(unixTime);
  std::tm tm{};
  // Converts using the process's local time zone.
  localtime_r(&tt, &tm);
  return LocalMinute{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

bool ParseLocalMinute(const char* text, LocalMinute* out) {
  if (!text) return false;
  LocalMinute m;
  int used = 0;
  // %n records how many characters were read, so trailing text is refused. Widths are maxima, so
  // "2024-1-5T9:3" also parses.
  if (std::sscanf(text, "%4d-%2d-%2dT%2d:%2d%n", &m.year, &m.month, &m.day, &m.hour, &m.minute, &used) != 5 ||
      text[used] != '\0')
    return false;
  if (m.year < 1 || !Ymd(m.year, m.month, m.day).ok() || m.hour < 0 || m.hour > 23 || m.minute < 0 || m.minute > 59)
    return false;
  *out = m;
  return true;
}
}  // namespace plat
