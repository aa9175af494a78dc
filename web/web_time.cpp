#include "web/web_time.hpp"

#include <algorithm>
#include <charconv>

#include "exports/jsonl_export.hpp"
#include "sources/clock.hpp"

namespace web {

namespace {

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The length of "2022-07-20T10:11:12".
constexpr std::size_t kSecondsLength = 19;

}  // namespace

std::string IsoTime(std::int64_t unix_ms) {
  std::string text =
      sources::UtcStampText(std::clamp<std::int64_t>(unix_ms, 0, sources::kLastUtcStampMillis));
  text[10] = 'T';
  text += 'Z';
  return text;
}

std::optional<std::int64_t> ReadTimeParameter(std::string_view text) {
  if (AllDigits(text)) {
    std::int64_t ms = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (ec != std::errc() || ms > sources::kLastUtcStampMillis) return std::nullopt;
    return ms;
  }
  if (text.ends_with('Z')) text.remove_suffix(1);
  if (text.size() < kSecondsLength || (text[10] != 'T' && text[10] != ' ')) return std::nullopt;
  // A UtcStamp's form: the seconds, then always three digits of thousandths.
  std::string stamp(text.substr(0, kSecondsLength));
  stamp[10] = ' ';
  std::string_view fraction = text.substr(kSecondsLength);
  if (!fraction.empty()) {
    fraction.remove_prefix(1);
    if (text[kSecondsLength] != '.' || !AllDigits(fraction) || fraction.size() > 3) {
      return std::nullopt;
    }
  }
  stamp += '.';
  stamp += fraction;
  stamp.append(3 - fraction.size(), '0');
  return sources::UtcStampMillis(stamp);
}

std::optional<std::int64_t> ReceptionMs(std::string_view rx_time,
                                        const core::RegionalDateFormat& format) {
  std::string_view stamp = rx_time;
  if (stamp.ends_with(" UTC")) stamp.remove_suffix(4);
  if (stamp.size() == sources::kUtcStampLength) {
    if (const std::optional<std::int64_t> ms = sources::UtcStampMillis(stamp)) return ms;
  }
  const std::optional<exports::JsonMoment> moment = exports::JsonReceptionMoment(rx_time, format);
  if (!moment) return std::nullopt;
  return moment->UnixMs();
}

}  // namespace web
