#pragma once
// Choosing a channel in the value grid: highlight, chart frame caption, record counter and the
// chart of the channel over all records, or, with Shift or the right mouse button newly
// pressed, the chart of the channel's group of three.
//   groups: 7, 9, 10 (mV)   8, 14, 29 (C)   15, 16, 18 (mA)

#include <array>
#include <optional>

#include "core/session.hpp"

namespace core {

using ChannelGroup = std::array<int, 3>;
inline constexpr std::array<ChannelGroup, 3> kChartGroups{{{7, 9, 10}, {8, 14, 29}, {15, 16, 18}}};
inline constexpr std::array<Rgb, 3> kGroupColours{{{70, 130, 180}, {34, 139, 34}, {176, 48, 96}}};

std::optional<ChannelGroup> GroupOf(int channel);

// Runs when channel button `index` becomes selected (the caller has selected it already).
void Option1_Click(Session& session, int index);

void DrawChannelChart(Session& session, int channel);
void DrawGroupChart(Session& session, int first, int second, int third);

// The "B" box: its new state is already in the model; redraws the selected channel.
void ChartStyleBox_Click(Session& session);

// What a reader does at the end of every file: channel 0 selected and charted, then the
// navigator's record shown.
void ShowChannelZeroAfterFile(Session& session);

}  // namespace core
