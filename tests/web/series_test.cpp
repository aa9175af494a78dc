#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "tests/web/series_oracle.hpp"
#include "tests/web/web_answers.hpp"
#include "web/web_content.hpp"

namespace {

using web_test::Beacon;
using web_test::Body;
using web_test::Decode;
using web_test::Expected;
using web_test::kDayStart;
using web_test::Sample;

constexpr int kTemperature = 0;  // OBDH Temperature: whole degrees, signed

struct SeriesCase {
  const char* name;
  std::vector<Sample> samples;  // PELIKO-5's, decoded in this order
  std::int64_t from;
  std::int64_t to;
  int points;
};

// A day of beacons every 10 s, 20 to 25 C, and one spike of 300 C at 13:37:10.
std::vector<Sample> DayWithSpike() {
  std::vector<Sample> samples;
  for (int i = 0; i < 8640; ++i) {
    samples.push_back({kDayStart + 10000LL * i + 5, 20.0 + i % 6});
  }
  samples[4903].value = 300;
  return samples;
}

// Two bursts an hour apart, the time between them empty.
std::vector<Sample> TwoBursts() {
  std::vector<Sample> samples;
  for (int i = 0; i < 60; ++i) samples.push_back({kDayStart + 1000LL * i, -10.0 - i});
  for (int i = 0; i < 60; ++i) samples.push_back({kDayStart + 3600000 + 1000LL * i, 5.0 * i});
  return samples;
}

// Records that came out of time order (files opened in another order).
std::vector<Sample> Shuffled() {
  std::vector<Sample> samples;
  for (int i = 0; i < 40; ++i) samples.push_back({kDayStart + 7000LL * i, 3.0 * i - 50});
  std::shuffle(samples.begin(), samples.end(), std::mt19937(7));
  return samples;
}

constexpr std::int64_t kDay = 86400000;

class Series : public ::testing::TestWithParam<SeriesCase> {};

TEST_P(Series, PointsAreTheLowAndHighOfEachStep) {
  const SeriesCase& c = GetParam();
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  for (std::size_t i = 0; i < c.samples.size(); ++i) {
    Decode(f.session, Beacon("TK9WMA", {{kTemperature, c.samples[i].value}}), c.samples[i].t_ms);
    // ORVANIX beacons beside them, far out of range: none may leak into PELIKO-5's series.
    if (i % 50 == 0) {
      Decode(f.session, Beacon("TK9WMB", {{kTemperature, -999}}), c.samples[i].t_ms);
    }
  }
  const web::WebAnswer answer =
      content.Answer(web_test::Get("/api/series", {{"satellite", "PELIKO-5"},
                                                   {"channel", "OBDH Temperature"},
                                                   {"from", std::to_string(c.from)},
                                                   {"to", std::to_string(c.to)},
                                                   {"points", std::to_string(c.points)}}),
                     kDayStart);
  ASSERT_EQ(answer.status, 200) << answer.body;
  const nlohmann::json body = Body(answer);
  const nlohmann::json expected = Expected(c.samples, c.from, c.to, c.points);
  EXPECT_EQ(body.at("points"), expected);
  EXPECT_LE(body.at("points").size(), static_cast<std::size_t>(c.points));
  const auto in_span = std::count_if(c.samples.begin(), c.samples.end(), [&](const Sample& s) {
    return s.t_ms >= c.from && s.t_ms <= c.to;
  });
  EXPECT_EQ(body.at("records"), in_span);
  EXPECT_EQ(body.at("from_ms"), c.from);
  EXPECT_EQ(body.at("to_ms"), c.to);
  EXPECT_EQ(body.at("satellite"), "PELIKO-5");
  EXPECT_EQ(body.at("unit"), "C");
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Series,
    ::testing::Values(
        SeriesCase{"SpikeSurvivesADayInAHundredPoints", DayWithSpike(), kDayStart, kDayStart + kDay,
                   100},
        SeriesCase{"SpikeSurvivesOnePoint", DayWithSpike(), kDayStart, kDayStart + kDay, 1},
        SeriesCase{"DayInTheDefaultThousandPoints", DayWithSpike(), kDayStart, kDayStart + kDay,
                   1000},
        SeriesCase{"PartOfTheDay", DayWithSpike(), kDayStart + 3600000, kDayStart + 7200000, 7},
        SeriesCase{"FewerRecordsThanPointsAreEachAPointInTimeOrder", Shuffled(), kDayStart,
                   kDayStart + kDay, 1000},
        SeriesCase{"AsManyRecordsAsPoints", Shuffled(), kDayStart, kDayStart + kDay, 40},
        SeriesCase{"OneRecordMoreThanPoints", Shuffled(), kDayStart, kDayStart + kDay, 39},
        SeriesCase{"EmptySpan", TwoBursts(), kDayStart - kDay, kDayStart - 1, 100},
        SeriesCase{"StepsWithoutRecordsHaveNoPoint", TwoBursts(), kDayStart,
                   kDayStart + 2 * 3600000, 50},
        SeriesCase{"RecordsOnBothEndsOfTheSpan", TwoBursts(), kDayStart, kDayStart + 3659000, 3},
        SeriesCase{"SpanOfOneMoment", TwoBursts(), kDayStart + 3600000, kDayStart + 3600000, 10}),
    [](const ::testing::TestParamInfo<SeriesCase>& info) { return std::string(info.param.name); });

// Without from and to the span is the 24 hours before now; records come in between requests.
TEST(Series, DefaultSpanIsTheDayBeforeNowAndFollowsNewRecords) {
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  const std::int64_t now = kDayStart + kDay + 1000;
  Decode(f.session, Beacon("TK9WMA", {{kTemperature, 1}}), kDayStart);  // 24 h + 1 s ago
  Decode(f.session, Beacon("TK9WMA", {{kTemperature, 2}}), kDayStart + 2000);
  const web::WebRequest request =
      web_test::Get("/api/series", {{"satellite", "PELIKO-5"}, {"channel", "OBDH Temperature"}});
  nlohmann::json body = Body(content.Answer(request, now));
  EXPECT_EQ(body.at("to_ms"), now);
  EXPECT_EQ(body.at("from_ms"), now - kDay);
  EXPECT_EQ(body.at("step_ms"), kDay / 1000);
  EXPECT_EQ(body.at("points"), nlohmann::json::parse("[[1658275202000, 2, 2]]"));

  Decode(f.session, Beacon("TK9WMA", {{kTemperature, -3}}), kDayStart + 4000);
  body = Body(content.Answer(request, now));
  EXPECT_EQ(body.at("records"), 2);
  EXPECT_EQ(body.at("points").back(), nlohmann::json::parse("[1658275204000, -3, -3]"));
}

struct BadCase {
  const char* name;
  const char* path;
  web_test::Query query;
  const char* reason;  // the error's text starts with it
};

class BadParameters : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadParameters, AreRefusedWithTheReason) {
  const BadCase& c = GetParam();
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  const web::WebAnswer answer = content.Answer(web_test::Get(c.path, c.query), kDayStart);
  EXPECT_EQ(answer.status, 400);
  const std::string error = Body(answer).at("error");
  EXPECT_TRUE(error.starts_with(c.reason)) << error;
}

