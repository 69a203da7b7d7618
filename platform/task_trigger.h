#pragma once
// Schedule triggers of a scheduled task: the 48-byte trigger record and the function that tells
// whether a trigger starts its task in a given local minute.
#include <cstdint>

#include "platform/win_types.h"

using WORD = std::uint16_t;

enum TASK_TRIGGER_TYPE : std::int32_t {
  TASK_TIME_TRIGGER_ONCE = 0,
  TASK_TIME_TRIGGER_DAILY = 1,
  TASK_TIME_TRIGGER_WEEKLY = 2,
  TASK_TIME_TRIGGER_MONTHLYDATE = 3,
  TASK_TIME_TRIGGER_MONTHLYDOW = 4,
  TASK_EVENT_TRIGGER_ON_IDLE = 5,
  TASK_EVENT_TRIGGER_AT_SYSTEMSTART = 6,
  TASK_EVENT_TRIGGER_AT_LOGON = 7,
};

// Week of the month of a monthly day-of-week trigger.
enum : WORD { TASK_FIRST_WEEK = 1, TASK_SECOND_WEEK = 2, TASK_THIRD_WEEK = 3, TASK_FOURTH_WEEK = 4, TASK_LAST_WEEK = 5 };

// Day bits (rgfDaysOfTheWeek) and month bits (rgfMonths).
enum : WORD {
  TASK_SUNDAY = 0x1,
  TASK_MONDAY = 0x2,
  TASK_TUESDAY = 0x4,
  TASK_WEDNESDAY = 0x8,
  TASK_THURSDAY = 0x10,
  TASK_FRIDAY = 0x20,
  TASK_SATURDAY = 0x40,
};
enum : WORD { TASK_JANUARY = 0x1, TASK_DECEMBER = 0x800, TASK_ALL_MONTHS = 0xFFF };

// rgFlags of a trigger.
enum : DWORD {
  TASK_TRIGGER_FLAG_HAS_END_DATE = 0x1,
  TASK_TRIGGER_FLAG_KILL_AT_DURATION_END = 0x2,
  TASK_TRIGGER_FLAG_DISABLED = 0x4,
};

struct DAILY {
  WORD DaysInterval;
};
struct WEEKLY {
  WORD WeeksInterval;
  WORD rgfDaysOfTheWeek;
};
struct MONTHLYDATE {
  DWORD rgfDays;  // bit d-1 for day d
  WORD rgfMonths;
};
struct MONTHLYDOW {
  WORD wWhichWeek;
  WORD rgfDaysOfTheWeek;
  WORD rgfMonths;
};
union TRIGGER_TYPE_UNION {
  DAILY Daily;
  WEEKLY Weekly;
  MONTHLYDATE MonthlyDate;
  MONTHLYDOW MonthlyDOW;
};

struct TASK_TRIGGER {
  WORD cbTriggerSize;
  WORD Reserved1;
  WORD wBeginYear;
  WORD wBeginMonth;
  WORD wBeginDay;
  WORD wEndYear;
  WORD wEndMonth;
  WORD wEndDay;
  WORD wStartHour;
  WORD wStartMinute;
  DWORD MinutesDuration;
  DWORD MinutesInterval;
  DWORD rgFlags;
  TASK_TRIGGER_TYPE TriggerType;
  TRIGGER_TYPE_UNION Type;
  WORD Reserved2;
  WORD wRandomMinutesInterval;
};
static_assert(sizeof(TASK_TRIGGER) == 48, "TASK_TRIGGER keeps its 48-byte layout");

namespace plat {
// A minute of local time.
struct LocalMinute {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
};

// True when the record describes a schedule this scheduler can run: size 48, a time trigger
// (once, daily, weekly, monthly by date, monthly by week), a real begin date (and end date when
// flagged), a start time within the day, intervals of at least 1, at least one day and month.
bool IsValidTrigger(const TASK_TRIGGER& t);

// True when the trigger starts its task at minute m: the start time on a day of the schedule,
// not before the begin date, not after the end date when it has one, and not when disabled.
// Daily: every n days counted from the begin date. Weekly: every n weeks counted from the week
// (Sunday to Saturday) holding the begin date, on the ticked days. Monthly by date: the ticked
// days of the ticked months (a day the month lacks does not run). Monthly by week: the first to
// fourth, or the last, ticked weekday of the ticked months. Once: the begin date.
bool TriggerFiresAt(const TASK_TRIGGER& t, const LocalMinute& m);

// The local minute of a time_t, and the minute given as "yyyy-MM-ddTHH:mm" (false when malformed
// or not a real date and time).
LocalMinute ToLocalMinute(long long unixTime);
bool ParseLocalMinute(const char* text, LocalMinute* out);
}  // namespace plat
