#include "core/chart_labels.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/chart_points.hpp"
#include "core/reception_time.hpp"

namespace core {

namespace {

constexpr double kSecondsPerDay = 86400;

double DayOf(double seconds) { return std::floor(seconds / kSecondsPerDay); }

// Labels left to right, each kept only when it clears the one kept before it.
class LabelRow {
 public:
  LabelRow(double lower, double upper, double axis)
      : lower_(lower), pixels_per_key_(axis / std::max(upper - lower, 1e-12)) {}

  // Whether a label of `extent` pixels centred on `key` clears the last one kept.
  bool Fits(double key, double extent) const { return Centre(key) - extent / 2 >= end_; }
  void Keep(double key, double extent) { end_ = Centre(key) + extent / 2; }

 private:
  double Centre(double key) const { return (key - lower_) * pixels_per_key_; }

  double lower_;
  double pixels_per_key_;
  double end_ = -INFINITY;
};

// The category-axis rule for the rows `first`..`last` in view.
int RowSpacing(const ChartDescription& chart, int first, int last, double label_pixels,
               double axis) {
  const int rows = chart.row_count;
  const int visible = std::max(1, last - first + 1);
  // Labels that are spaced automatically must not overlap one another.
  const auto automatic = [&](int n) {
    return std::max(1, static_cast<int>(std::ceil(n * label_pixels / axis)));
  };
  if (visible >= rows) {
    return chart.automatic_spacing ? automatic(rows) : std::max(1, chart.label_spacing);
  }
  return visible <= 100 ? automatic(visible) : std::max(1, ManualSpacing(visible));
}

// The reception time of a 0-based row that has a label of its time, if it has.
std::optional<double> LabelledSeconds(const ChartDescription& chart, int row) {
  const auto at = static_cast<std::size_t>(row);
  if (at >= chart.row_seconds.size() || !std::isfinite(chart.row_seconds[at])) return std::nullopt;
  if (chart.LabelOfRow(row).empty()) return std::nullopt;  // named by its record number
  return chart.row_seconds[at];
}

// The round steps of the time axis up to a day, in seconds; beyond, whole days 2, 5, 10, 20,...
constexpr double kTimeSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

// The smallest round step that leaves `pixels` between two labels.
double TimeStep(double seconds_per_pixel, double pixels) {
  const double least = seconds_per_pixel * pixels;
  for (const double step : kTimeSteps) {
    if (step >= least) return step;
  }
  double days = 1;
  for (int i = 0; days * kSecondsPerDay < least; ++i) days *= i % 3 == 1 ? 2.5 : 2;
  return days * kSecondsPerDay;
}

}  // namespace

RowLabels LayOutRowLabels(const ChartDescription& chart, double lower, double upper,
                          const LabelRoom& room) {
  RowLabels layout;
  const int rows = chart.row_count;
  if (rows <= 0 || !(upper > lower) || !(room.axis > 0)) return layout;
  const int first = std::max(1, static_cast<int>(std::ceil(lower)));
  const int last = std::min(rows, static_cast<int>(std::floor(upper)));
  // The widest line of a label decides the spacing: the date line when labels may carry it.
  const double lying = chart.rows_span_days ? room.lying_date : room.lying_time;
  layout.spacing = RowSpacing(chart, first, last, lying, room.axis);
  layout.upright = (upper - lower) / layout.spacing * lying > room.axis;
  const double time_extent = layout.upright ? room.upright_time : room.lying_time;
  const double date_extent = layout.upright ? room.upright_date : room.lying_date;

  LabelRow kept(lower, upper, room.axis);
  std::optional<double> shown_day;  // of the last label shown with a time
  // Labelled rows are 1, 1 + spacing, 1 + 2 * spacing, ...
  const int spacing = layout.spacing;
  for (int row = 1 + (first - 1 + spacing - 1) / spacing * spacing; row <= last; row += spacing) {
    const std::optional<double> seconds =
        chart.rows_span_days ? LabelledSeconds(chart, row - 1) : std::nullopt;
    const bool with_date = seconds && shown_day != DayOf(*seconds);
    const double extent = with_date ? date_extent : time_extent;
    if (!kept.Fits(row, extent)) continue;
    kept.Keep(row, extent);
    if (seconds) shown_day = DayOf(*seconds);
    layout.labels.push_back({static_cast<double>(row), RowTickLabel(chart, row - 1, with_date)});
  }
  return layout;
}

std::vector<AxisLabel> LayOutTimeLabels(double lower, double upper, bool span_days,
                                        const LabelRoom& room) {
  std::vector<AxisLabel> labels;
  if (!std::isfinite(lower) || !std::isfinite(upper) || !(upper > lower) || !(room.axis > 0)) {
    return labels;
  }
  // Every label may carry its date over several days: the step leaves room for the widest.
  const double widest = span_days ? std::max(room.lying_time, room.lying_date) : room.lying_time;
  const double step = TimeStep((upper - lower) / room.axis, std::max(widest, 1.0));
  const bool whole_days = span_days && step >= kSecondsPerDay;
  const std::size_t time_length = span_days && step >= 60 ? 5 : 8;  // "HH:mm" or "HH:mm:ss"
  std::optional<double> shown_day;
  for (double k = std::ceil(lower / step); k * step <= upper; ++k) {
    const double at = k * step;
    const std::string text = UtcText(at);  // "yyyy-MM-dd HH:mm:ss.fff UTC"
    const bool with_date = span_days && shown_day != DayOf(at);
    shown_day = DayOf(at);
    std::string label = with_date ? text.substr(0, 10) : std::string();
    if (!whole_days) {
      if (with_date) label += '\n';
      label += text.substr(11, time_length);
    }
    labels.push_back({at, std::move(label)});
  }
  return labels;
}

}  // namespace core
