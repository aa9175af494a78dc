#pragma once
// Records of both satellites decoded into a session: each beacon's sender, reception time and
// the value of channel 4, as a live pass or a file would give them.

#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/channel_limits.hpp"
#include "core/session.hpp"
#include "tools/beacon_builder.hpp"

namespace test_support {

struct PassBeacon {
  const char* source;  // "TK9WMA" PELIKO-5, "TK9WMB" ORVANIX
  std::string rx_time;
  int value = 0;  // channel 4 (Number Resets)
};

// Limits on channel 4 (Number Resets): yellow above 2, red above 4, persistence 1.
inline core::LimitTable NumberResetsLimits() {
  core::LimitTable limits{};
  limits[4] = core::ChannelLimits{std::nullopt, std::nullopt, 2, 4, 1};
  return limits;
}

inline void DecodePass(core::Session& session, const std::vector<PassBeacon>& beacons) {
  for (const PassBeacon& beacon : beacons) {
    tools::BeaconFields fields;
    fields.source = beacon.source;
    tools::SetChannel(fields, 4, beacon.value);
    session.frame_buffer.Store(1, tools::MakeBeacon(fields));
    session.current_rx_time = beacon.rx_time;
    core::DecodeFrame(session);
  }
}

}  // namespace test_support
