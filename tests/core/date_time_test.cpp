#include "core/date_time.hpp"

#include <gtest/gtest.h>

namespace {

using core::DateTime;
using core::RegionalDateFormat;

TEST(UnixToDate, CountsSecondsFrom1970WithoutZoneShift) {
  const auto epoch = core::UnixToDate(0);
  ASSERT_TRUE(epoch);
  const core::CivilTime c = core::ToCivil(*epoch);
  EXPECT_EQ(c.year, 1970);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 1);
  EXPECT_EQ(c.hour, 0);

  const auto t = core::UnixToDate(1658311872);
  ASSERT_TRUE(t);
  const core::CivilTime d = core::ToCivil(*t);
  EXPECT_EQ((std::array{d.year, d.month, d.day, d.hour, d.minute, d.second}),
            (std::array{2022, 7, 20, 10, 11, 12}));
}

TEST(UnixToDate, GivesNoValueBeyondTheDateRange) {
  EXPECT_FALSE(core::UnixToDate(253402300800.0));  // 10000-01-01
  EXPECT_FALSE(core::UnixToDate(-1e12));
  EXPECT_TRUE(core::UnixToDate(4294967295.0));    // the largest on-board time
  EXPECT_TRUE(core::UnixToDate(-59011459200.0));  // 0100-01-01
}

TEST(CivilTime, RoundTripsAcrossCenturiesAndLeapDays) {
  for (std::int64_t s = -59011459200; s < 253402300799; s += 86399 * 97 + 13) {
    const DateTime t{s};
    EXPECT_EQ(core::FromCivil(core::ToCivil(t)), t) << s;
  }
  const core::CivilTime leap = core::ToCivil(DateTime{951782400});  // 2000-02-29
  EXPECT_EQ(leap.month, 2);
  EXPECT_EQ(leap.day, 29);
}

struct DateTextCase {
  const char* name;
  std::optional<DateTime> value;
  const char* expected;
};

class DateTextInCLocale : public ::testing::TestWithParam<DateTextCase> {};

TEST_P(DateTextInCLocale, WritesShortDateAndLongTime) {
  const RegionalDateFormat format("C");
  EXPECT_EQ(core::DateText(GetParam().value, format), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DateTextInCLocale,
    ::testing::Values(DateTextCase{"Midnight_DateAlone", DateTime{0}, "01/01/70"},
                      DateTextCase{"DateAndTime", DateTime{1658311872}, "07/20/22 10:11:12"},
                      DateTextCase{"OneSecondAfterMidnight", DateTime{86401}, "01/02/70 00:00:01"},
                      DateTextCase{"NoValue_Empty", std::nullopt, ""},
                      DateTextCase{"BeforeEpoch", DateTime{-1}, "12/31/69 23:59:59"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DateText, UnknownLocaleFallsBackToC) {
  const RegionalDateFormat unknown("xx_NOWHERE.UTF-8");
  EXPECT_EQ(core::DateText(DateTime{1658311872}, unknown), "07/20/22 10:11:12");
}

TEST(DateText, CachedDayDoesNotLeakIntoTheNextDay) {
  const RegionalDateFormat format("C");
  EXPECT_EQ(core::DateText(DateTime{1658311872}, format), "07/20/22 10:11:12");
  EXPECT_EQ(core::DateText(DateTime{1658311872 + 86400}, format), "07/21/22 10:11:12");
  EXPECT_EQ(core::DateText(DateTime{1658311872}, format), "07/20/22 10:11:12");
}

}  // namespace

namespace {

TEST(DateText, TimeOfDayMatchesTheCLibraryForEverySecond) {
  const RegionalDateFormat format("C");
  locale_t c_locale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  for (std::int64_t s = 1; s < 86400; ++s) {
    std::tm tm{};
    tm.tm_year = 70;
    tm.tm_mday = 2;
    tm.tm_hour = static_cast<int>(s / 3600);
    tm.tm_min = static_cast<int>(s / 60 % 60);
    tm.tm_sec = static_cast<int>(s % 60);
    char expected[64];
    strftime_l(expected, sizeof expected, "%x %X", &tm, c_locale);
    ASSERT_EQ(core::DateText(DateTime{86400 + s}, format), expected) << s;
  }
  freelocale(c_locale);
}

}  // namespace

// What Text writes, Read gives back, the date alone at midnight included; two-digit years of the
// C locale read as 1969 to 2068.
TEST(RegionalDateFormatRead, GivesBackWhatTextWrote) {
  const RegionalDateFormat format("C");
  for (const std::int64_t seconds :
       {std::int64_t{1658311872}, std::int64_t{1658275200}, std::int64_t{-31536000},
        std::int64_t{3124137599}, std::int64_t{0}}) {
    const core::DateTime value{seconds};
    EXPECT_EQ(format.Read(format.Text(value)), value) << format.Text(value);
  }
}

TEST(RegionalDateFormatRead, RefusesTextsThatTextNeverWrites) {
  const RegionalDateFormat format("C");
  for (const char* text : {"", "07/20/22 10:11", "07/20/22 10:11:12 x", "7/20/22 10:11:12",
                           "02/30/22 10:11:12", "07/20/22 00:00:00", "2022-07-20 10:11:12"}) {
    EXPECT_FALSE(format.Read(text)) << text;
  }
}
