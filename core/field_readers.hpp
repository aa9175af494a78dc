#pragma once
// Small, stateless conversions of bytes to numbers and to hex text and back.
//   U16LE over 34 12          => 4660
//   S16LE over FE FF          => -2
//   HexByte(171)              => "AB"
//   HexToLong("&H1F")         => 31

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/frame_buffer.hpp"
#include "core/platform.hpp"

namespace core {

inline constexpr std::string_view kReadBytesOrderMessage =
    "Start record can not be greater then End record...!";

// The generic little-endian byte-run assembler. `bytes` is indexed from `lower_bound`.
// last <= 0 reaches to the end of the array. last < first or first < 0 shows the message box
// and gives -1; an index outside the array gives 0. The sign applies only to the most
// significant byte of a run of two or more.
double ReadBytes(std::span<const std::uint8_t> bytes, int lower_bound, int first, int last,
                 bool is_unsigned, Platform& platform);

inline std::uint8_t U8(const FrameBuffer& fb, std::int16_t index) { return fb.At(index); }
inline std::int16_t S8(const FrameBuffer& fb, std::int16_t index) {
  const int b = fb.At(index);
  return static_cast<std::int16_t>(b > 127 ? b - 256 : b);
}
double U16LE(const FrameBuffer& fb, std::int16_t index);
double S16LE(const FrameBuffer& fb, std::int16_t index);
double U32LE(const FrameBuffer& fb, std::int16_t index);

// Two upper-case hex digits.
std::string HexByte(std::uint8_t value);
// HexByte of every byte of `bytes`, no separators, appended to `out`: the hex dumps of the frame
// log, built without a temporary per byte.
void AppendHexDump(std::string& out, std::string_view bytes);

// Reads hex digits from the left ("0x" or "&H" prefix allowed) up to the first non-digit.
// Longer texts than the one or two digits the system passes wrap like a 32-bit register:
// the last eight digits read count, so "FFFFFFFF" gives -1.
std::int32_t HexToLong(std::string_view text);

}  // namespace core
