#include "core/channel_selection.hpp"

#include <algorithm>
#include <span>
#include <string_view>
#include <utility>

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

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where "H:MM:SS" or "HH:MM:SS" starts in `text`, with its length; npos when it holds none.
std::pair<std::size_t, std::size_t> FindTimeOfDay(std::string_view text) {
  for (std::size_t colon = text.find(':'); colon != std::string_view::npos;
       colon = text.find(':', colon + 1)) {
    if (colon == 0 || colon + 6 > text.size() || !IsDigit(text[colon - 1])) continue;
    const std::string_view rest = text.substr(colon, 6);  // ":MM:SS"
    if (!IsDigit(rest[1]) || !IsDigit(rest[2]) || rest[3] != ':' || !IsDigit(rest[4]) ||
        !IsDigit(rest[5])) {
      continue;
    }
    const std::size_t start = colon >= 2 && IsDigit(text[colon - 2]) ? colon - 2 : colon - 1;
    return {start, colon + 6 - start};
  }
  return {std::string_view::npos, 0};
}

// Whether the chart on screen is the group chart of `channel`'s group.
bool ShowsGroupOf(const ChartDescription& chart, int channel) {
  const std::optional<ChannelGroup> group = GroupOf(channel);
  return group && chart.series_count == 3 &&
         std::equal(group->begin(), group->end(), chart.filled_from.channels.begin());
}

// Steps common to every selection: the channel is remembered and highlighted, the navigator
// follows the records and the counter and grid show its position.
void MarkSelection(Session& session, int index) {
  DisplayModel& display = session.display;
  session.selected_channel = index;
  for (int i = 0; i < kChannelCount; ++i) {
    display.value_backgrounds[i] = i == index ? kHighlightYellow : kWhite;
  }
  if (display.checked_button != index) display.checked_button = -1;
  if (index >= 1 && index <= 33) SetNavigatorMaximum(session, session.RecordCount());
  ShowNavigatorRecord(session);
}

// The single chart of `channel`, titled with its caption, so caption and chart always agree.
void ShowChannelChart(Session& session, int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  DrawChannelChart(session, channel);
  session.display.chart_frame_caption = ChartCaption(session.display, channel);
}

void ShowGroupChart(Session& session, const ChannelGroup& group, int chosen) {
  DrawGroupChart(session, group[0], group[1], group[2]);
  session.display.chart_frame_caption = ChartCaption(session.display, chosen);
}

// Rows, data and labels of the chart from records 1..RecordCount. Records never change between
// resets, so rows already copied from the same channels are kept and only new ones are added;
// labels depend on the records alone, so those of the same store are kept whatever the channels.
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
  int first_label = 0;
  if (chart.filled_from.store_generation == source.store_generation) {
    first_label =
        std::min({chart.filled_from.rows, static_cast<int>(chart.row_labels.size()), rows});
  }
  source.rows = rows;

  chart.row_count = rows;
  chart.series_count = series;
  chart.data.resize(static_cast<std::size_t>(rows) * static_cast<std::size_t>(series));
  chart.row_labels.resize(static_cast<std::size_t>(rows));
  for (int row = first; row < rows; ++row) {
    const ChannelValues& values = session.records.Slot(row + 1)->values;
    for (int k = 0; k < series; ++k) {
      chart.data[static_cast<std::size_t>(row) * static_cast<std::size_t>(series) +
                 static_cast<std::size_t>(k)] = values[static_cast<std::size_t>(channels[k])];
    }
  }
  std::string rx_time;  // one buffer for all records' texts, so no label costs an allocation
  for (int row = first_label; row < rows; ++row) {
    rx_time.assign(session.records.Slot(row + 1)->rx_time.view());
    chart.row_labels[static_cast<std::size_t>(row)] = RowLabel(rx_time);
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

std::string ChartCaption(const DisplayModel& display, int channel) {
  if (channel < 0 || channel >= kChannelCount) return {};
  std::string caption = display.channel_buttons[channel];
  if (!display.unit_labels[channel].empty()) caption += " (" + display.unit_labels[channel] + ")";
  return caption;
}

std::string RowLabel(const std::string& rx_time) {
  const auto [start, length] = FindTimeOfDay(rx_time);
  if (start != std::string_view::npos) return rx_time.substr(start, length);
  if (rx_time.size() < 12) return {};
  return rx_time.substr(11, 8);
}

void SelectChannel(Session& session, int index) {
  MarkSelection(session, index);
  if (!GroupModifierHeld(session.platform)) {
    ShowChannelChart(session, index);
  } else if (const std::optional<ChannelGroup> group = GroupOf(index)) {
    ShowGroupChart(session, *group, index);
  }
  // A channel outside the groups chosen with the modifier draws nothing: the chart and the
  // caption that names it stay as they were.
}

void RedrawChart(Session& session) {
  const int channel = session.selected_channel;
  MarkSelection(session, channel);
  if (ShowsGroupOf(session.display.chart, channel)) {
    ShowGroupChart(session, *GroupOf(channel), channel);
  } else {
    ShowChannelChart(session, channel);
  }
}

void DrawChannelChart(Session& session, int channel) {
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
  if (session.RecordCount() > 0) ShowRecord(session, 1);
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
  if (session.RecordCount() > 0) ShowRecord(session, 1);
}

void RedrawInChartStyle(Session& session) { ShowChannelChart(session, session.selected_channel); }

void ShowChannelZeroAfterFile(Session& session) {
  session.platform.SetBusyPointer(false);
  session.display.checked_button = 0;
  MarkSelection(session, 0);
  ShowChannelChart(session, 0);
  ShowNavigatorRecord(session);
}

}  // namespace core
