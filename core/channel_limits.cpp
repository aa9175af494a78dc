#include "core/channel_limits.hpp"

namespace core {

std::string_view LevelText(Level level) {
  switch (level) {
    case Level::kYellow:
      return "yellow";
    case Level::kRed:
      return "red";
    case Level::kNormal:
      break;
  }
  return "normal";
}

Level LevelOf(const ChannelLimits& limits, double value) {
  // A value that is no number (never decoded) is out of nothing.
  if (std::isnan(value)) return Level::kNormal;
  if ((limits.red_low && value < *limits.red_low) ||
      (limits.red_high && value > *limits.red_high)) {
    return Level::kRed;
  }
  if ((limits.yellow_low && value < *limits.yellow_low) ||
      (limits.yellow_high && value > *limits.yellow_high)) {
    return Level::kYellow;
  }
  return Level::kNormal;
}

}  // namespace core