const web_test::Query kGood = {{"satellite", "ORVANIX"}, {"channel", "Battery Volt"}};

web_test::Query GoodAnd(std::string key, std::string value) {
  web_test::Query query = kGood;
  query.emplace_back(std::move(key), std::move(value));
  return query;
}

INSTANTIATE_TEST_SUITE_P(
    Series, BadParameters,
    ::testing::Values(
        BadCase{
            "NoSatellite", "/api/series", {{"channel", "Battery Volt"}}, "satellite is required"},
        BadCase{"UnknownSatellite",
                "/api/series",
                {{"satellite", "SPUTNIK"}, {"channel", "Battery Volt"}},
                "unknown satellite: SPUTNIK"},
        BadCase{"NoChannel", "/api/series", {{"satellite", "ORVANIX"}}, "channel is required"},
        BadCase{"UnknownChannel",
                "/api/series",
                {{"satellite", "ORVANIX"}, {"channel", "Battery volt"}},
                "unknown channel: Battery volt"},
        BadCase{"FromAfterTo", "/api/series", GoodAnd("from", "2022-07-20T10:00:00.001Z"),
                "from is after to"},
        BadCase{"ZeroPoints", "/api/series", GoodAnd("points", "0"), "points must be"},
        BadCase{"TooManyPoints", "/api/series", GoodAnd("points", "10001"), "points must be"},
        BadCase{"PointsNotANumber", "/api/series", GoodAnd("points", "12x"), "points must be"},
        BadCase{"FromNotATime", "/api/series", GoodAnd("from", "yesterday"),
                "from is not a time: yesterday"},
        BadCase{"ToNotADay", "/api/series", GoodAnd("to", "2022-02-30T00:00:00Z"),
                "to is not a time"},
        BadCase{"AlarmLimitNegative", "/api/alarms", {{"limit", "-1"}}, "limit must be"},
        BadCase{"AlarmLimitNotANumber", "/api/alarms", {{"limit", "ten"}}, "limit must be"}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

}  // namespace
