#pragma once
// Choosing a channel in the value grid: highlight, chart frame caption, record counter and the
// chart of the channel over all records, or, with Shift or the right mouse button newly
// pressed, the chart of the channel's group of three.
//   groups: 7, 9, 10 (mV)   8, 14, 29 (C)   15, 16, 18 (mA)

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/session.hpp"

namespace core {

using ChannelGroup = std::array<int, 3>;
inline constexpr std::array<ChannelGroup, 3> kChartGroups{{{7, 9, 10}, {8, 14, 29}, {15, 16, 18}}};
inline constexpr std::array<Rgb, 3> kGroupColours{{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}};

std::optional<ChannelGroup> GroupOf(int channel);

// The operator chose channel button `index` (the window has selected it already): highlight,
// counter, and the chart of the channel, or of its group when the group modifier was newly
// pressed. This is the one place that asks for the key state, which the asking consumes.
void SelectChannel(Session& session, int index);

// New records arrived (the live client): the chart on screen, the selected channel's or its
// group's, is drawn again with them, and the counter follows. The key state is not asked, so
// a Shift press the operator is about to use for a click is not used up by a frame.
void RedrawChart(Session& session);

// The chart of one channel over all records; with no records an empty chart of that channel.
void DrawChannelChart(Session& session, int channel);
void DrawGroupChart(Session& session, int first, int second, int third);

// The "B" box: its new state is already in the model; redraws the selected channel.
void RedrawInChartStyle(Session& session);

// What a reader does at the end of every file: channel 0 selected and charted, then the
// navigator's record shown. A program step, not a click: the key state is not asked, so the
// records just read are charted even while the operator holds Shift. Within an open command of
// several files (display.batch_running) the charting waits for the command's end, which calls
// it once more: charting after every file would cost an archive the square of its records.
void ShowChannelZeroAfterFile(Session& session);

// The chart frame's caption for a channel: "Battery Volt (mV)", or "Satellite Mode" alone.
std::string ChartCaption(const DisplayModel& display, int channel);

// The row label of a record: the time of day in its RxTime ("10:11:12" of
// "2022-07-20 10:11:12.345 UTC" and of "20.07.2022 10:11:12.345 UTC"); characters 12 to 19
// when RxTime holds no time of day.
std::string RowLabel(std::string_view rx_time);

}  // namespace core
