/*
 * Checks how the platform's local clock, its four-value zone description and UTC relate.
 * UtcOffsetMinutes turns a description into minutes east of UTC. UtcNow and UtcStamp take that
 * offset off one local reading. UtcStampMillis and UtcStampText convert between the 23-character
 * stamp and milliseconds, and UnixMillisText formats a millisecond count under a regional date
 * format. TimeZoneFromOffsets builds the description from C-library offsets, and SystemTimeZone
 * builds it from the TZ variable. FakePlatform and SteppingClock supply the readings, except in
 * the SystemClock tests, which set TZ through ScopedTimeZone.
 */
#include "sources/clock.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <deque>
#include <optional>

#include "sources/system_clock.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using core::TimeZoneInfo;

// 2022-07-20 12:00:00 as a local clock reading.
constexpr std::int64_t kLocalNoon = 1658318400000;

// One zone description and the offset in minutes east of UTC it should give; PrintTo makes gtest
// show the case by its name.
struct ZoneCase {
  const char* name;
  friend void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.name; }
  TimeZoneInfo zone;
  int offset_minutes;
};

class UtcOffsetTest : public testing::TestWithParam<ZoneCase> {};

// Every case fits this rule: the offset is minus the sum of the first value and the second
// (daylight off) or the third (daylight on). {-60, -15, -60, false} gives -(-60 - 15) = 75, and
// {300, 0, -60, true} gives -(300 - 60) = -240.
TEST_P(UtcOffsetTest, TakesTheBiasOfTheSeasonInForce) {
  EXPECT_EQ(sources::UtcOffsetMinutes(GetParam().zone), GetParam().offset_minutes);
}

TEST_P(UtcOffsetTest, UtcNowIsTheLocalClockMinusTheOffset) {
  test_support::FakePlatform platform;
  platform.time_zone = GetParam().zone;
  platform.local_millis = kLocalNoon + 999;  // the fraction never reaches the whole seconds
  // For the summer case: 1658318400 - 120 * 60 = 1658311200; the int64 cast keeps the product out
  // of int arithmetic.
  EXPECT_EQ(sources::UtcNow(platform).seconds,
            kLocalNoon / 1000 - std::int64_t{GetParam().offset_minutes} * 60);
}

// The value-initialised description gives offset 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtcOffsetTest,
    testing::Values(ZoneCase{"CentralEuropeSummer", {-60, 0, -60, true}, 120},
                    ZoneCase{"CentralEuropeWinter", {-60, 0, -60, false}, 60},
                    ZoneCase{"IndiaNoDaylightRule", {-330, 0, 0, false}, 330},
                    ZoneCase{"UsEasternSummer", {300, 0, -60, true}, -240},
                    ZoneCase{"StandardBiasCountsOutsideDaylight", {-60, -15, -60, false}, 75},
                    ZoneCase{"FailedQueryReadsAsZero", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Local 12:00 at offset +120 is 10:00 UTC once ToCivil splits the seconds.
TEST(UtcNow, SummerNoonInCentralEuropeIsTenUtc) {
  test_support::FakePlatform platform;
  platform.time_zone = {-60, 0, -60, true};
  platform.local_millis = kLocalNoon;
  EXPECT_EQ(core::ToCivil(sources::UtcNow(platform)).hour, 10);
}

struct StampCase {
  const char* name;
  friend void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }
  std::int64_t local_millis;
  TimeZoneInfo zone;
  std::string stamp;
};

class UtcStampTest : public testing::TestWithParam<StampCase> {};

TEST_P(UtcStampTest, WritesTwentyThreeCharactersOfUtc) {
  test_support::FakePlatform platform;
  platform.local_millis = GetParam().local_millis;
  platform.time_zone = GetParam().zone;
  const std::string stamp = sources::UtcStamp(platform);
  EXPECT_EQ(stamp, GetParam().stamp);
  EXPECT_EQ(stamp.size(), sources::kUtcStampLength);
  // In every case the stamp is YYYY-MM-DD HH:MM:SS.mmm, so index 19 is the dot after the
  // 19-character date and time.
  EXPECT_EQ(stamp[19], '.');
}

// HalfHourZoneAcrossMidnight reads local 2022-07-20 00:00:00.005; taking off 330 minutes lands on
// 18:30:00.005 the day before. BeforeNineteenSeventy shows that the split rounds down: -1 ms is
// second -1 plus 999 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, UtcStampTest,
    testing::Values(
        StampCase{"SummerZone", kLocalNoon + 250, {-60, 0, -60, true}, "2022-07-20 10:00:00.250"},
        StampCase{"LastMilliOfASecond", kLocalNoon + 999, {}, "2022-07-20 12:00:00.999"},
        StampCase{"HalfHourZoneAcrossMidnight",
                  1658275200005,
                  {-330, 0, 0, false},
                  "2022-07-19 18:30:00.005"},
        StampCase{"BeforeNineteenSeventy", -1, {}, "1969-12-31 23:59:59.999"}),
    [](const auto& info) { return std::string(info.param.name); });

