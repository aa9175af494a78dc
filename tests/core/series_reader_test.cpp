#include "core/series_reader.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "core/channel_selection.hpp"
#include "core/chart_points.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

constexpr int kRecords = 3000;  // eleven blocks of rows and a part block
constexpr int kVolts = 7;       // a field of one byte: many equal values, so ties are common
constexpr int kTemperature = 0;

// Records of both satellites in time order with values drawn from small ranges.
void FillRecords(core::Session& session) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> volts(0, 12);
  std::uniform_int_distribution<int> temperature(-40, 40);
  for (int i = 0; i < kRecords; ++i) {
    core::TelemetryRecord& record = session.records.AppendSlot();
    record.satellite = rng() % 3 == 0 ? core::Satellite::kOrvanix : core::Satellite::kPeliko5;
    char time[32];
    std::snprintf(time, sizeof time, "2022-07-20 %02d:%02d:%02d.000", i / 3600, i / 60 % 60,
                  i % 60);
    record.rx_time = time;
    record.values[kVolts] = volts(rng) * 20;
    record.values[kTemperature] = temperature(rng);
  }
}

// What reading every value gives: the extremes and the first positions holding them.
core::SeriesExtremes ScanAll(const core::SeriesReader& reader, int first, int last) {
  core::SeriesExtremes e{reader.At(first), reader.At(first), first, first};
  for (int i = first + 1; i < last; ++i) {
    if (reader.At(i) < e.low) e = {reader.At(i), e.high, i, e.high_at};
    if (reader.At(i) > e.high) e = {e.low, reader.At(i), e.low_at, i};
  }
  return e;
}

struct Span {
  const char* name;
  int first;
  int last;  // beyond the series' end: up to its end
};

const Span kSpans[] = {
    {"InsideOneBlock", 10, 200},
    {"AcrossOneBoundary", 200, 300},
    {"TwoWholeBlocksExactly", 256, 768},
    {"PartBlocksAtBothEnds", 100, 1900},
    {"FromTheStartToThePartBlockAtTheEnd", 0, 1 << 20},
    {"EverythingButTheFirstAndLastValue", 1, -1},
};

class SeriesReaderSpans : public testing::TestWithParam<Span> {
 protected:
  void SetUp() override { FillRecords(fixture.session); }
  test_support::SessionFixture fixture;

  static void ExpectLikeAScan(const core::SeriesReader& reader, int size) {
    const Span& span = GetParam();
    const int last = span.last < 0 ? size + span.last : std::min(span.last, size);
    const core::SeriesExtremes got = reader.Over(span.first, last);
    const core::SeriesExtremes want = ScanAll(reader, span.first, last);
    EXPECT_EQ(got.low, want.low);
    EXPECT_EQ(got.high, want.high);
    EXPECT_EQ(got.low_at, want.low_at);
    EXPECT_EQ(got.high_at, want.high_at);
  }
};

TEST_P(SeriesReaderSpans, RowsGiveWhatReadingEveryValueGives) {
  core::DrawGroupChart(fixture.session, kTemperature, kVolts, 9);
  const core::ChartDescription& chart = fixture.session.display.chart;
  ASSERT_EQ(chart.extremes.Rows(), kRecords);
  for (int series : {0, 1}) ExpectLikeAScan(core::SeriesReader(chart, series), chart.row_count);
}

// The time axis splits the rows into one track per satellite, each with blocks of its own.
TEST_P(SeriesReaderSpans, TracksOfTheTimeAxisGiveWhatReadingEveryValueGives) {
  fixture.session.display.time_axis = true;
  core::DrawChannelChart(fixture.session, kVolts);
  const core::ChartDescription& chart = fixture.session.display.chart;
  const std::vector<core::ChartTrack> tracks = core::BuildTracks(chart);
  ASSERT_EQ(tracks.size(), 2u);
  for (const core::ChartTrack& track : tracks) {
    ASSERT_EQ(track.extremes.Rows(), static_cast<int>(track.rows.size()));
    const core::SeriesReader reader(chart, track, 0);
    EXPECT_EQ(reader.At(5), chart.Value(track.rows[5], 0));
    ExpectLikeAScan(reader, static_cast<int>(track.rows.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(Spans, SeriesReaderSpans, testing::ValuesIn(kSpans),
                         [](const auto& info) { return std::string(info.param.name); });

// Once the store is emptied the rows name records that are gone: their values read as NaN
// instead of another open's values.
TEST(SeriesReader, EmptiedStoreReadsNothing) {
  test_support::SessionFixture fixture;
  FillRecords(fixture.session);
  core::DrawChannelChart(fixture.session, kVolts);
  const core::ChartDescription chart = fixture.session.display.chart;
  fixture.session.records.Clear();
  EXPECT_TRUE(std::isnan(chart.Value(3, 0)));
}

}  // namespace
