#include "orbit/iso_time.hpp"

#include <gtest/gtest.h>

namespace orbit {
namespace {

struct ReadCase {
  const char* text;
  std::optional<double> expected;
};

class IsoRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IsoRead, TakesTheWrittenFormsOnly) {
  EXPECT_EQ(ReadIsoUtc(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    IsoTime, IsoRead,
    ::testing::Values(ReadCase{"1970-01-01", 0.0}, ReadCase{"2026-12-15", 1797292800.0},
                      ReadCase{"2026-12-15T10:00Z", 1797328800.0},
                      ReadCase{"2026-12-15 10:00:01.5", 1797328801.5},
                      ReadCase{"2026-12-15T10:00:00.250Z", 1797328800.25},
                      ReadCase{"2026-13-15", std::nullopt},
                      ReadCase{"2026-12-15T24:00", std::nullopt},
                      ReadCase{"2026-12-15T10", std::nullopt}, ReadCase{"15.12.2026", std::nullopt},
                      ReadCase{"2026-12-15T10:00:00x", std::nullopt}, ReadCase{"", std::nullopt}));

TEST(IsoTime, TextRoundsToTheMillisecondAcrossMinutesAndDays) {
  EXPECT_EQ(IsoUtcText(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(IsoUtcText(1797328800.25), "2026-12-15T10:00:00.250Z");
  EXPECT_EQ(IsoUtcText(1797292799.9996), "2026-12-15T00:00:00.000Z");
  EXPECT_EQ(IsoUtcText(-0.0004), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(IsoUtcText(-0.5), "1969-12-31T23:59:59.500Z");
}

}  // namespace
}  // namespace orbit
