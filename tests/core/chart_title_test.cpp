#include "core/chart_title.hpp"
#include "core/reception_time.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/chart_points.hpp"

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
constexpr double k0720 = 1658311200.0;  // 2022-07-20 10:00:00 UTC

struct TitleCase {
  const char* name;
  core::SatelliteFilter filter;
  std::vector<int> records;
  std::vector<double> seconds;  // per row
  std::string whose;
  std::string span;  // "" when the span is the first to the last finite time
};

class SavedChartTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(SavedChartTitle, NamesChannelSatelliteAndSpan) {
  const TitleCase& c = GetParam();
  core::ChartDescription chart;
  chart.filter = c.filter;
  chart.row_count = static_cast<int>(c.records.size());
  chart.row_records = c.records;
  chart.row_seconds = c.seconds;
  std::string span = c.span;
  if (span.empty()) {
    double first = INFINITY;
    double last = -INFINITY;
    for (const double s : c.seconds) {
      if (!std::isfinite(s)) continue;
      first = std::min(first, s);
      last = std::max(last, s);
    }
    span = core::UtcText(first) + (last > first ? " to " + core::UtcText(last) : "");
  }
  EXPECT_EQ(core::SavedChartTitle(chart, "Battery Volt (mV)"),
            "Battery Volt (mV) - " + c.whose + " - " + span);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, SavedChartTitle,
    testing::Values(
        TitleCase{"BothOverTwoDays",
                  core::SatelliteFilter::kBoth,
                  {1, 2, 3},
                  {k0720, k0720 + 60, k0720 + 86400},
                  "PELIKO-5 and ORVANIX",
                  ""},
        // Rows are in record order, not time order: the span is the earliest to the latest.
        TitleCase{"OrvanixOutOfOrderWithAGap",
                  core::SatelliteFilter::kOrvanix,
                  {3, 6, 9},
                  {k0720 + 500, kNone, k0720},
                  "ORVANIX",
                  ""},
        TitleCase{"PelikoOneRecord", core::SatelliteFilter::kPeliko5, {4}, {k0720}, "PELIKO-5", ""},
        TitleCase{"NoTimesGiveRecordNumbers",
                  core::SatelliteFilter::kPeliko5,
                  {2, 5, 11},
                  {kNone, kNone, kNone},
                  "PELIKO-5",
                  "records 2 to 11"},
        TitleCase{
            "NoRows", core::SatelliteFilter::kBoth, {}, {}, "PELIKO-5 and ORVANIX", "no records"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
