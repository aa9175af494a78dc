#pragma once
// AppendChartRows: the chart's rows for records the chart has not taken yet. Each record the
// satellite filter shows becomes a row: its record number, its reception time in seconds, its
// satellite, and its values folded into the extremes of its block of rows.
//   rows of records 1..300 held, records 1..600 in the store, filter "both"
//     => rows of records 301..600 appended; rows_span_days set when their days differ
//
// An open of a capture appends all of its rows at once, after the last beacon, when the thread
// that read the capture ahead has finished and the other core is idle. A million rows are then
// worked out on two threads, each over its own whole blocks of rows, so no block is written by
// both. A few rows (the live client's next frame) are worked out on the calling thread.
//
// What each thread touches: both read the store (which nothing changes meanwhile) and write
// disjoint rows of the columns, which are sized before the second thread starts; it reads
// regional dates with a copy of the format, which keeps the last date text it made, and is
// joined before the columns are read.

#include "core/chart_description.hpp"
#include "core/date_time.hpp"
#include "core/record_store.hpp"
#include "core/satellite.hpp"

namespace core {

// Appends to `chart` the rows of records first_record..RecordCount of `records` that `filter`
// shows, their reception times read in `format`.
void AppendChartRows(const RecordStore& records, const RegionalDateFormat& format,
                     SatelliteFilter filter, int first_record, ChartDescription& chart);

}  // namespace core
