// A dense chart drawn offscreen, column by column against the data: a continuous capture shows
// no empty pixel column, and a pause in it still shows as one. Bars a pixel wide at their own
// times once left a column open wherever their spans added up to another pixel, at the same
// place whatever the zoom.

#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/reception_time.hpp"
#include "tests/support/session_fixture.hpp"
#include "ui/chart_view.hpp"

namespace {

constexpr double kStart = 1658311200;  // 2022-07-20 10:00:00 UTC
constexpr double kStep = 10;           // a beacon every ten seconds
constexpr int kBeacons = 24000;        // both satellites taking turns, some 67 hours
// After half of the beacons nothing is heard for six hours.
constexpr int kPauseAfter = kBeacons / 2;
constexpr double kPause = 6 * 3600;

double TimeOf(int n) { return kStart + n * kStep + (n >= kPauseAfter ? kPause : 0); }

// The group of three channels the capture fills: Battery Volt, Min and Max Bat Volt.
constexpr int kGroup[] = {7, 9, 10};

struct ColumnCase {
  const char* name;
  bool time_axis;
  bool group;
  int width;    // of the chart, pixels
  double zoom;  // the share of the key axis in view, around the pause's start; 1 for all
};

class ChartColumns : public testing::TestWithParam<ColumnCase> {
 protected:
  static void SetUpTestSuite() {
    fixture_ = new test_support::SessionFixture;
    tools::BeaconFields fields;
    tools::SetChannel(fields, 7, 4000);
    tools::SetChannel(fields, 9, 3800);
    tools::SetChannel(fields, 10, 4200);
    const std::vector<std::uint8_t> peliko = tools::MakeBeacon(fields);
    fields.source = "TK9WMB";
    const std::vector<std::uint8_t> orvanix = tools::MakeBeacon(fields);
    for (int n = 0; n < kBeacons; ++n) {
      fixture_->Load(n % 2 == 0 ? peliko : orvanix);
      fixture_->session.current_rx_time = core::UtcText(TimeOf(n));
      core::DecodeFrame(fixture_->session);
    }
  }
  static void TearDownTestSuite() {
    delete fixture_;
    fixture_ = nullptr;
  }

  static test_support::SessionFixture* fixture_;
};

test_support::SessionFixture* ChartColumns::fixture_ = nullptr;

// What the data says about a pixel column's stretch of time: beacons all along it, none at
// all, or the edge of either (a bucket of the drawing may reach a few pixels either way).
enum class Expected { kFilled, kEmpty, kEdge };

TEST_P(ChartColumns, ShowTheDatasGapsAndNoOthers) {
  const ColumnCase& c = GetParam();
  core::Session& session = fixture_->session;
  session.display.time_axis = c.time_axis;
  session.display.chart_style_checked = true;  // bars on either axis
  session.display.time_axis_bars = true;
  if (c.group) {
    core::DrawGroupChart(session, kGroup[0], kGroup[1], kGroup[2]);
  } else {
    core::DrawChannelChart(session, kGroup[0]);
  }
  ui::ChartView view;
  view.resize(c.width, 305);
  view.show();
  // Drawn twice, as a chart after another one in the window: the second is cut into columns
  // for a plot whose width the first drawing has laid out.
  view.Render(session.display.chart);
  view.replot();
  core::ChartDescription again = session.display.chart;
  ++again.revision;
  view.Render(again);
  if (c.zoom < 1) {
    const double centre = c.time_axis ? TimeOf(kPauseAfter - 1) : kPauseAfter;
    const double half = view.KeyLimits().size() * c.zoom / 2;
    view.xAxis->setRange(centre - half, centre + half);
  }
  view.yAxis->grid()->setVisible(false);  // its dotted lines are no data
  const QImage image = view.toPixmap().toImage();
  // Every bar reaches from zero to above 3000: a pixel row at 2000 crosses them all.
  const int y = static_cast<int>(view.yAxis->coordToPixel(2000));
  const QRect plot = view.axisRect()->rect();
  // A bucket of the drawing is up to three pixels (a group's bars side by side), and lines
  // at its edges may round a pixel either way.
  constexpr double kEdgePixels = 5;
  const auto pixels_to_key = [&](double x) { return view.xAxis->pixelToCoord(x); };
  const double first_key = c.time_axis ? TimeOf(0) : 1;
  const double last_key = c.time_axis ? TimeOf(kBeacons - 1) : kBeacons;
  const double pause_from = c.time_axis ? TimeOf(kPauseAfter - 1) : NAN;
  const double pause_to = c.time_axis ? TimeOf(kPauseAfter) : NAN;
  int filled = 0;
  int empty = 0;
  for (int x = plot.left() + 1; x < plot.right() - 1; ++x) {
    const double from = pixels_to_key(x - kEdgePixels);
    const double to = pixels_to_key(x + 1 + kEdgePixels);
    const double at = pixels_to_key(x + 0.5);
    Expected expected = Expected::kEdge;
    const bool in_data = from >= first_key && to <= last_key;
    const bool in_pause = at > pause_from && at < pause_to;
    if (in_data && !(to > pause_from && from < pause_to)) expected = Expected::kFilled;
    if (in_pause && from > pause_from && to < pause_to) expected = Expected::kEmpty;
    const bool drawn = image.pixel(x, y) != qRgb(255, 255, 255);
    if (expected == Expected::kFilled) {
      ++filled;
      EXPECT_TRUE(drawn) << "an empty column at x " << x << " where beacons came all along";
    } else if (expected == Expected::kEmpty) {
      ++empty;
      EXPECT_FALSE(drawn) << "a drawn column at x " << x << " in the pause";
    }
  }
  EXPECT_GT(filled, plot.width() / 3);  // the check looked at most of the plot
  if (c.time_axis) {
    EXPECT_GT(empty, 10);  // and at the pause
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChartColumns,
    testing::Values(ColumnCase{"GroupOverTime", true, true, 705, 1},
                    ColumnCase{"GroupOverTimeWide", true, true, 1300, 1},
                    ColumnCase{"GroupOverTimeWider", true, true, 1301, 1},
                    ColumnCase{"GroupOverTimeZoomed", true, true, 705, 0.3},
                    ColumnCase{"GroupOverTimeZoomedWide", true, true, 1300, 0.1},
                    ColumnCase{"ChannelOverTime", true, false, 705, 1},
                    ColumnCase{"ChannelOverTimeZoomed", true, false, 1300, 0.2},
                    ColumnCase{"GroupOverRows", false, true, 705, 1},
                    ColumnCase{"GroupOverRowsWide", false, true, 1300, 1},
                    ColumnCase{"GroupOverRowsZoomed", false, true, 705, 0.3}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

}  // namespace