struct StampTextCase {
  const char* text;
  std::optional<std::int64_t> millis;
  friend void PrintTo(const StampTextCase& c, std::ostream* os) { *os << c.text; }
};

class UtcStampMillisTest : public testing::TestWithParam<StampTextCase> {};

TEST_P(UtcStampMillisTest, ReadsOnlyRealTimesInTheStampForm) {
  // Only the exact 23-character form is read; anything else is refused. So are 29 February outside
  // a leap year, hour 24, month 13 and times before 1970. Each accepted text must format back to
  // the same characters.
  EXPECT_EQ(sources::UtcStampMillis(GetParam().text), GetParam().millis);
  if (GetParam().millis) {
    EXPECT_EQ(sources::UtcStampText(*GetParam().millis), GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UtcStampMillisTest,
    testing::Values(StampTextCase{"2022-07-20 10:11:12.005", 1658311872005},
                    StampTextCase{"1970-01-01 00:00:00.000", 0},
                    StampTextCase{"2024-02-29 00:00:00.000", 1709164800000},
                    StampTextCase{"9999-12-31 23:59:59.999", sources::kLastUtcStampMillis},
                    StampTextCase{"2023-02-29 00:00:00.000", std::nullopt},
                    StampTextCase{"2022-07-20 24:00:00.000", std::nullopt},
                    StampTextCase{"2022-13-20 10:11:12.005", std::nullopt},
                    StampTextCase{"1969-12-31 23:59:59.999", std::nullopt},
                    StampTextCase{"2022-07-20 10:11:12", std::nullopt},
                    StampTextCase{"2022-07-20T10:11:12.005", std::nullopt},
                    StampTextCase{"2022-07-20 10:11:1x.005", std::nullopt},
                    StampTextCase{"2022-07-20 10:11:12.005 UTC", std::nullopt}));

// A clock that moves on by one millisecond at every reading, across a change of second.
class SteppingClock final : public core::Platform {
 public:
  // Only LocalNow and TimeZone feed the stamp; the empty description makes UTC equal local time.
  void YieldToEventLoop() override {}
  void SetBusyPointer(bool) override {}
  std::int16_t AsyncKeyState(core::Key) override { return 0; }
  void ShowMessage(std::string_view, std::string_view, core::MessageIcon) override {}
  // Each reading returns the current value, then moves the next one on by a millisecond.
  core::LocalClockReading LocalNow() override { return {next_millis++}; }
  TimeZoneInfo TimeZone() override { return {}; }
  bool StartProgram(const std::string&, const std::vector<std::string>&, ProgramFinished) override {
    return false;
  }
  std::int64_t next_millis = kLocalNoon + 999;
};

TEST(UtcStamp, TakesSecondsAndThousandthsFromOneReading) {
  SteppingClock clock;
  EXPECT_EQ(sources::UtcStamp(clock), "2022-07-20 12:00:00.999");
  // An advance of exactly one proves a single reading. Two readings could have joined 12:00:00
  // with the .000 of 12:00:01.
  EXPECT_EQ(clock.next_millis, kLocalNoon + 1000);
}

struct MillisCase {
  const char* name;
  friend void PrintTo(const MillisCase& c, std::ostream* os) { *os << c.name; }
  std::uint64_t millis;
  std::string text;
};

class UnixMillisTextTest : public testing::TestWithParam<MillisCase> {};

TEST_P(UnixMillisTextTest, WritesDateTextAndThreeDigits) {
  const core::RegionalDateFormat c_locale("C");
  EXPECT_EQ(sources::UnixMillisText(GetParam().millis, c_locale), GetParam().text);
}

// The C locale writes MM/DD/YY. At exactly midnight only the date precedes the fraction.
// UINT64_MAX lies outside the date range, so only 18446744073709551615 % 1000 = 615 is left.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnixMillisTextTest,
    testing::Values(MillisCase{"LeadingZeros", 1658311872005, "07/20/22 10:11:12.005"},
                    MillisCase{"HalfASecondStaysInItsSecond", 1658311872500,
                               "07/20/22 10:11:12.500"},
                    MillisCase{"MidnightShowsTheDateAlone", 1658275200123, "07/20/22.123"},
                    MillisCase{"OutsideTheDateRangeKeepsOnlyTheFraction", UINT64_MAX, ".615"}),
    [](const auto& info) { return std::string(info.param.name); });

// C-library style input: the current offset in seconds east of UTC, whether daylight applies, and
// the standard offset, followed by the expected description and offset.
struct CLibraryZoneCase {
  const char* name;
  friend void PrintTo(const CLibraryZoneCase& c, std::ostream* os) { *os << c.name; }
  long gmtoff;
  bool daylight;
  long standard_gmtoff;
  TimeZoneInfo zone;
  int offset_minutes;
};

class TimeZoneFromOffsetsTest : public testing::TestWithParam<CLibraryZoneCase> {};

TEST_P(TimeZoneFromOffsetsTest, DescribesTheZoneAsBiasValues) {
  const CLibraryZoneCase& c = GetParam();
  const TimeZoneInfo zone = sources::TimeZoneFromOffsets(c.gmtoff, c.daylight, c.standard_gmtoff);
  EXPECT_EQ(zone.bias, c.zone.bias);
  EXPECT_EQ(zone.standard_bias, c.zone.standard_bias);
  EXPECT_EQ(zone.daylight_bias, c.zone.daylight_bias);
  EXPECT_EQ(zone.daylight_in_force, c.zone.daylight_in_force);
  EXPECT_EQ(sources::UtcOffsetMinutes(zone), c.offset_minutes);
}

// NewYorkSummer: the first value is -(-18000) / 60 = 300, and daylight adds 3600 s, so the third
// is -60. LordHowe adds 1800 s, giving -30. In BerlinWinter the two offsets match, so the third
// value is 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeZoneFromOffsetsTest,
    testing::Values(CLibraryZoneCase{"BerlinSummer", 7200, true, 3600, {-60, 0, -60, true}, 120},
                    CLibraryZoneCase{"BerlinWinter", 3600, false, 3600, {-60, 0, 0, false}, 60},
                    CLibraryZoneCase{"Kolkata", 19800, false, 19800, {-330, 0, 0, false}, 330},
                    CLibraryZoneCase{
                        "NewYorkSummer", -14400, true, -18000, {300, 0, -60, true}, -240},
                    CLibraryZoneCase{
                        "LordHoweHalfHourDaylight", 39600, true, 37800, {-630, 0, -30, true}, 660}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets TZ for one test and puts the old value back.
class ScopedTimeZone final {
 public:
  // Keeps the old TZ only when it was set, so the destructor can tell a variable to restore from
  // one to unset.
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ before SystemTimeZone or localtime_r use it.
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST(SystemClock, ReadsAZoneWithoutDaylightRule) {
  // POSIX TZ writes offsets west-positive, so IST-5:30 is 5 h 30 min east of UTC.
  const ScopedTimeZone zone("IST-5:30");
  const TimeZoneInfo info = sources::SystemTimeZone();
  EXPECT_EQ(info.bias, -330);
  EXPECT_FALSE(info.daylight_in_force);
  EXPECT_EQ(sources::UtcOffsetMinutes(info), 330);
}

TEST(SystemClock, ZoneWithDaylightRuleGivesTheOffsetInForce) {
  // The zone has a daylight rule, so the expected season and offset come from localtime_r for the
  // same moment. The test therefore holds in summer and winter; tm_gmtoff is in seconds, hence the
  // division by 60.
  const ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const TimeZoneInfo info = sources::SystemTimeZone();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ASSERT_NE(localtime_r(&now, &local), nullptr);
  EXPECT_EQ(info.bias, -60);
  EXPECT_EQ(info.daylight_in_force, local.tm_isdst > 0);
  EXPECT_EQ(sources::UtcOffsetMinutes(info), local.tm_gmtoff / 60);
}

TEST(SystemClock, LocalReadingIsUtcShiftedByTheZone) {
  const ScopedTimeZone zone("IST-5:30");
  // The bounds come from the clock the reading takes; time() reads a coarser one, which can
  // still show the last second when the reading already shows the next.
  const auto realtime_seconds = [] {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec);
  };
  const std::int64_t before = realtime_seconds();
  // 19800 s is the 5 h 30 min of the zone.
  const std::int64_t local_seconds = sources::SystemLocalNow().local_millis / 1000;
  const std::int64_t after = realtime_seconds();
  EXPECT_GE(local_seconds, before + 19800);
  EXPECT_LE(local_seconds, after + 19800);
}

}  // namespace
