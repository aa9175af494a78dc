#pragma once
// Builds beacons byte by byte, the inverse of the decoder: channel values go into the fields of
// the core's field table (core/field_table.hpp). Tests, benchmarks and the beacon generator use
// it to make frames with chosen channel values.
//   BeaconFields f; f.source = "TK9WMB"; f.raw[68] = 90;   => a 252-byte ORVANIX beacon, RSSI -90
//   SetChannel(f, 7, 4000)                                  => byte 40 = 200 (20 mV steps)

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace tools {

inline constexpr int kBeaconLength = 252;

struct BeaconFields {
  std::string destination = "R2QVN";
  int destination_ssid = 0;
  std::string source = "TK9WMA";  // PELIKO-5; "TK9WMB" is ORVANIX
  int source_ssid = 0;
  std::uint32_t obc_time = 1658311872;  // 2022-07-20 10:11:12 UTC
  std::string message = "Hello from space";
  // FrameBuffer indices 1..252 as frame bytes: raw[i] is FrameBuffer[i]. Index 0 is unused.
  std::array<std::uint8_t, kBeaconLength + 1> raw{};
};

// Writes the channel's engineering value into the raw bytes of its field (value / scale rounded,
// little-endian, two's complement for signed fields; the RSSI channels' scale -1 flips the sign).
void SetChannel(BeaconFields& fields, int channel, double value);

// The 252 frame bytes: addresses (shifted callsigns, SSID bytes with the AX.25 bits set),
// control 0x03, PID 0xF0, the on-board time, the raw channel bytes and the message padded
// with zero bytes to 133 characters.
std::vector<std::uint8_t> MakeBeacon(const BeaconFields& fields);

// Plausible, varied telemetry of either satellite, repeatable for a given generator state.
BeaconFields RandomBeaconFields(std::mt19937& rng, std::uint32_t obc_time);

}  // namespace tools
