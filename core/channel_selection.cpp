#include "core/channel_selection.hpp"

#include <algorithm>
#include <span>

#include "core/record_display.hpp"
#include "core/record_navigation.hpp"

namespace core {

namespace {

// Pen widths are the chart component's units: 1 for bars, 30 for a line.
constexpr int kBarPenWidth = 1;
constexpr int kLinePenWidth = 30;

bool GroupModifierHeld(Platform& platform) {
  // Both keys are always asked, so each one's "pressed since the last query" bit is consumed.
  const std::int16_t shift = platform.AsyncKeyState(Key::kShift);
  const std::int16_t right = platform.AsyncKeyState(Key::kRightMouseButton);
  return shift == kKeyDownNewlyPressed || right == kKeyDownNewlyPressed;
}

// Row labels: characters 12 to 19 of RxTime, the time of day of a "yyyy-MM-dd HH:mm:ss" stamp.
std::string RowLabel(const std::string& rx_time) {
  if (rx_time.size() < 12) return {};
  return rx_time.substr(11, 8);
}

// Rows, data and labels of the chart from records 1..RecordCount. Records never change between
// resets, so rows already copied from the same channels are kept and only new ones are added.
void FillRows(Session& session, ChartDescription& chart, std::span<const int> channels) {
  const int rows = session.RecordCount();
  const int series = static_cast<int>(channels.size());
  ChartDescription::RowSource source;
  std::copy(channels.begin(), channels.end(), source.channels.begin());
  source.store_generation = session.records.Generation();
  int first = 0;
  if (chart.series_count == series && chart.row_count == chart.filled_from.rows &&
      chart.filled_from.rows <= rows) {
    ChartDescription::RowSource kept = source;
    kept.rows = chart.filled_from.rows;
    if (kept == chart.filled_from) first = kept.rows;
  }
  source.rows = rows;

  chart.row_count = rows;
  chart.series_count = series;
  chart.data.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(series));
  chart.row_labels.resize(static_cast<std::size_t>(rows));
  for (int row = first; row < rows; ++row) {
    const TelemetryRecord* record = session.records.Slot(row + 1);
    for (int k = 0; k < series; ++k) {
      chart.data[static_cast<std::size_t>(row) * static_cast<std::size_t>(series) +
                 static_cast<std::size_t>(k)] = record->values[channels[k]];
    }
    chart.row_labels[static_cast<std::size_t>(row)] = RowLabel(record->rx_time);
  }
  chart.filled_from = source;
}

}  // namespace

std::optional<ChannelGroup> GroupOf(int channel) {
  for (const ChannelGroup& group : kChartGroups) {
    if (std::find(group.begin(), group.end(), channel) != group.end()) return group;
  }
  return std::nullopt;
}

void Option1_Click(Session& session, int index) {
  DisplayModel& display = session.display;
  session.selected_channel = index;

  if (index >= 0 && index < kChannelCount) {
    display.chart_frame_caption = display.channel_buttons[index];
    if (!display.unit_labels[index].empty()) {
      display.chart_frame_caption += " (" + display.unit_labels[index] + ")";
    }
  }
  for (int i = 0; i < kChannelCount; ++i) {
    display.value_backgrounds[i] = i == index ? kHighlightYellow : kWhite;
  }
  if (display.checked_button != index) display.checked_button = -1;

  if (index >= 1 && index <= 33) SetNavigatorMaximum(session, session.RecordCount());
  HScroll1_Change(session);

  if (GroupModifierHeld(session.platform)) {
    if (auto group = GroupOf(index)) DrawGroupChart(session, (*group)[0], (*group)[1], (*group)[2]);
  } else {
    DrawChannelChart(session, index);
  }
}

void DrawChannelChart(Session& session, int channel) {
  if (session.RecordCount() == 0) return;
  if (channel < 0 || channel >= kChannelCount) return;
  ChartDescription& chart = session.display.chart;
  const int channels[] = {channel};
  FillRows(session, chart, channels);
  chart.legends = {session.display.channel_buttons[channel], "", ""};
  ApplyCategorySpacing(chart);
  const bool bars = session.display.chart_style_checked;
  chart.type = bars ? ChartType::kBars : ChartType::kLine;
  chart.pen_width = bars ? kBarPenWidth : kLinePenWidth;
  ++chart.revision;
  ShowRecord(session, 1);
}

void DrawGroupChart(Session& session, int first, int second, int third) {
  ChartDescription& chart = session.display.chart;
  const int channels[] = {first, second, third};
  for (int k = 0; k < 3; ++k) {
    chart.series_colours[k] = kGroupColours[k];
    chart.legends[k] = session.display.channel_buttons[channels[k]];
  }
  FillRows(session, chart, channels);
  ApplyCategorySpacing(chart);
  ++chart.revision;
  ShowRecord(session, 1);
}

void ChartStyleBox_Click(Session& session) { DrawChannelChart(session, session.selected_channel); }

void ShowChannelZeroAfterFile(Session& session) {
  session.platform.SetBusyPointer(false);
  session.display.checked_button = 0;
  Option1_Click(session, 0);
  HScroll1_Change(session);
}

}  // namespace core
