#pragma once
// Limits of a channel and the level a value has against them. Any bound may be missing; a value
// on a bound is still inside it, so `OBDH Temperature = , , 20, 40` makes 20 normal, 20.5 yellow,
// 40 yellow and 40.5 red.
//   limits {red_low -10, yellow_low 0, yellow_high 20, red_high 40}:
//     -11 => red;  -10 => yellow;  0 => normal;  20 => normal;  21 => yellow;  41 => red

#include <array>
#include <cmath>
#include <optional>
#include <string_view>

#include "core/field_table.hpp"

namespace core {

enum class Level { kNormal, kYellow, kRed };

// "normal", "yellow", "red": the words of the alarm lines and files.
std::string_view LevelText(Level level);

struct ChannelLimits {
  std::optional<double> red_low;
  std::optional<double> yellow_low;
  std::optional<double> yellow_high;
  std::optional<double> red_high;
  int persistence = 1;  // beacons in a row at a new level before the level changes
  bool operator==(const ChannelLimits&) const = default;
};

// The limits of each channel, in channel order; none for a channel without limits.
using LimitTable = std::array<std::optional<ChannelLimits>, kChannelCount>;

Level LevelOf(const ChannelLimits& limits, double value);

}  // namespace core
