#include "sources/kiss_format.hpp"

namespace sources {

std::vector<std::string_view> SplitKissPieces(std::string_view bytes) {
  std::vector<std::string_view> pieces;
  ForEachKissPiece(bytes, [&](std::string_view piece) { pieces.push_back(piece); });
  return pieces;
}

// One pass gives the same bytes as the two passes: the first pass only ever turns a FESC TFEND
// into a FEND, which cannot start a FESC TFESC pair, and a FESC that it leaves keeps the byte
// behind it unless that byte starts a replaced pair (and then it became FEND, not TFESC). So
// every FESC is looked at once, together with the original byte after it.
void KissUnescapeAppend(std::string_view escaped, std::string& out) {
  std::size_t pos = 0;
  while (pos < escaped.size()) {
    const std::size_t fesc = escaped.find(kFesc, pos);
    if (fesc == std::string_view::npos || fesc + 1 == escaped.size()) {
      out.append(escaped.substr(pos));
      return;
    }
    out.append(escaped.substr(pos, fesc - pos));
    const char next = escaped[fesc + 1];
    if (next == kTfend) {
      out.push_back(kFend);
      pos = fesc + 2;
    } else if (next == kTfesc) {
      out.push_back(kFesc);
      pos = fesc + 2;
    } else {
      // Not a pair: the FESC stays, and the byte after it may still start one.
      out.push_back(kFesc);
      pos = fesc + 1;
    }
  }
}

std::string KissUnescape(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  KissUnescapeAppend(escaped, out);
  return out;
}

void KissEscapeAppend(std::string_view content, std::string& out) {
  for (char c : content) {
    if (c == kFend) {
      out.push_back(kFesc);
      out.push_back(kTfend);
    } else if (c == kFesc) {
      out.push_back(kFesc);
      out.push_back(kTfesc);
    } else {
      out.push_back(c);
    }
  }
}

std::string KissEscape(std::string_view content) {
  std::string out;
  out.reserve(content.size() + content.size() / 8);
  KissEscapeAppend(content, out);
  return out;
}

void AppendKissFrame(std::string& out, char command, std::string_view payload) {
  out.push_back(kFend);
  KissEscapeAppend(std::string_view(&command, 1), out);
  KissEscapeAppend(payload, out);
  out.push_back(kFend);
}

void AppendNumericTimestampFrame(std::string& out, std::uint64_t millis_since_1970) {
  char count[8];
  for (int k = 0; k < 8; ++k) {
    count[k] = static_cast<char>((millis_since_1970 >> (8 * (7 - k))) & 0xFF);
  }
  AppendKissFrame(out, kTimestampCommand, std::string_view(count, sizeof count));
}

void AppendTextTimestampFrame(std::string& out, std::string_view stamp) {
  out.push_back(kFend);
  out.push_back(kTimestampCommand);
  out.append(stamp);
  out.push_back(kFend);
}

bool IsTimestampFrame(std::string_view frame) {
  return !frame.empty() && frame.front() == kTimestampCommand;
}

std::optional<std::uint64_t> NumericTimestamp(std::string_view frame) {
  if (!IsTimestampFrame(frame) || frame.size() != kNumericTimestampLength) return std::nullopt;
  std::uint64_t count = 0;
  for (std::size_t k = 1; k < kNumericTimestampLength; ++k) {
    count = (count << 8) | static_cast<unsigned char>(frame[k]);
  }
  return count;
}

std::optional<std::string_view> TextTimestamp(std::string_view frame) {
  constexpr std::size_t kBytesBefore = 24;
  const std::size_t utc = frame.find("UTC");
  if (utc == std::string_view::npos || utc < kBytesBefore) return std::nullopt;
  return frame.substr(utc - kBytesBefore, kBytesBefore + 3);
}

}  // namespace sources
