// The start-time rules of the start dialog: reading the number edits, today and tomorrow, and
// the start built from the typed fields, also across a daylight-saving change.
#include "transfer/start_time.h"

#include <cstdlib>
#include <ctime>
#include <string>

#include <gtest/gtest.h>


namespace {
using namespace start_time;

// Sets TZ for the test and restores it after.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (m_had) setenv("TZ", m_old.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  std::string m_old;
  bool m_had = false;
};

std::time_t Local(int y, int mo, int d, int h, int mi, int s = 0) {
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

TEST(StartTimeTest, NumberEditsReadAsTheirLeadingDecimalDigits) {
  const struct {
    const char* text;
    int value;
  } cases[] = {{"", 0}, {"7", 7}, {"07", 7}, {"  23", 23}, {"+5", 5}, {"-3", -3}, {"12ab", 12}, {"ab", 0},
               {"99999999999999", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

TEST(StartTimeTest, TypedFieldsGiveTheStartOrTheRefusalInThePagesOrder) {
  ZoneGuard zone("Asia/Tokyo");
  const struct {
    const char* name;
    Fields f;
    std::time_t expected;
    UINT message;
    Field field;
  } cases[] = {
      {"at a time today", {2030, 4, 10, 18, 5}, Local(2030, 4, 10, 18, 5), 0, Field::None},
      {"the current minute is not past", {2030, 4, 10, 9, 30}, Local(2030, 4, 10, 9, 30), 0, Field::None},
      {"tomorrow before today's clock", {2030, 4, 11, 8, 0}, Local(2030, 4, 11, 8, 0), 0, Field::None},
      {"a past minute starts at once", {2030, 4, 10, 9, 29}, Local(2030, 4, 10, 9, 29), 0, Field::None},
      {"yesterday starts at once", {2030, 4, 9, 23, 59}, Local(2030, 4, 9, 23, 59), 0, Field::None},
      {"month 13 first", {2030, 13, 40, 24, 60}, -1, IDS_MONTH_RANGE, Field::Month},
      {"month 0", {2030, 0, 1, 0, 0}, -1, IDS_MONTH_RANGE, Field::Month},
      {"day 0", {2030, 5, 0, 0, 0}, -1, IDS_DAY_RANGE, Field::Day},
      {"day 32 before hour 24", {2030, 5, 32, 24, 0}, -1, IDS_DAY_RANGE, Field::Day},
      {"hour 24", {2030, 5, 1, 24, 0}, -1, IDS_HOUR_RANGE, Field::Hour},
      {"minute 60", {2030, 5, 1, 0, 60}, -1, IDS_MINUTE_RANGE, Field::Minute},
      {"31 April is 1 May", {2030, 4, 31, 10, 0}, Local(2030, 5, 1, 10, 0), 0, Field::None},
      {"31 December stays in its year", {2030, 12, 31, 23, 59}, Local(2030, 12, 31, 23, 59), 0, Field::None},
      {"30 February is 2 March", {2030, 2, 30, 10, 0}, Local(2030, 3, 2, 10, 0), 0, Field::None},
      {"29 February of a leap year", {2032, 2, 29, 10, 0}, Local(2032, 2, 29, 10, 0), 0, Field::None},
      {"29 February of another year is 1 March", {2031, 2, 29, 10, 0}, Local(2031, 3, 1, 10, 0), 0, Field::None},
      {"year 0", {0, 5, 1, 10, 0}, -1, IDS_NO_SUCH_DATE, Field::Year},
      {"year 10000", {10000, 5, 1, 10, 0}, -1, IDS_NO_SUCH_DATE, Field::Year},
  };
  for (const auto& c : cases) {
    const Result r = MakeStartTime(c.f);
    EXPECT_EQ(r.messageId, c.message) << c.name;
    EXPECT_EQ(r.field, c.field) << c.name;
    EXPECT_EQ(r.time, c.expected) << c.name;
  }
}

TEST(StartTimeTest, TomorrowIsTheNextCalendarDayAlsoAcrossADaylightSavingChange) {
  ZoneGuard zone("Europe/Berlin");
  const struct {
    const char* name;
    std::time_t now;
    Fields date;
  } cases[] = {
      // The clocks go forward in the night of 30 March 2030: that day has 23 hours.
      {"23:30 before the spring change", Local(2030, 3, 30, 23, 30), {2030, 3, 31, 23, 30}},
      {"00:30 on the short day", Local(2030, 3, 31, 0, 30), {2030, 4, 1, 0, 30}},
      // The clocks go back in the night of 27 October 2030: that day has 25 hours.
      {"00:30 on the long day", Local(2030, 10, 27, 0, 30), {2030, 10, 28, 0, 30}},
      {"23:30 on the long day", Local(2030, 10, 27, 23, 30), {2030, 10, 28, 23, 30}},
      {"the last day of a year", Local(2030, 12, 31, 12, 0), {2031, 1, 1, 12, 0}},
  };
  for (const auto& c : cases) {
    const Fields t = Tomorrow(c.now);
    EXPECT_EQ(t.year, c.date.year) << c.name;
    EXPECT_EQ(t.month, c.date.month) << c.name;
    EXPECT_EQ(t.day, c.date.day) << c.name;
    EXPECT_EQ(t.hour, c.date.hour) << c.name;
    // The start typed for tomorrow at the same clock time is that time of the next day, not
    // 86,400 seconds later.
    const Result r = MakeStartTime(t);
    EXPECT_EQ(r.messageId, 0u) << c.name;
    EXPECT_EQ(r.time, Local(c.date.year, c.date.month, c.date.day, c.date.hour, c.date.minute)) << c.name;
  }
  // 24 hours after 00:30 on the short day would be 01:30 of the next day, not 00:30.
  EXPECT_NE(Local(2030, 3, 31, 0, 30) + 86400, Local(2030, 4, 1, 0, 30));
}

TEST(StartTimeTest, AClockTimeSkippedByTheSpringChangeDoesNotExist) {
  ZoneGuard zone("Europe/Berlin");
  const Result skipped = MakeStartTime({2030, 3, 31, 2, 30});
  EXPECT_EQ(skipped.messageId, IDS_NO_SUCH_DATE);
  EXPECT_EQ(skipped.field, Field::Hour);
  EXPECT_EQ(MakeStartTime({2030, 3, 31, 3, 30}).messageId, 0u);
}

}  // namespace
