#include "core/chart_rows.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <thread>

#include "core/reception_time.hpp"
#include "core/telemetry_record.hpp"

namespace core {

namespace {

// New rows from this many on are worked out on two threads: starting a thread costs less than a
// millisecond, and this many rows cost several.
constexpr std::size_t kRowsForTwoThreads = std::size_t{1} << 17;

// The UTC day of a reception time.
double DayOf(double seconds) {
  constexpr double kSecondsPerDay = 86400;
  return std::floor(seconds / kSecondsPerDay);
}

// What a stretch of rows tells about the days their reception times fall on.
struct Days {
  double first = std::nan("");  // the first timed row's day; NaN when no row has a time
  bool differ = false;          // some timed row lies on another day than the first

  void Take(double seconds) {
    if (differ || !std::isfinite(seconds)) return;
    if (std::isnan(first)) {
      first = DayOf(seconds);
    } else if (DayOf(seconds) != first) {
      differ = true;
    }
  }
  // The days of this stretch followed by `later`.
  void Then(const Days& later) {
    if (std::isnan(first)) {
      *this = later;
    } else if (!std::isnan(later.first)) {
      differ = differ || later.differ || later.first != first;
    }
  }
};

// Where the rows being appended are written: columns sized for them already.
struct RowWriters {
  const int* records;
  double* seconds;
  Satellite* satellites;
  RowExtremes::Writer extremes;
};

// Rows first..end-1 from their records; the days they fall on.
Days FillStretch(const RecordStore& records, const RegionalDateFormat& format, RowWriters rows,
                 std::size_t first, std::size_t end) {
  Days days;
  for (std::size_t row = first; row < end; ++row) {
    const TelemetryRecord& record = *records.Slot(rows.records[row]);
    const double seconds = ReceptionSeconds(record.rx_time.view(), format).value_or(std::nan(""));
    rows.seconds[row] = seconds;
    rows.satellites[row] = record.satellite;
    rows.extremes.Fold(static_cast<int>(row), record.values);
    days.Take(seconds);
  }
  return days;
}

// The days of rows 0..rows-1 already held.
Days HeldDays(const ChartDescription& chart, std::size_t rows) {
  Days days;
  for (std::size_t row = 0; row < rows && std::isnan(days.first); ++row) {
    days.Take(chart.row_seconds[row]);
  }
  return days;
}

// Room for `rows` more rows in `column`, taken once: a column that grows by doubling holds its
// old and new copies at once, which at ten million rows is the peak of the whole open.
template <typename T>
void MakeRoom(SharedColumn<T>& column, std::size_t rows) {
  const std::size_t needed = column.size() + rows;
  if (column.capacity() < needed) column.reserve(std::max(needed, column.capacity() * 3 / 2));
}

}  // namespace

void AppendChartRows(const RecordStore& records, const RegionalDateFormat& format,
                     SatelliteFilter filter, int first_record, ChartDescription& chart) {
  const int last_record = records.RecordCount();
  if (first_record > last_record) return;
  const std::size_t held = chart.row_records.size();
  MakeRoom(chart.row_records, static_cast<std::size_t>(last_record - first_record + 1));
  for (int n = first_record; n <= last_record; ++n) {
    if (Shows(filter, records.Slot(n)->satellite)) chart.row_records.push_back(n);
  }
  const std::size_t rows = chart.row_records.size();
  if (rows == held) return;
  MakeRoom(chart.row_seconds, rows - held);
  MakeRoom(chart.row_satellites, rows - held);
  chart.row_seconds.resize(rows);
  chart.row_satellites.resize(rows);
  const RowWriters writers{chart.row_records.data(), chart.row_seconds.WritableData(),
                           chart.row_satellites.WritableData(),
                           chart.extremes.Grow(static_cast<int>(rows))};

  // The second thread starts on a block's first row, so each block is folded by one thread.
  constexpr auto kBlockRows = static_cast<std::size_t>(RowExtremes::kBlockRows);
  std::size_t split = rows;
  if (rows - held >= kRowsForTwoThreads)
    split = (held + (rows - held) / 2) / kBlockRows * kBlockRows;
  Days later;
  std::jthread second;
  if (split < rows) {
    try {
      // A format of its own: reading a regional date keeps the last date text in the format.
      second = std::jthread([&, own_format = format] {
        later = FillStretch(records, own_format, writers, split, rows);
      });
    } catch (const std::system_error&) {
      split = rows;  // no thread to be had: this one does all the rows
    }
  }
  Days days = chart.rows_span_days ? Days{} : HeldDays(chart, held);
  days.Then(FillStretch(records, format, writers, held, split));
  if (second.joinable()) {
    second.join();
    days.Then(later);
  }
  chart.rows_span_days = chart.rows_span_days || days.differ;
}

}  // namespace core
