#include "web/web_time.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "exports/jsonl_export.hpp"

namespace {

struct TimeCase {
  const char* text;
  std::optional<std::int64_t> ms;
};

class TimeParameter : public ::testing::TestWithParam<TimeCase> {};

TEST_P(TimeParameter, ReadsIsoUtcOrMilliseconds) {
  EXPECT_EQ(web::ReadTimeParameter(GetParam().text), GetParam().ms) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TimeParameter,
    ::testing::Values(TimeCase{"2022-07-20T10:11:12.005Z", 1658311872005},
                      TimeCase{"2022-07-20T10:11:12Z", 1658311872000},
                      TimeCase{"2022-07-20T10:11:12.5Z", 1658311872500},
                      TimeCase{"2022-07-20 10:11:12.005", 1658311872005},
                      TimeCase{"1658311872005", 1658311872005}, TimeCase{"0", 0},
                      TimeCase{"2022-02-30T10:11:12Z", std::nullopt},
                      TimeCase{"2022-07-20T25:11:12Z", std::nullopt},
                      TimeCase{"2022-07-20T10:11:12.0005Z", std::nullopt},
                      TimeCase{"2022-07-20T10:11:12+02:00", std::nullopt},
                      TimeCase{"2022-07-20", std::nullopt}, TimeCase{"-5", std::nullopt},
                      TimeCase{"99999999999999999999", std::nullopt}, TimeCase{"", std::nullopt}));

// What IsoTime writes, ReadTimeParameter reads back to the same millisecond.
TEST(IsoTime, RoundTrips) {
  for (const std::int64_t ms : {std::int64_t{0}, std::int64_t{1658311872005},
                                std::int64_t{951782400999}, std::int64_t{4102444799999}}) {
    const std::string text = web::IsoTime(ms);
    EXPECT_EQ(text.size(), 24u);
    EXPECT_EQ(text.back(), 'Z');
    EXPECT_EQ(web::ReadTimeParameter(text), ms) << text;
  }
  EXPECT_EQ(web::IsoTime(1658311872005), "2022-07-20T10:11:12.005Z");
}

}  // namespace

namespace {

// The direct reading of the usual stamps names the moment the JSON Lines "time" names, and any
// other stamp is read as the export reads it.
TEST(ReceptionMs, IsTheMomentTheExportNames) {
  const core::RegionalDateFormat format("C");
  for (const char* stamp :
       {"2022-07-20 10:11:12.005", "2022-07-20 10:11:12.005 UTC", "07/20/22 10:11:12.005 UTC",
        "2022-07-20 10:11:12", "2022-02-30 10:11:12.005", "2022-07-20 10:11:12.005 CET", "no time",
        ""}) {
    const std::optional<exports::JsonMoment> moment = exports::JsonReceptionMoment(stamp, format);
    EXPECT_EQ(web::ReceptionMs(stamp, format),
              moment ? std::optional<std::int64_t>(moment->UnixMs()) : std::nullopt)
        << stamp;
  }
  EXPECT_EQ(web::ReceptionMs("2022-07-20 10:11:12.005 UTC", format), 1658311872005);
}

}  // namespace
