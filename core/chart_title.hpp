#pragma once
// The title a saved chart carries, so that a picture taken out of the program still says what it
// shows: the channel with its unit (the chart frame's caption), whose records, and the time span
// of the rows, or their record numbers when the records have no reception time.
//   "Battery Volt (mV) - ORVANIX - 2022-07-20 10:00:00.000 UTC to 2022-07-21 09:30:00.000 UTC"
//   "Number Resets - PELIKO-5 and ORVANIX - records 1 to 300"

#include <string>
#include <string_view>

#include "core/chart_description.hpp"

namespace core {

std::string SavedChartTitle(const ChartDescription& chart, std::string_view caption);

}  // namespace core
