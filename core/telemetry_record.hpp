#pragma once
// One decoded beacon: its 34 channel values, when it was received and the satellite's own time.

#include <array>
#include <string>

#include "core/channel_table.hpp"

namespace core {

struct TelemetryRecord {
  std::array<double, kChannelCount> values{};
  std::string rx_time;
  std::string obc_time;  // regional date-time text; empty when no date-time resulted
};

}  // namespace core
