#include "core/field_readers.hpp"

#include <array>
#include <optional>

namespace core {

namespace {

// The byte-run assembler without its message box: nullopt for the order error, 0 for an index
// outside the array, the little-endian number otherwise.
std::optional<double> AssembleRun(std::span<const std::uint8_t> bytes, int lower_bound, int first,
                                  int last, bool is_unsigned) {
  const long long upper_bound =
      static_cast<long long>(lower_bound) + static_cast<long long>(bytes.size()) - 1;
  const long long hi = last <= 0 ? upper_bound : last;
  if (hi < first || first < 0) return std::nullopt;
  auto in_bounds = [&](long long i) { return i >= lower_bound && i <= upper_bound; };
  if (!in_bounds(first) || !in_bounds(hi)) return 0.0;
  auto at = [&](long long i) { return bytes[static_cast<std::size_t>(i - lower_bound)]; };

  double result = at(first);
  double weight = 1;
  for (long long i = static_cast<long long>(first) + 1; i <= hi; ++i) {
    weight *= 256;
    const int b = at(i);
    // Only the most significant byte of a run carries the sign.
    result += (i == hi && !is_unsigned && b >= 128 ? b - 256 : b) * weight;
  }
  return result;
}

// The wrappers copy the run into a work array indexed from 1, frame order kept.
template <int N>
double ReadRun(const FrameBuffer& fb, std::int16_t index, bool is_unsigned) {
  std::array<std::uint8_t, N> work{};
  for (int k = 0; k < N; ++k) work[static_cast<std::size_t>(k)] = fb.At(index + k);
  return *AssembleRun(work, 1, 1, N, is_unsigned);
}

}  // namespace

double ReadBytes(std::span<const std::uint8_t> bytes, int lower_bound, int first, int last,
                 bool is_unsigned, Platform& platform) {
  const std::optional<double> result = AssembleRun(bytes, lower_bound, first, last, is_unsigned);
  if (!result) {
    platform.ShowMessage(kReadBytesOrderMessage, "", MessageIcon::kInformation);
    return -1;
  }
  return *result;
}

double U16LE(const FrameBuffer& fb, std::int16_t index) { return ReadRun<2>(fb, index, true); }
double S16LE(const FrameBuffer& fb, std::int16_t index) { return ReadRun<2>(fb, index, false); }
double U32LE(const FrameBuffer& fb, std::int16_t index) { return ReadRun<4>(fb, index, true); }

namespace {

// The two digits of every byte value, so a dump writes each pair with one lookup.
constexpr std::array<char, 512> kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (std::size_t b = 0; b < 256; ++b) {
    pairs[2 * b] = kDigits[b >> 4];
    pairs[2 * b + 1] = kDigits[b & 0x0F];
  }
  return pairs;
}();

}  // namespace

void AppendHexDump(std::string& out, std::string_view bytes) {
  const std::size_t start = out.size();
  out.resize(start + 2 * bytes.size());
  char* digits = out.data() + start;
  for (const char c : bytes) {
    const std::size_t pair = 2 * std::size_t{static_cast<unsigned char>(c)};
    digits[0] = kHexPairs[pair];
    digits[1] = kHexPairs[pair + 1];
    digits += 2;
  }
}

std::string HexByte(std::uint8_t value) {
  std::string text;
  const char byte = static_cast<char>(value);
  AppendHexDump(text, std::string_view(&byte, 1));
  return text;
}

std::int32_t HexToLong(std::string_view text) {
  auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
  if (text.size() >= 2) {
    const char a = upper(text[0]);
    const char b = upper(text[1]);
    if ((a == '0' && b == 'X') || (a == '&' && b == 'H')) text.remove_prefix(2);
  }
  std::uint32_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace core
