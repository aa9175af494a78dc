#include "core/chart_rows.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/reception_time.hpp"

namespace {

// Enough new rows at once for the rows to be worked out on two threads.
constexpr int kRecords = 300000;

struct Case {
  const char* name;
  core::SatelliteFilter filter;
  int first_append;     // records whose rows are appended first, one call; the rest in a second
  int untimed_records;  // the first records have no reception time
  int next_day_from;    // records from this one on lie on the next day; 0: all on one day
  bool spans_days;
  // Reception times in the regional form a numeric timestamp frame gives, which the format
  // reads back; otherwise ISO texts.
  bool regional = false;
};

const Case kCases[] = {
    {"AllAtOnceOneDay", core::SatelliteFilter::kBoth, 0, 0, 0, false},
    {"AfterAPartBlockOneSatellite", core::SatelliteFilter::kPeliko5, 1000, 0, 0, false},
    {"NextDayAtTheVeryEnd", core::SatelliteFilter::kOrvanix, 777, 0, kRecords, true},
    {"NextDayEarlyInTheSecondCall", core::SatelliteFilter::kBoth, 1000, 0, 1200, true},
    {"UntimedRecordsFirst", core::SatelliteFilter::kBoth, 500, 600, 0, false},
    {"UntimedThenNextDayForTheSecondHalf", core::SatelliteFilter::kBoth, 300, 400, 160000, true},
    // The rows held lie on one day, every new row on the next.
    {"NextDayFromTheSecondCallOn", core::SatelliteFilter::kBoth, 1000, 0, 1001, true},
    {"RegionalTimesOneDay", core::SatelliteFilter::kBoth, 0, 0, 0, false, true},
    {"RegionalTimesNextDayLate", core::SatelliteFilter::kPeliko5, 0, 0, kRecords - 10, true, true},
};

class ChartRows : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    const Case& c = GetParam();
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> value(-500, 500);
    for (int n = 1; n <= kRecords; ++n) {
      core::TelemetryRecord& record = store.AppendSlot();
      record.satellite = rng() % 3 == 0 ? core::Satellite::kOrvanix : core::Satellite::kPeliko5;
      if (n == c.next_day_from) {
        // One the filter shows, or the day after would not be among the rows.
        record.satellite = c.filter == core::SatelliteFilter::kOrvanix ? core::Satellite::kOrvanix
                                                                       : core::Satellite::kPeliko5;
      }
      if (n > c.untimed_records) {
        const int day = c.next_day_from > 0 && n >= c.next_day_from ? 21 : 20;
        const int second = n % 86400;
        if (c.regional) {
          const std::int64_t seconds = 1658275200 + (day - 20) * 86400 + second;  // 2022-07-20
          record.rx_time = format.Text(core::DateTime{seconds}) + ".250 UTC";
        } else {
          char time[40];
          std::snprintf(time, sizeof time, "2022-07-%02d %02d:%02d:%02d.250 UTC", day,
                        second / 3600, second / 60 % 60, second % 60);
          record.rx_time = time;
        }
      }
      record.values[0] = value(rng);
      record.values[7] = std::abs(value(rng));
    }
  }

  // The rows as one pass over the records makes them, one at a time.
  void ExpectRowsOfOnePass(const core::ChartDescription& chart) const {
    std::vector<int> records;
    for (int n = 1; n <= kRecords; ++n) {
      if (core::Shows(GetParam().filter, store.Slot(n)->satellite)) records.push_back(n);
    }
    ASSERT_EQ(chart.row_records, records);
    ASSERT_EQ(chart.row_seconds.size(), records.size());
    ASSERT_EQ(chart.row_satellites.size(), records.size());
    ASSERT_EQ(chart.extremes.Rows(), static_cast<int>(records.size()));
    for (std::size_t row = 0; row < records.size(); ++row) {
      const core::TelemetryRecord& record = *store.Slot(records[row]);
      const double seconds =
          core::ReceptionSeconds(record.rx_time.view(), format).value_or(std::nan(""));
      ASSERT_TRUE(chart.row_seconds[row] == seconds ||
                  (std::isnan(seconds) && std::isnan(chart.row_seconds[row])))
          << "row " << row;
      ASSERT_EQ(chart.row_satellites[row], record.satellite) << "row " << row;
    }
    const int blocks = (static_cast<int>(records.size()) + core::RowExtremes::kBlockRows - 1) /
                       core::RowExtremes::kBlockRows;
    for (int block = 0; block < blocks; ++block) {
      const std::size_t first = static_cast<std::size_t>(block) * core::RowExtremes::kBlockRows;
      const std::size_t end = std::min(records.size(), first + core::RowExtremes::kBlockRows);
      for (const std::size_t channel : {std::size_t{0}, std::size_t{7}}) {
        double low = HUGE_VAL;
        double high = -HUGE_VAL;
        for (std::size_t row = first; row < end; ++row) {
          const double v = store.Slot(records[row])->values[channel];
          low = std::min(low, v);
          high = std::max(high, v);
        }
        ASSERT_EQ(chart.extremes.BlockAt(block).low[channel], low) << "block " << block;
        ASSERT_EQ(chart.extremes.BlockAt(block).high[channel], high) << "block " << block;
      }
    }
  }

  core::RecordStore store;
  core::RegionalDateFormat format;
};

TEST_P(ChartRows, AppendedAsOnePassOverTheRecordsMakesThem) {
  const Case& c = GetParam();
  core::ChartDescription chart;
  if (c.first_append > 0) {
    // A store of fewer records first: the rows the chart already holds.
    core::RecordStore first_part;
    for (int n = 1; n <= c.first_append; ++n) first_part.AppendSlot() = *store.Slot(n);
    core::AppendChartRows(first_part, format, c.filter, 1, chart);
  }
  core::AppendChartRows(store, format, c.filter, c.first_append + 1, chart);
  ExpectRowsOfOnePass(chart);
  EXPECT_EQ(chart.rows_span_days, c.spans_days);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartRows, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(ChartRowsAppend, NoNewRecordAddsNoRow) {
  core::RecordStore store;
  store.AppendSlot().rx_time = "2022-07-20 10:00:00 UTC";
  core::ChartDescription chart;
  core::AppendChartRows(store, core::RegionalDateFormat{}, core::SatelliteFilter::kBoth, 1, chart);
  core::AppendChartRows(store, core::RegionalDateFormat{}, core::SatelliteFilter::kBoth, 2, chart);
  EXPECT_EQ(chart.row_records.size(), 1u);
  EXPECT_EQ(chart.extremes.Rows(), 1);
}

}  // namespace
