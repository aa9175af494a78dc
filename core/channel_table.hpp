#pragma once
// The 34 telemetry channels with their captions and units, as shown on the channel buttons and
// unit labels, in channel order 0..33: the naming columns of the field table.

#include <array>
#include <string_view>

#include "core/field_table.hpp"

namespace core {

struct Channel {
  std::string_view caption;
  std::string_view unit;  // empty: the channel has no unit
};

inline constexpr std::array<Channel, kChannelCount> kChannelTable = [] {
  std::array<Channel, kChannelCount> channels{};
  for (std::size_t c = 0; c < channels.size(); ++c) {
    channels[c] = {kFieldTable[c].caption, kFieldTable[c].unit};
  }
  return channels;
}();

}  // namespace core
