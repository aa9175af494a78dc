#pragma once
// The labels of the chart's key axis, worked out from the room the window measured: which rows
// (or which times) are labelled, what each label says, and whether they stand upright. Labels
// never overlap: a label that would run into the one before it is left out. Across several days
// a label carries its date line only where the day changes, that is on the first label and on a
// label whose day differs from the label shown before it.
//   rows of 2022-07-20 23:00 .. 2022-07-21 01:00, a label every 10 rows
//     => "2022-07-20\n23:00:00"  "23:40:00"  "2022-07-21\n00:20:00"  "01:00:00"
//   time axis 2022-07-20 22:00 .. 2022-07-21 02:00, over several days, 600 px
//     => "2022-07-20\n22:00"  "23:00"  "2022-07-21\n00:00"  "01:00"  "02:00"

#include <string>
#include <vector>

#include "core/chart_description.hpp"

namespace core {

// What the window measured, in pixels along the key axis. A label's extent includes the clear
// room it keeps from its neighbour.
struct LabelRoom {
  double axis = 0;          // the length of the key axis
  double lying_time = 0;    // a label of one line lying (a time of day, a record number)
  double lying_date = 0;    // a label with its date line, lying (the wider date line)
  double upright_time = 0;  // a label of one line standing upright
  double upright_date = 0;  // a label of two lines standing upright
};

struct AxisLabel {
  double key = 0;  // a row (1-based) or a reception time in seconds
  std::string text;
  friend bool operator==(const AxisLabel&, const AxisLabel&) = default;
};

struct RowLabels {
  int spacing = 1;  // rows from one candidate label to the next, from row 1 on
  bool upright = false;
  std::vector<AxisLabel> labels;
};

// The labels of the rows in view, keys `lower`..`upper`. The spacing follows the category-axis
// rule (chart_description.hpp): for the whole chart its own spacing, the same rule applied to
// the rows in view after zooming, and automatic spacing as wide as a lying label. Labels stand
// upright when that many would not fit lying.
RowLabels LayOutRowLabels(const ChartDescription& chart, double lower, double upper,
                          const LabelRoom& room);

// The labels of the time axis between the reception times `lower` and `upper`: at a round step
// (1 s .. 12 h, days) wide enough for the labels, as "HH:mm:ss"; over several days (`span_days`)
// as "HH:mm" (seconds when the step is below a minute), with the date where the day changes, or
// the date alone for steps of whole days.
std::vector<AxisLabel> LayOutTimeLabels(double lower, double upper, bool span_days,
                                        const LabelRoom& room);

}  // namespace core
