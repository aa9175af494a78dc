#include "tools/beacon_builder.hpp"

#include <algorithm>
#include <cmath>

#include "core/field_table.hpp"

namespace tools {

namespace {

void PutLittleEndian(BeaconFields& f, int index, int bytes, std::int64_t value) {
  const auto u = static_cast<std::uint64_t>(value);
  for (int k = 0; k < bytes; ++k)
    f.raw[static_cast<std::size_t>(index + k)] = (u >> (8 * k)) & 0xFF;
}

void PutAddress(std::vector<std::uint8_t>& out, const std::string& call, int ssid, bool last) {
  std::string padded = call.substr(0, 6);
  padded.resize(6, ' ');
  for (char c : padded)
    out.push_back(static_cast<std::uint8_t>(static_cast<unsigned char>(c) << 1));
  out.push_back(static_cast<std::uint8_t>(0x60 | ((ssid & 0x0F) << 1) | (last ? 1 : 0)));
}

}  // namespace

void SetChannel(BeaconFields& fields, int channel, double value) {
  const core::Field& field = core::kFieldTable[static_cast<std::size_t>(channel)];
  PutLittleEndian(fields, field.index, field.size, std::llround(value / field.scale));
}

std::vector<std::uint8_t> MakeBeacon(const BeaconFields& fields) {
  std::vector<std::uint8_t> frame;
  frame.reserve(kBeaconLength);
  PutAddress(frame, fields.destination, fields.destination_ssid, false);
  PutAddress(frame, fields.source, fields.source_ssid, true);
  frame.push_back(0x03);
  frame.push_back(0xF0);
  // FrameBuffer index i is frame byte i - 1.
  for (int i = 17; i <= kBeaconLength; ++i)
    frame.push_back(fields.raw[static_cast<std::size_t>(i)]);
  for (int k = 0; k < 4; ++k) {
    frame[static_cast<std::size_t>(core::kObcTimeIndex - 1 + k)] =
        (fields.obc_time >> (8 * k)) & 0xFF;
  }
  constexpr int kMessageLength = core::kMessageLastIndex - core::kMessageFirstIndex + 1;
  for (int i = 0; i < kMessageLength; ++i) {
    const auto c = i < static_cast<int>(fields.message.size())
                       ? static_cast<std::uint8_t>(fields.message[static_cast<std::size_t>(i)])
                       : std::uint8_t{0};
    frame[static_cast<std::size_t>(core::kMessageFirstIndex - 1 + i)] = c;
  }
  return frame;
}

BeaconFields RandomBeaconFields(std::mt19937& rng, std::uint32_t obc_time) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  BeaconFields f;
  f.source = pick(0, 1) == 0 ? "TK9WMA" : "TK9WMB";
  f.obc_time = obc_time;
  static constexpr int kModes[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
  SetChannel(f, 0, pick(-15, 45));
  SetChannel(f, 1, pick(0, 8));
  SetChannel(f, 2, kModes[pick(0, 6)]);
  SetChannel(f, 3, pick(0, 2000000000));
  SetChannel(f, 4, pick(0, 300));
  SetChannel(f, 5, pick(0, 50));
  SetChannel(f, 6, pick(0, 7) * 0x11);
  const int battery = pick(180, 210) * 20;
  SetChannel(f, 7, battery);
  SetChannel(f, 8, pick(-5, 35));
  SetChannel(f, 9, battery - pick(0, 10) * 20);
  SetChannel(f, 10, battery + pick(0, 10) * 20);
  SetChannel(f, 11, battery);
  SetChannel(f, 12, pick(0, 40) * 12);
  SetChannel(f, 13, pick(40, 80) * 12);
  SetChannel(f, 14, pick(-40, 60));
  for (int c : {15, 16, 17, 19}) SetChannel(f, c, pick(5, 120));
  SetChannel(f, 18, pick(0, 200) * 5);
  SetChannel(f, 20, pick(0, 60) * 12);
  static constexpr int kTtc[] = {1, 0x11, 0x22, 0x44};
  SetChannel(f, 21, kTtc[pick(0, 3)]);
  SetChannel(f, 22, pick(0, 100));
  SetChannel(f, 23, kModes[pick(0, 6)]);
  SetChannel(f, 24, pick(0, 65535));
  SetChannel(f, 25, pick(0, 65535));
  SetChannel(f, 26, pick(0, 30));
  SetChannel(f, 27, pick(0, 15) * 0x11);
  SetChannel(f, 28, pick(0, 255));
  SetChannel(f, 29, pick(-10, 50));
  SetChannel(f, 30, -pick(60, 120));
  SetChannel(f, 31, pick(-100, 100) * 17);
  SetChannel(f, 32, pick(10, 60));
  SetChannel(f, 33, -pick(60, 120));
  f.message =
      f.source == "TK9WMA" ? "PELIKO-5 says hello, 73 de TK9WMA" : "ORVANIX beacon, 73 de TK9WMB";
  // Filler bytes of the unread information field, some of them KISS special characters.
  for (int i = 71; i <= 118; ++i)
    f.raw[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(pick(0, 255));
  return f;
}

}  // namespace tools
