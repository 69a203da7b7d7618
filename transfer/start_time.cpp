#include "transfer/start_time.h"

#include <cctype>
#include <climits>

namespace start_time {

std::string FormatLocal(std::time_t t, const char* format) {
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[64];
  return std::strftime(buf, sizeof buf, format, &tm) ? std::string(buf) : std::string();
}

int ParseNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > INT_MAX) value = INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

namespace {
Fields FromTm(const std::tm& tm) {
  return Fields{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

// Local time of the fields at second 0, with the daylight-saving state left to the system.
std::time_t MakeLocal(const Fields& f, std::tm& out) {
  out = std::tm{};
  out.tm_year = f.year - 1900;
  out.tm_mon = f.month - 1;
  out.tm_mday = f.day;
  out.tm_hour = f.hour;
  out.tm_min = f.minute;
  out.tm_isdst = -1;
  return std::mktime(&out);
}
}  // namespace

Fields Today(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  return FromTm(tm);
}

Fields Tomorrow(std::time_t now) {
  std::tm tm{};
  localtime_r(&now, &tm);
  const Fields today = FromTm(tm);
  // The next calendar day at noon, away from any daylight-saving change of the night.
  Fields noon{today.year, today.month, today.day + 1, 12, 0};
  std::tm next{};
  MakeLocal(noon, next);
  Fields out = FromTm(next);
  out.hour = today.hour;
  out.minute = today.minute;
  return out;
}

Result MakeStartTime(const Fields& f) {
  Result r;
  auto refuse = [&r](UINT id, Field field) {
    r.messageId = id;
    r.field = field;
    return r;
  };
  if (f.month < 1 || f.month > 12) return refuse(IDS_MONTH_RANGE, Field::Month);
  if (f.day < 1 || f.day > 31) return refuse(IDS_DAY_RANGE, Field::Day);
  if (f.hour < 0 || f.hour > 23) return refuse(IDS_HOUR_RANGE, Field::Hour);
  if (f.minute < 0 || f.minute > 59) return refuse(IDS_MINUTE_RANGE, Field::Minute);
  if (f.year < 1970 || f.year > 9999) return refuse(IDS_NO_SUCH_DATE, Field::Year);
  std::tm tm{};
  const std::time_t t = MakeLocal(f, tm);
  if (t == -1) return refuse(IDS_NO_SUCH_DATE, Field::Year);
  // A day past the month's end is a day of the next month; a clock time that the day skips (a
  // daylight-saving change) does not exist.
  if (tm.tm_hour != f.hour || tm.tm_min != f.minute) return refuse(IDS_NO_SUCH_DATE, Field::Hour);
  r.time = t;
  return r;
}

}  // namespace start_time
