#include "sources/satnogs_db_page.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace {

// ms since 1970 of a UTC calendar time, by the C library (an oracle apart from the parser).
std::int64_t UtcMs(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

std::string Entry(std::string_view timestamp, std::string_view frame, std::string_view rest = "") {
  std::string entry = R"({"timestamp": ")" + std::string(timestamp) + R"(", "frame": ")" +
                      std::string(frame) + "\"";
  if (!rest.empty()) entry += ", " + std::string(rest);
  return entry + "}";
}

struct GoodCase {
  const char* name;
  friend void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }
  std::string entry;
  std::int64_t time_ms;
  std::vector<std::uint8_t> bytes;
  std::string observer;
  std::int64_t station_id;
  std::int64_t observation_id;
  std::string app_source;
};

class SatnogsPageGoodTest : public testing::TestWithParam<GoodCase> {};

TEST_P(SatnogsPageGoodTest, EntryGivesItsFrame) {
  const GoodCase& c = GetParam();
  std::string error;
  const auto page = sources::ParseSatnogsPage("[" + c.entry + "]", error);
  ASSERT_TRUE(page) << error;
  EXPECT_EQ(page->skipped, 0u) << page->first_skip_reason;
  ASSERT_EQ(page->frames.size(), 1u);
  const sources::SatnogsFrame& f = page->frames[0];
  EXPECT_EQ(f.time_ms, c.time_ms);
  EXPECT_EQ(f.bytes, c.bytes);
  EXPECT_EQ(f.observer, c.observer);
  EXPECT_EQ(f.station_id, c.station_id);
  EXPECT_EQ(f.observation_id, c.observation_id);
  EXPECT_EQ(f.app_source, c.app_source);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SatnogsPageGoodTest,
    testing::Values(GoodCase{"AllFields",
                             Entry("2026-12-14T10:11:12Z", "96A4C0",
                                   R"("observer": "DL0ABC-1234", "station_id": 1234,
                          "observation_id": 987654, "app_source": "network", "version": "1.2")"),
                             UtcMs(2026, 12, 14, 10, 11, 12),
                             {0x96, 0xA4, 0xC0},
                             "DL0ABC-1234",
                             1234,
                             987654,
                             "network"},
                    GoodCase{
                        "LowerCaseHexAndNulls",
                        Entry("2026-12-14T10:11:12Z", "0aff",
                              R"("observer": null, "station_id": null, "observation_id": null)"),
                        UtcMs(2026, 12, 14, 10, 11, 12),
                        {0x0A, 0xFF},
                        "",
                        -1,
                        -1,
                        ""},
                    GoodCase{"FractionOfASecond",
                             Entry("2026-12-14T10:11:12.345678Z", "01"),
                             UtcMs(2026, 12, 14, 10, 11, 12, 345),
                             {0x01},
                             "",
                             -1,
                             -1,
                             ""},
                    GoodCase{"UtcOffsetZero",
                             Entry("2026-12-31T23:59:59+00:00", "01"),
                             UtcMs(2026, 12, 31, 23, 59, 59),
                             {0x01},
                             "",
                             -1,
                             -1,
                             ""},
                    GoodCase{"OffsetEastIsEarlierUtc",
                             Entry("2026-12-15T01:30:00.5+02:00", "01"),
                             UtcMs(2026, 12, 14, 23, 30, 0, 500),
                             {0x01},
                             "",
                             -1,
                             -1,
                             ""},
                    GoodCase{"LeapDay",
                             Entry("2028-02-29T00:00:00Z", "01"),
                             UtcMs(2028, 2, 29, 0, 0, 0),
                             {0x01},
                             "",
                             -1,
                             -1,
                             ""}));

struct SkipCase {
  const char* name;
  friend void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }
  std::string entry;
  std::string reason;
};

class SatnogsPageSkipTest : public testing::TestWithParam<SkipCase> {};

// The bad entry sits between two good ones: it is skipped and counted, the others kept in order.
TEST_P(SatnogsPageSkipTest, MalformedEntryIsSkippedAndCounted) {
  const SkipCase& c = GetParam();
  std::string error;
  const auto page =
      sources::ParseSatnogsPage("[" + Entry("2026-12-14T10:00:00Z", "01") + ", " + c.entry + ", " +
                                    Entry("2026-12-14T10:00:02Z", "02") + "]",
                                error);
  ASSERT_TRUE(page) << error;
  EXPECT_EQ(page->skipped, 1u);
  EXPECT_EQ(page->first_skip_reason, "entry 1: " + c.reason);
  ASSERT_EQ(page->frames.size(), 2u);
  EXPECT_EQ(page->frames[0].bytes, std::vector<std::uint8_t>{0x01});
  EXPECT_EQ(page->frames[1].bytes, std::vector<std::uint8_t>{0x02});
}

