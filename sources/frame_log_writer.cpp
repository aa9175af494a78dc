#include "sources/frame_log_writer.hpp"

#include <array>

namespace sources {

namespace {

// Enough to make FrameLog's per-append work vanish, small enough to stay in the cache.
constexpr std::size_t kFlushSize = std::size_t{256} * 1024;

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

void FrameLogWriter::Line(std::string_view prefix, std::string_view separator,
                          std::string_view frame) {
  pending_.append(prefix);
  pending_.append(separator);
  AppendHexDump(pending_, frame);
  pending_.append("\r\n");
  FlushWhenLarge();
}

void FrameLogWriter::Text(std::string_view text) {
  pending_.append(text);
  FlushWhenLarge();
}

void FrameLogWriter::Flush() {
  if (pending_.empty()) return;
  session_.display.frame_log.Append(pending_);
  pending_.clear();
}

void FrameLogWriter::FlushWhenLarge() {
  if (pending_.size() >= kFlushSize) Flush();
}

}  // namespace sources
