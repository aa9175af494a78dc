#pragma once
// What the chart shows, computed without pixels: rows (one per record), series, the data table,
// row labels, legends, type, pen width, series colours and the spacing of the category axis.
// The window's chart view renders exactly this.
//
// The rows are the records of the satellites the operator looks at, in record order; each row
// knows its record, its reception time and its satellite, so the chart can be drawn over time
// (one series per satellite when both are shown) and a point pointed at names its record. A
// row's label is made from its record when the label is drawn: the chart draws some fifty, and
// keeping a text per row cost a third of the memory of ten million records. The row columns are
// shared by copies of a description (shared_column.hpp), so the view's copy costs no rows.
//
// The values are read where they lie, in the records the rows were taken from, and every
// drawing of many rows reads the extremes of whole blocks of rows instead (row_extremes.hpp,
// series_reader.hpp): a channel click at ten million rows copies no value. A description built
// by hand (tests, a saved chart) carries its values in `data` instead.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/channel_limits.hpp"
#include "core/rgb.hpp"
#include "core/row_extremes.hpp"
#include "core/satellite.hpp"
#include "core/shared_column.hpp"

namespace core {

class ChannelValues;
class RecordStore;

// The type codes of the classic chart component: 1 a 2-D bar chart, 3 a 2-D line chart.
enum class ChartType { kBars = 1, kLine = 3 };

inline constexpr int kMaxSeries = 3;

struct ChartDescription {
  int row_count = 0;
  int series_count = 0;
  // Values given by hand, row-major: data[row * series_count + series]; empty when the values
  // are read from `records`.
  SharedColumn<double> data;
  SharedColumn<int> row_records;           // the record number of each row
  SharedColumn<double> row_seconds;        // its reception time (reception_time.hpp), NaN if none
  SharedColumn<Satellite> row_satellites;  // its sender
  // The store the rows' records lie in, read while it still holds them (filled_from names the
  // store's generation and the channels of the series); none for a description built by hand.
  const RecordStore* records = nullptr;
  RowExtremes extremes;  // of every channel over blocks of the rows
  // The label of a record's row, made when it is drawn (the time of day of its reception,
  // RowLabel in channel_selection.hpp); "" when it has none, and for every row while unset.
  std::function<std::string(int record)> record_label;
  // Whether the rows' reception times reach over more than one UTC day: the row labels then
  // carry dates. The row fill works it out as it adds the rows.
  bool rows_span_days = false;
  SatelliteFilter filter = SatelliteFilter::kBoth;  // whose records the rows are
  bool time_axis = false;      // rows placed by reception time instead of side by side
  bool follow_newest = false;  // the view keeps the newest row in sight
  std::array<std::string, kMaxSeries> legends;
  ChartType type = ChartType::kBars;
  int pen_width = 1;  // in the chart's width units (twips: 15 to a pixel)
  std::array<std::optional<Rgb>, kMaxSeries> series_colours;
  // The limits of the one channel charted, drawn as lines with yellow and red bands beyond
  // them; none for a channel without limits and for a group chart, whose channels differ.
  std::optional<ChannelLimits> limits;
  bool automatic_spacing = true;
  int label_spacing = 1;
  int tick_spacing = 1;
  std::uint64_t revision = 0;  // bumped by every drawing

  // Which channels and which records the rows were copied from, so that a redraw after new
  // beacons copies only the new rows instead of all of them (the live client redraws per frame).
  struct RowSource {
    std::array<int, kMaxSeries> channels{-1, -1, -1};
    std::uint64_t store_generation = 0;
    int rows = 0;  // records 1..rows were looked at
    SatelliteFilter filter = SatelliteFilter::kBoth;
    friend bool operator==(const RowSource&, const RowSource&) = default;
  };
  RowSource filled_from;

  // Whether there is a value for every row and series: given by hand, or read from records.
  bool HasValues() const {
    return data.empty() ? records != nullptr
                        : data.size() >= static_cast<std::size_t>(std::max(row_count, 0)) *
                                             static_cast<std::size_t>(std::max(series_count, 0));
  }
  // The value of a series at a 0-based row; NaN once the store no longer holds its record.
  double Value(int row, int series) const;
  // Every channel of a row's record, nullptr when its values are not read from records or the
  // store no longer holds them.
  const ChannelValues* RowChannels(int row) const;
  // The record of a 0-based row; rows of a description without record numbers are records 1..n.
  int RecordOfRow(int row) const {
    return static_cast<std::size_t>(row) < row_records.size()
               ? row_records[static_cast<std::size_t>(row)]
               : row + 1;
  }
  // The label of a 0-based row, "" when it has none.
  std::string LabelOfRow(int row) const {
    return record_label ? record_label(RecordOfRow(row)) : std::string();
  }
};

// The category-axis rule: automatic up to 100 rows, beyond that one label and one tick every
// round(rows / 50) rows, halves going to the even neighbour (125 rows => 2, 175 => 4).
void ApplyCategorySpacing(ChartDescription& chart);
int ManualSpacing(int rows);

}  // namespace core
