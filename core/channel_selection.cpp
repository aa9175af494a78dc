#include "core/channel_selection.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <string_view>
#include <utility>

#include "core/chart_rows.hpp"
#include "core/chart_style.hpp"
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

void ApplyChartStyle(ChartDescription& chart, bool bars) {
  chart.type = bars ? ChartType::kBars : ChartType::kLine;
  chart.pen_width = bars ? kBarPenWidth : kLinePenWidth;
}

// Steps common to every selection: the channel is remembered and highlighted, the navigator
// follows the records and the counter and grid show its position.
void MarkSelection(Session& session, int index) {
  DisplayModel& display = session.display;
  session.selected_channel = index;
  for (int i = 0; i < kChannelCount; ++i) {
    display.value_backgrounds[i] = i == index ? kSelectedField : kWhite;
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

// A record's row label, read from the store when the label is drawn; "" once the store has been
// emptied, since the record it named is gone.
std::function<std::string(int)> RecordLabels(const RecordStore& records) {
  return [&records, generation = records.Generation()](int record) {
    const TelemetryRecord* slot =
        records.Generation() == generation ? records.Slot(record) : nullptr;
    return slot != nullptr ? RowLabel(slot->rx_time.view()) : std::string();
  };
}

// Rows of the chart from the records 1..RecordCount that the satellite filter shows, with the
// extremes of every channel over blocks of them. Records never change between resets, so rows
// already taken from the same store under the same filter are kept and only new records are
// looked at: the live client redraws per frame, so this must not copy every row. The values are
// not copied at all: the chart reads them from the records, so another channel costs no pass
// over the records.
void FillRows(Session& session, ChartDescription& chart, std::span<const int> channels) {
  const int records = session.RecordCount();
  ChartDescription::RowSource source;
  std::copy(channels.begin(), channels.end(), source.channels.begin());
  source.store_generation = session.records.Generation();
  source.filter = session.display.satellite_filter;

  const ChartDescription::RowSource& before = chart.filled_from;
  const std::size_t held = chart.row_records.size();
  const bool rows_hold = before.rows > 0 && before.rows <= records &&
                         before.store_generation == source.store_generation &&
                         before.filter == source.filter && chart.row_seconds.size() == held &&
                         chart.row_satellites.size() == held &&
                         chart.extremes.Rows() == static_cast<int>(held);
  int first_record = 1;
  if (rows_hold) {
    first_record = before.rows + 1;
  } else {
    chart.row_records.clear();
    chart.row_seconds.clear();
    chart.row_satellites.clear();
    chart.extremes.Clear();
    chart.rows_span_days = false;
  }

  AppendChartRows(session.records, session.date_format, source.filter, first_record, chart);
  chart.record_label = RecordLabels(session.records);
  chart.records = &session.records;
  chart.data.clear();
  chart.row_count = static_cast<int>(chart.row_records.size());
  chart.series_count = static_cast<int>(channels.size());
  chart.filter = source.filter;
  source.rows = records;
  chart.filled_from = source;
}

// The operator's ways of looking at the chart, copied into every drawing.
void ApplyViewChoices(const Session& session, ChartDescription& chart) {
  chart.time_axis = session.display.time_axis;
  chart.follow_newest = session.display.follow_newest;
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

std::string RowLabel(std::string_view rx_time) {
  const auto [start, length] = FindTimeOfDay(rx_time);
  if (start != std::string_view::npos) return std::string(rx_time.substr(start, length));
  if (rx_time.size() < 12) return {};
  return std::string(rx_time.substr(11, 8));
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
  FollowNewest(session);
}

void DrawChannelChart(Session& session, int channel) {
  if (channel < 0 || channel >= kChannelCount) return;
  ChartDescription& chart = session.display.chart;
  const int channels[] = {channel};
  FillRows(session, chart, channels);
  chart.legends = {session.display.channel_buttons[channel], "", ""};
  chart.limits = session.alarms.Limits()[static_cast<std::size_t>(channel)];
  ApplyCategorySpacing(chart);
  ApplyChartStyle(chart, ChartInBars(session.display, channel));
  ApplyViewChoices(session, chart);
  ++chart.revision;
  ShowNavigatorRecordKept(session);
}

void DrawGroupChart(Session& session, int first, int second, int third) {
  ChartDescription& chart = session.display.chart;
  const int channels[] = {first, second, third};
  for (int k = 0; k < 3; ++k) {
    chart.series_colours[k] = kGroupColours[k];
    chart.legends[k] = session.display.channel_buttons[channels[k]];
  }
  chart.limits.reset();
  FillRows(session, chart, channels);
  // On the row axis a group keeps the style of the single chart before it, as it always has;
  // over time it takes its channels' own.
  if (session.display.time_axis) ApplyChartStyle(chart, ChartInBars(session.display, first));
  ApplyCategorySpacing(chart);
  ApplyViewChoices(session, chart);
  ++chart.revision;
  ShowNavigatorRecordKept(session);
}

void RedrawInChartStyle(Session& session) { ShowChannelChart(session, session.selected_channel); }

void ShowChannelZeroAfterFile(Session& session) {
  session.platform.SetBusyPointer(false);
  session.display.checked_button = 0;
  if (session.display.batch_running) return;
  MarkSelection(session, 0);
  ShowChannelChart(session, 0);
  ShowNavigatorRecord(session);
}

}  // namespace core
