#include "core/chart_points.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "core/date_time.hpp"
#include "core/reception_time.hpp"
#include "core/telemetry_record.hpp"

namespace core {

namespace {

// The satellites the rows hold, in the order the legend names them.
std::vector<Satellite> SatellitesOfRows(const ChartDescription& chart) {
  bool seen[3] = {false, false, false};
  for (const Satellite s : chart.row_satellites) seen[static_cast<int>(s)] = true;
  std::vector<Satellite> present;
  for (const Satellite s : {Satellite::kPeliko5, Satellite::kOrvanix, Satellite::kUnknown}) {
    if (seen[static_cast<int>(s)]) present.push_back(s);
  }
  return present;
}

// The extremes of a track's points, channel by channel, when the values lie in records.
void FillExtremes(const ChartDescription& chart, ChartTrack& track) {
  if (!chart.data.empty() || chart.records == nullptr) return;
  track.extremes.Reserve(track.rows.size());
  for (const int row : track.rows) {
    const ChannelValues* values = chart.RowChannels(row);
    if (values == nullptr) {  // the records are gone: the points are read one by one
      track.extremes.Clear();
      return;
    }
    track.extremes.Add(*values);
  }
}

std::string NumberText(double value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::vector<ChartTrack> BuildTracks(const ChartDescription& chart) {
  const int rows = chart.row_count;
  std::vector<ChartTrack> tracks;
  if (rows <= 0) return tracks;
  if (!chart.time_axis) {
    ChartTrack& track = tracks.emplace_back();
    track.rows.resize(static_cast<std::size_t>(rows));
    std::iota(track.rows.begin(), track.rows.end(), 0);
    track.keys.resize(static_cast<std::size_t>(rows));
    std::iota(track.keys.begin(), track.keys.end(), 1.0);
    return tracks;
  }
  const bool timed = chart.row_seconds.size() >= static_cast<std::size_t>(rows);
  if (!timed) return tracks;
  const bool by_time = AnyRowTimed(chart);
  const auto key_of = [&chart, by_time](int row) {
    return by_time ? chart.row_seconds[static_cast<std::size_t>(row)]
                   : static_cast<double>(chart.RecordOfRow(row));
  };
  const bool split = chart.row_satellites.size() >= static_cast<std::size_t>(rows);
  const std::vector<Satellite> satellites =
      split ? SatellitesOfRows(chart) : std::vector<Satellite>{};
  const std::size_t count = satellites.size() > 1 ? satellites.size() : 1;
  tracks.resize(count);
  if (satellites.size() > 1) {
    for (std::size_t t = 0; t < count; ++t) tracks[t].satellite = satellites[t];
  }
  for (int row = 0; row < rows; ++row) {
    // Among timed records, one without a reception time has no place.
    if (!std::isfinite(key_of(row))) continue;
    std::size_t t = 0;
    if (count > 1) {
      const Satellite s = chart.row_satellites[static_cast<std::size_t>(row)];
      t = static_cast<std::size_t>(std::find(satellites.begin(), satellites.end(), s) -
                                   satellites.begin());
    }
    tracks[t].rows.push_back(row);
  }
  for (ChartTrack& track : tracks) {
    // Records arrive in time order nearly always; a stable sort keeps equal times in record order.
    const auto earlier = [&key_of](int a, int b) { return key_of(a) < key_of(b); };
    if (!std::is_sorted(track.rows.begin(), track.rows.end(), earlier)) {
      std::stable_sort(track.rows.begin(), track.rows.end(), earlier);
    }
    track.keys.reserve(track.rows.size());
    for (const int row : track.rows) track.keys.push_back(key_of(row));
    FillExtremes(chart, track);
  }
  return tracks;
}

bool AnyRowTimed(const ChartDescription& chart) {
  return std::any_of(chart.row_seconds.begin(), chart.row_seconds.end(),
                     [](double s) { return std::isfinite(s); });
}

std::string RowTickLabel(const ChartDescription& chart, int row, bool with_date) {
  const auto at = static_cast<std::size_t>(row);
  const std::string label = chart.LabelOfRow(row);
  if (label.empty()) return "#" + std::to_string(chart.RecordOfRow(row));
  if (!with_date || at >= chart.row_seconds.size() || !std::isfinite(chart.row_seconds[at])) {
    return label;
  }
  return UtcText(chart.row_seconds[at]).substr(0, 10) + "\n" + label;
}

bool SpansDayChange(const std::vector<ChartTrack>& tracks) {
  double first = INFINITY;
  double last = -INFINITY;
  for (const ChartTrack& track : tracks) {
    if (track.keys.empty()) continue;
    first = std::min(first, track.keys.front());
    last = std::max(last, track.keys.back());
  }
  constexpr double kSecondsPerDay = 86400;
  return first <= last && std::floor(first / kSecondsPerDay) != std::floor(last / kSecondsPerDay);
}

namespace {

// The nearest point so far and its distance in pixels.
struct Nearest {
  std::optional<ChartPoint> point;
  double distance = INFINITY;
};

// Each series' point at `row` (key `point_key`) replaces the nearest so far when it is nearer.
void ConsiderPoint(const ChartDescription& chart, int track, int row, double point_key, double key,
                   double value, double key_pixels, double value_pixels, Nearest& best) {
  const int series = std::clamp(chart.series_count, 0, kMaxSeries);
  const double dx = (point_key - key) * key_pixels;
  for (int k = 0; k < series; ++k) {
    const double v = chart.Value(row, k);
    const double dy = std::isfinite(value_pixels) ? (v - value) * value_pixels : 0.0;
    const double distance = std::hypot(dx, dy);
    if (distance < best.distance) {
      best.distance = distance;
      best.point = ChartPoint{track, k, row, point_key, v};
    }
  }
}

}  // namespace

std::optional<ChartPoint> NearestPoint(const ChartDescription& chart,
                                       const std::vector<ChartTrack>& tracks, double key,
                                       double value, double key_pixels, double value_pixels) {
  Nearest best;
  // The rows of the row axis are keys 1..n: they need no track.
  if (!chart.time_axis) {
    const auto rows = static_cast<std::size_t>(std::max(chart.row_count, 0));
    if (rows == 0) return std::nullopt;
    // The first row whose key (row + 1) is not below `key`, and the row before it.
    const double first = std::clamp(std::ceil(key - 1), 0.0, static_cast<double>(rows));
    const auto i = static_cast<std::size_t>(first);
    for (const std::size_t candidate : {i == 0 ? i : i - 1, std::min(i, rows - 1)}) {
      ConsiderPoint(chart, 0, static_cast<int>(candidate), static_cast<double>(candidate) + 1, key,
                    value, key_pixels, value_pixels, best);
    }
    return best.point;
  }
  for (std::size_t t = 0; t < tracks.size(); ++t) {
    const ChartTrack& track = tracks[t];
    if (track.keys.empty()) continue;
    const auto after = std::lower_bound(track.keys.begin(), track.keys.end(), key);
    const std::size_t i = static_cast<std::size_t>(after - track.keys.begin());
    // The neighbours on both sides of the pointer: the nearest in key is one of them.
    for (const std::size_t candidate : {i == 0 ? i : i - 1, std::min(i, track.keys.size() - 1)}) {
      ConsiderPoint(chart, static_cast<int>(t), track.rows[candidate], track.keys[candidate], key,
                    value, key_pixels, value_pixels, best);
    }
  }
  return best.point;
}

std::string PointReadout(const ChartDescription& chart, const ChartPoint& point) {
  const auto row = static_cast<std::size_t>(point.row);
  std::string text = "#" + std::to_string(chart.RecordOfRow(point.row));
  text += "  ";
  if (row < chart.row_seconds.size() && std::isfinite(chart.row_seconds[row])) {
    text += UtcText(chart.row_seconds[row]);
  } else if (const std::string label = chart.LabelOfRow(point.row); !label.empty()) {
    text += label;
  } else {
    text += "no reception time";
  }
  if (row < chart.row_satellites.size()) {
    const std::string_view name = SatelliteText(chart.row_satellites[row]);
    if (!name.empty()) {
      text += "  ";
      text += name;
    }
  }
  text += "  ";
  text += chart.legends[static_cast<std::size_t>(point.series)];
  text += ": ";
  text += NumberText(point.value);
  return text;
}

}  // namespace core
