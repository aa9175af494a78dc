#pragma once
// Byte fixtures for the frame-source tests, built independently of the code under test: KISS
// escaping, whole frames, timestamp frames as gr-satellites writes them, beacons as byte text.
//   KissEncode(0x00, "A\xC0") => "\xC0\x00A\xDB\xDC\xC0"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/beacon_builder.hpp"

namespace test_support {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text.push_back(static_cast<char>(v));
  return text;
}

inline std::string Escaped(std::string_view content) {
  std::string out;
  for (char c : content) {
    if (c == '\xC0') {
      out += "\xDB\xDC";
    } else if (c == '\xDB') {
      out += "\xDB\xDD";
    } else {
      out += c;
    }
  }
  return out;
}

// FEND, command byte, escaped payload, FEND.
inline std::string KissEncode(int command, std::string_view payload) {
  return "\xC0" + Escaped(std::string(1, static_cast<char>(command)) + std::string(payload)) +
         "\xC0";
}

// The 8-byte big-endian count after command 0x09, escaped like any content.
inline std::string NumericStampFrame(std::uint64_t millis) {
  std::string count;
  for (int k = 7; k >= 0; --k) count.push_back(static_cast<char>((millis >> (8 * k)) & 0xFF));
  return KissEncode(0x09, count);
}

inline std::string TextStampFrame(std::string_view text) {
  return "\xC0\x09" + std::string(text) + "\xC0";
}

inline std::string ByteText(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

inline std::string BeaconText(const tools::BeaconFields& fields) {
  return ByteText(tools::MakeBeacon(fields));
}

// A beacon whose filler bytes hold both special KISS bytes, so its escaped form is longer.
inline tools::BeaconFields BeaconWithSpecialBytes() {
  tools::BeaconFields fields;
  fields.raw[71] = 0xC0;
  fields.raw[72] = 0xDB;
  fields.raw[73] = 0xDC;
  fields.raw[74] = 0xDB;
  fields.raw[75] = 0xDD;
  return fields;
}

inline std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

}  // namespace test_support
