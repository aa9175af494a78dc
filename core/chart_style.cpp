#include "core/chart_style.hpp"

#include "core/channel_selection.hpp"
#include "core/code_tables.hpp"
#include "core/field_table.hpp"

namespace core {

bool IsContinuous(int channel) {
  return channel >= 0 && channel < kChannelCount && !IsCodedChannel(channel);
}

bool ChartInBars(const DisplayModel& display, int channel) {
  if (!display.time_axis) return display.chart_style_checked;
  return display.time_axis_bars.value_or(!IsContinuous(channel));
}

bool ChartStyleTicked(const DisplayModel& display) {
  return display.time_axis ? display.chart.type == ChartType::kBars : display.chart_style_checked;
}

void ChooseChartStyle(Session& session, bool bars) {
  DisplayModel& display = session.display;
  if (display.time_axis) {
    display.time_axis_bars = bars;
  } else {
    display.chart_style_checked = bars;
  }
  RedrawInChartStyle(session);
}

}  // namespace core
