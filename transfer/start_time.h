#pragma once
// The rules of the start-time page without its window: how its number edits are read, the day
// that "tomorrow" means, and the start time built from the typed fields with its checks.
#include <ctime>
#include <string>
#include <string_view>

#include "platform/win_types.h"
#include "resources/resource_ids.h"

namespace start_time {

// The edit a refusal puts the focus on.
enum class Field { None, Year, Month, Day, Hour, Minute };

struct Fields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};

struct Result {
  std::time_t time = -1;  // the local start time, second 0; -1 when refused
  UINT messageId = 0;     // 0 when taken
  Field field = Field::None;
};

// A local time in a strftime format ("%Y/%m/%d %H:%M").
std::string FormatLocal(std::time_t t, const char* format);

// An edit's text as a decimal number: optional leading blanks and a sign, then the leading
// digits; no digits give 0 (so an empty hour or minute is 0). Saturates instead of overflowing.
int ParseNumber(std::string_view text);

// The calendar date of today or of the next calendar day (not 24 hours later, which is another
// day across a daylight-saving change), as year, month and day; the clock fields are now's.
Fields Today(std::time_t now);
Fields Tomorrow(std::time_t now);

// Checks, in this order: month 1-12, day 1-31, hour 0-23, minute 0-59; then that the clock time
// exists that day (none skipped by a daylight-saving change). A day past the month's end counts
// on into the next month (31 April is 1 May). The start is that local time, second 0; a time
// already past is taken too (the run then starts at once).
Result MakeStartTime(const Fields& f);

}  // namespace start_time