INSTANTIATE_TEST_SUITE_P(
    Entries, SatnogsPageSkipTest,
    testing::Values(
        SkipCase{"NotAnObject", R"(["2026-12-14T10:00:01Z", "01"])", "not an object"},
        SkipCase{"NumberEntry", "17", "not an object"},
        SkipCase{"NoTimestamp", R"({"frame": "01"})", "no timestamp"},
        SkipCase{"TimestampNotText", R"({"timestamp": 1797242672, "frame": "01"})", "no timestamp"},
        SkipCase{"NoFrame", R"({"timestamp": "2026-12-14T10:00:01Z"})", "no frame"},
        SkipCase{"NullFrame", R"({"timestamp": "2026-12-14T10:00:01Z", "frame": null})",
                 "no frame"},
        SkipCase{"TimeWithoutZone", Entry("2026-12-14T10:00:01", "01"),
                 "timestamp is not an ISO 8601 time"},
        SkipCase{"NoSuchDay", Entry("2026-02-29T10:00:01Z", "01"),
                 "timestamp is not an ISO 8601 time"},
        SkipCase{"HourOutOfRange", Entry("2026-12-14T24:00:01Z", "01"),
                 "timestamp is not an ISO 8601 time"},
        SkipCase{"TextForTime", Entry("yesterday", "01"), "timestamp is not an ISO 8601 time"},
        SkipCase{"EmptyFraction", Entry("2026-12-14T10:00:01.Z", "01"),
                 "timestamp is not an ISO 8601 time"},
        SkipCase{"LettersInFrame", Entry("2026-12-14T10:00:01Z", "96G4"), "frame is not hex"},
        SkipCase{"OddDigitCount", Entry("2026-12-14T10:00:01Z", "96A"), "frame is not hex"},
        SkipCase{"SpacesInFrame", Entry("2026-12-14T10:00:01Z", "96 A4"), "frame is not hex"},
        SkipCase{"EmptyFrame", Entry("2026-12-14T10:00:01Z", ""), "frame is empty"},
        SkipCase{"ObserverNumber", Entry("2026-12-14T10:00:01Z", "01", R"("observer": 7)"),
                 "observer is not a text"},
        SkipCase{"ObservationIdText",
                 Entry("2026-12-14T10:00:01Z", "01", R"("observation_id": "987")"),
                 "observation_id is not a number"}));

TEST(SatnogsPageTest, EveryMalformedEntryIsCountedAndTheFirstNamed) {
  std::string error;
  const auto page = sources::ParseSatnogsPage(
      R"([{"frame": "01"}, 3, {"timestamp": "2026-12-14T10:00:00Z", "frame": "xx"}])", error);
  ASSERT_TRUE(page) << error;
  EXPECT_TRUE(page->frames.empty());
  EXPECT_EQ(page->skipped, 3u);
  EXPECT_EQ(page->first_skip_reason, "entry 0: no timestamp");
}

TEST(SatnogsPageTest, EmptyArrayIsAnEmptyPage) {
  std::string error;
  const auto page = sources::ParseSatnogsPage(" [ ]\n", error);
  ASSERT_TRUE(page) << error;
  EXPECT_TRUE(page->frames.empty());
  EXPECT_EQ(page->skipped, 0u);
  EXPECT_EQ(page->first_skip_reason, "");
}

struct NoPageCase {
  const char* name;
  friend void PrintTo(const NoPageCase& c, std::ostream* os) { *os << c.name; }
  std::string body;
  std::string error;
};

class SatnogsNoPageTest : public testing::TestWithParam<NoPageCase> {};

TEST_P(SatnogsNoPageTest, BodyThatIsNoArrayIsNoPage) {
  std::string error;
  EXPECT_FALSE(sources::ParseSatnogsPage(GetParam().body, error));
  EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, SatnogsNoPageTest,
    testing::Values(NoPageCase{"Empty", "", "not a JSON array: the answer is not JSON"},
                    NoPageCase{"Object", R"({"detail": "Invalid token."})",
                               "not a JSON array: the answer is a JSON object"},
                    NoPageCase{"HtmlErrorPage", "<html><body>502 Bad Gateway</body></html>",
                               "not a JSON array: the answer is not JSON"},
                    NoPageCase{"CutOffArray",
                               R"([{"timestamp": "2026-12-14T10:00:00Z", "frame": "01"},)",
                               "not a JSON array: the answer is not JSON"},
                    NoPageCase{"TrailingText", "[] []", "not a JSON array: the answer is not JSON"},
                    NoPageCase{"Number", "42", "not a JSON array: the answer is a JSON number"}));

}  // namespace
