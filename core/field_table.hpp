#pragma once
// The beacon's telemetry fields, one per channel in channel order 0..33: where the field sits in
// FrameBuffer, how many bytes it has, whether it is signed, the factor that makes it the
// channel's value, and how the window names it. The decoder reads beacons by this table, the
// record keeps every field at its own width by it, and the beacon builder in tools/ writes
// beacons by it, so the map of the beacon exists once.
//   channel 0:  index 27, 2 bytes, signed,   x1   FE FF     => -2 "OBDH Temperature" (C)
//   channel 7:  index 40, 1 byte,  unsigned, x20  C8        => 4000 "Battery Volt" (mV)
//   channel 30: index 68, 1 byte,  unsigned, x-1  5A        => -90 "RSSI" (dBm)
// Fields are little-endian and lie in 27..70 (index 54 unused) and at 119.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/code_tables.hpp"

namespace core {

inline constexpr int kChannelCount = 34;
// Channel 33, the RSSI of the message, sits apart from the value grid in the message frame.
inline constexpr int kMessageChannel = 33;

// Other parts of the beacon (FrameBuffer indices): the on-board time, seconds since 1970 as an
// unsigned 32-bit field, and the ham-radio message of 133 bytes.
inline constexpr int kObcTimeIndex = 23;
inline constexpr int kMessageFirstIndex = 120;
inline constexpr int kMessageLastIndex = 252;

struct Field {
  int index;  // FrameBuffer index of the least significant byte
  int size;   // 1, 2 or 4 bytes
  bool is_signed;
  int scale;  // the channel's value is the field's value times this
  std::string_view caption;
  std::string_view unit;             // empty: the channel has no unit
  std::span<const CodeEntry> codes;  // empty: a plain channel shown as a number
};

namespace field_table_detail {
inline constexpr bool S = true;
inline constexpr bool U = false;
}  // namespace field_table_detail

inline constexpr std::array<Field, kChannelCount> kFieldTable = [] {
  using field_table_detail::S;
  using field_table_detail::U;
  return std::array<Field, kChannelCount>{{
      {27, 2, S, 1, "OBDH Temperature", "C", {}},
      {29, 1, U, 1, "Satellite Mode", "", kSatelliteModeCodes},
      {30, 1, U, 1, "OBDH Mode", "", kObdhModeCodes},
      {31, 4, U, 1, "TX Bytes", "", {}},
      {35, 2, U, 1, "Number Resets", "", {}},
      {37, 2, U, 1, "Number Errors", "", {}},
      {39, 1, U, 1, "EPS Mode", "", kEpsModeCodes},
      {40, 1, U, 20, "Battery Volt", "mV", {}},
      {41, 1, S, 1, "Battery Temp", "C", {}},
      {42, 1, U, 20, "Min Bat Volt", "mV", {}},
      {43, 1, U, 20, "Max Bat Volt", "mV", {}},
      {44, 1, U, 20, "Avg Bat Volt", "mV", {}},
      {45, 1, U, 12, "Avg Chrg Curr", "mA", {}},
      {46, 1, U, 12, "Max Chrg Curr", "mA", {}},
      {47, 1, S, 1, "Temp -Z", "C", {}},
      {48, 1, U, 1, "OBDH Curr", "mA", {}},
      {49, 1, U, 1, "EPS Curr", "mA", {}},
      {50, 1, U, 1, "TTC MC Curr", "mA", {}},
      {51, 1, U, 5, "TTC PA Curr", "mA", {}},
      {52, 1, U, 1, "DOSI Curr", "mA", {}},
      {53, 1, U, 12, "Charge Curr", "mA", {}},
      {55, 1, U, 1, "TTC Mode", "", kTtcModeCodes},
      {56, 2, U, 1, "TTC Resets", "", {}},
      {58, 1, U, 1, "Last Reset Cause", "", kResetCauseCodes},
      {59, 2, U, 1, "valid RX Packets", "", {}},
      {61, 2, U, 1, "TX Packets", "", {}},
      {63, 2, U, 1, "TX Power", "", {}},
      {65, 1, U, 1, "Last Error Code", "", kErrorCodes},
      {66, 1, U, 1, "Power Conf", "", {}},
      {67, 1, S, 1, "PA Temp", "C", {}},
      {68, 1, U, -1, "RSSI", "dBm", {}},
      {69, 1, S, 17, "Freq Dev last RX", "Hz", {}},
      {70, 1, U, 1, "Beacon Period", "s", {}},
      {119, 1, U, -1, "Message RSSI", "dBm", {}},
  }};
}();

// The channel's value of a field whose bytes, least significant first, make up `bits` (bits
// beyond the field's width are ignored). Computed in double as field times scale, so the RSSI
// of a zero byte is -0, as it always was.
constexpr double FieldValue(const Field& field, std::uint32_t bits) {
  const int width = 8 * field.size;
  std::int64_t value = bits & ((std::int64_t{1} << width) - 1);
  if (field.is_signed) {
    const std::int64_t sign = std::int64_t{1} << (width - 1);
    value = (value ^ sign) - sign;
  }
  return static_cast<double>(value) * static_cast<double>(field.scale);
}

// Where each field sits in a record's packed field bytes, and how many bytes all take.
inline constexpr std::array<int, kChannelCount> kFieldOffsets = [] {
  std::array<int, kChannelCount> offsets{};
  int offset = 0;
  for (int c = 0; c < kChannelCount; ++c) {
    offsets[static_cast<std::size_t>(c)] = offset;
    offset += kFieldTable[static_cast<std::size_t>(c)].size;
  }
  return offsets;
}();
inline constexpr int kFieldBytes = kFieldOffsets.back() + kFieldTable.back().size;

namespace field_table_detail {
// Fields follow one another in the frame without overlapping, between the on-board time and
// the message, and every one has a width a record can keep.
constexpr bool FieldsAreWellFormed() {
  int end = kObcTimeIndex + 4;
  for (const Field& field : kFieldTable) {
    if (field.size != 1 && field.size != 2 && field.size != 4) return false;
    if (field.index < end || field.scale == 0) return false;
    end = field.index + field.size;
  }
  return end <= kMessageFirstIndex;
}
}  // namespace field_table_detail
static_assert(field_table_detail::FieldsAreWellFormed());
static_assert(kFieldBytes == 44);

}  // namespace core
