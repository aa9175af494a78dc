#pragma once
// The KISS framing that captures and the live stream share: FEND (0xC0) delimits frames, and
// inside a frame a content byte 0xC0 travels as FESC TFEND (0xDB 0xDC), a content 0xDB as
// FESC TFESC (0xDB 0xDD). After un-escaping, the first byte is the command byte.
//   C0 00 41 DB DC 42 C0          => one frame 00 41 C0 42 (data frame, command 0x00)
//   C0 09 <8 bytes, escaped> C0   => numeric timestamp: ms since 1970, most significant first
//   C0 09 "2022-07-20 10:11:12.005 UTC" C0  => text timestamp, the 24 bytes before "UTC" + "UTC"
// Byte text throughout: one char per byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sources {

inline constexpr char kFend = static_cast<char>(0xC0);
inline constexpr char kFesc = static_cast<char>(0xDB);
inline constexpr char kTfend = static_cast<char>(0xDC);
inline constexpr char kTfesc = static_cast<char>(0xDD);

// The command byte of timestamp frames; the whole byte is compared, port bits included.
inline constexpr char kTimestampCommand = 0x09;
// A timestamp frame of exactly this length (command byte included) holds 8 bytes of count.
inline constexpr std::size_t kNumericTimestampLength = 9;

// Calls visit(piece) for every run of bytes that lies between two FENDs, in order, empty runs
// included. Bytes before the first FEND and after the last one lie between no pair: a capture
// cut off in the middle of a frame loses that frame and nothing else.
template <typename Visit>
void ForEachKissPiece(std::string_view bytes, Visit&& visit) {
  std::size_t start = bytes.find(kFend);
  if (start == std::string_view::npos) return;
  for (std::size_t end = bytes.find(kFend, start + 1); end != std::string_view::npos;
       end = bytes.find(kFend, start + 1)) {
    visit(bytes.substr(start + 1, end - start - 1));
    start = end;
  }
}

// The same pieces as a list, views into `bytes`.
std::vector<std::string_view> SplitKissPieces(std::string_view bytes);

// Undoes the escapes the way captures have always been read: first every FESC TFEND becomes
// FEND, then, over that result, every FESC TFESC becomes FESC, each pass left to right without
// rescanning what it put in. A FESC followed by anything else stays as it is.
//   DB DC => C0    DB DD => DB    DB DD DC => DB DC    DB 41 => DB 41
// Appends to `out`, so a caller can reuse one buffer for every frame.
void KissUnescapeAppend(std::string_view escaped, std::string& out);
std::string KissUnescape(std::string_view escaped);

// The inverse for content: FEND and FESC become their two-byte escapes, nothing else changes.
void KissEscapeAppend(std::string_view content, std::string& out);
std::string KissEscape(std::string_view content);

// FEND, the command byte and payload escaped, FEND: one frame as it goes into a capture.
void AppendKissFrame(std::string& out, char command, std::string_view payload);

// A numeric timestamp frame: FEND, 0x09, the 8 count bytes escaped, FEND.
void AppendNumericTimestampFrame(std::string& out, std::uint64_t millis_since_1970);

// A text timestamp frame as the live client writes it: FEND, 0x09, the text as it is, FEND.
// `stamp` is a UtcStamp and " UTC", which never holds a byte that needs escaping.
void AppendTextTimestampFrame(std::string& out, std::string_view stamp);

// An un-escaped frame's command byte tells whether it is a timestamp; these read one.
bool IsTimestampFrame(std::string_view frame);
// The count of a 9-byte timestamp frame; nullopt for any other frame.
std::optional<std::uint64_t> NumericTimestamp(std::string_view frame);
// The 24 bytes before the first "UTC" of the frame (command byte counted) and "UTC"; nullopt
// when "UTC" is missing or fewer than 24 bytes precede it.
std::optional<std::string_view> TextTimestamp(std::string_view frame);

}  // namespace sources
