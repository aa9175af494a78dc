#include "sources/satnogs_db_page.hpp"

#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "core/date_time.hpp"

namespace sources {

namespace {

using Json = nlohmann::json;

constexpr std::uint8_t kNotHex = 0xFF;
constexpr std::array<std::uint8_t, 256> kHexValue = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotHex);
  for (int v = 0; v < 10; ++v) values[static_cast<unsigned char>('0' + v)] = v;
  for (int v = 0; v < 6; ++v) {
    values[static_cast<unsigned char>('A' + v)] = static_cast<std::uint8_t>(10 + v);
    values[static_cast<unsigned char>('a' + v)] = static_cast<std::uint8_t>(10 + v);
  }
  return values;
}();

// Reads `count` digits at `at` into `value`; false when any is not a digit.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  const auto result = std::from_chars(text.data() + at, text.data() + at + count, value);
  return result.ec == std::errc() && result.ptr == text.data() + at + count;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// "2026-12-14T10:11:12[.fraction](Z|+hh:mm|-hh:mm)" => ms since 1970 UTC. A time without a zone
// is refused: its meaning would be a guess.
std::optional<std::int64_t> ParseIsoTime(std::string_view text) {
  core::CivilTime civil{};
  if (text.size() < 20 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  if (!Digits(text, 0, 4, civil.year) || !Digits(text, 5, 2, civil.month) ||
      !Digits(text, 8, 2, civil.day) || !Digits(text, 11, 2, civil.hour) ||
      !Digits(text, 14, 2, civil.minute) || !Digits(text, 17, 2, civil.second)) {
    return std::nullopt;
  }
  if (civil.year < 1970 || civil.month < 1 || civil.month > 12 || civil.day < 1 ||
      civil.day > DaysInMonth(civil.year, civil.month) || civil.hour > 23 || civil.minute > 59 ||
      civil.second > 59) {
    return std::nullopt;
  }
  std::size_t at = 19;
  std::int64_t ms = 0;
  if (text[at] == '.') {
    ++at;
    const std::size_t first = at;
    std::int64_t scale = 100;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      ms += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == first) return std::nullopt;
  }
  std::int64_t offset_minutes = 0;
  const std::string_view zone = text.substr(at);
  if (zone != "Z") {
    int hours = 0;
    int minutes = 0;
    if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':' ||
        !Digits(zone, 1, 2, hours) || !Digits(zone, 4, 2, minutes) || hours > 23 || minutes > 59) {
      return std::nullopt;
    }
    offset_minutes = (zone[0] == '-' ? -1 : 1) * (hours * 60 + minutes);
  }
  const std::int64_t seconds = core::FromCivil(civil).seconds - offset_minutes * 60;
  return seconds * 1000 + ms;
}

// The bytes of an even number of hex digits; nullopt for anything else.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(hex.size() / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t high = kHexValue[static_cast<unsigned char>(hex[2 * i])];
    const std::uint8_t low = kHexValue[static_cast<unsigned char>(hex[2 * i + 1])];
    if (high == kNotHex || low == kNotHex) return std::nullopt;
    bytes[i] = static_cast<std::uint8_t>((high << 4) | low);
  }
  return bytes;
}

// An optional text field: absent or null gives "", a string its text; any other kind is a
// malformed entry.
bool OptionalText(const Json& entry, const char* key, std::string& out) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get_ref<const std::string&>();
  return true;
}

// An optional whole number: absent or null leave -1.
bool OptionalNumber(const Json& entry, const char* key, std::int64_t& out) {
  const auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return true;
  if (!it->is_number_integer()) return false;
  out = it->get<std::int64_t>();
  return true;
}

// The frame of one entry, or the reason it is skipped.
std::string ReadEntry(const Json& entry, SatnogsFrame& frame) {
  if (!entry.is_object()) return "not an object";
  const auto timestamp = entry.find("timestamp");
  if (timestamp == entry.end() || !timestamp->is_string()) return "no timestamp";
  const auto hex = entry.find("frame");
  if (hex == entry.end() || !hex->is_string()) return "no frame";
  const std::optional<std::int64_t> time = ParseIsoTime(timestamp->get_ref<const std::string&>());
  if (!time) return "timestamp is not an ISO 8601 time";
  std::optional<std::vector<std::uint8_t>> bytes = ParseHex(hex->get_ref<const std::string&>());
  if (!bytes) return "frame is not hex";
  if (bytes->empty()) return "frame is empty";
  frame.time_ms = *time;
  frame.bytes = std::move(*bytes);
  if (!OptionalText(entry, "observer", frame.observer)) return "observer is not a text";
  if (!OptionalText(entry, "app_source", frame.app_source)) return "app_source is not a text";
  if (!OptionalNumber(entry, "station_id", frame.station_id)) return "station_id is not a number";
  if (!OptionalNumber(entry, "observation_id", frame.observation_id)) {
    return "observation_id is not a number";
  }
  return {};
}

}  // namespace

std::optional<SatnogsPage> ParseSatnogsPage(std::string_view body, std::string& error) {
  Json document = Json::parse(body, nullptr, false);
  if (document.is_discarded()) {
    error = "not a JSON array: the answer is not JSON";
    return std::nullopt;
  }
  if (!document.is_array()) {
    error = std::string("not a JSON array: the answer is a JSON ") + document.type_name();
    return std::nullopt;
  }
  SatnogsPage page;
  page.frames.reserve(document.size());
  for (std::size_t i = 0; i < document.size(); ++i) {
    SatnogsFrame frame;
    const std::string reason = ReadEntry(document[i], frame);
    if (reason.empty()) {
      page.frames.push_back(std::move(frame));
      continue;
    }
    if (page.skipped++ == 0) page.first_skip_reason = "entry " + std::to_string(i) + ": " + reason;
  }
  return page;
}

}  // namespace sources
