#include "exports/jsonl_export.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/code_tables.hpp"
#include "core/record_display.hpp"

namespace exports {
namespace {

constexpr std::string_view kUtcSuffix = " UTC";
constexpr std::size_t kDateTimeLength = 19;  // "2022-07-20 10:11:12"
constexpr std::size_t kMillisLength = 3;

bool ReadDigits(std::string_view text, std::size_t first, std::size_t count, int& value) {
  if (first + count > text.size()) return false;
  value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// A real calendar date and time of day: writing it back must not move it.
bool IsValid(const core::CivilTime& c) {
  if (c.year < 0 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 || c.hour > 23 ||
      c.minute > 59 || c.second > 59) {
    return false;
  }
  const core::CivilTime back = core::ToCivil(core::FromCivil(c));
  return back.year == c.year && back.month == c.month && back.day == c.day;
}

// "yyyy-MM-dd HH:nn:ss" ("T" between date and time also reads).
std::optional<core::CivilTime> ReadNumericDateTime(std::string_view text) {
  if (text.size() != kDateTimeLength || text[4] != '-' || text[7] != '-' ||
      (text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  core::CivilTime c{};
  if (!ReadDigits(text, 0, 4, c.year) || !ReadDigits(text, 5, 2, c.month) ||
      !ReadDigits(text, 8, 2, c.day) || !ReadDigits(text, 11, 2, c.hour) ||
      !ReadDigits(text, 14, 2, c.minute) || !ReadDigits(text, 17, 2, c.second) || !IsValid(c)) {
    return std::nullopt;
  }
  return c;
}

std::string IsoText(const core::CivilTime& c, int millis) {
  char text[96];  // room for any int, though every field here has its fixed width
  const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", c.year,
                              c.month, c.day, c.hour, c.minute, c.second, millis);
  return {text, static_cast<std::size_t>(n)};
}

void AppendHexEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\u00";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

// The short escape of a byte that has one, or '\0'.
char ShortEscape(unsigned char byte) {
  switch (byte) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    default:
      return '\0';
  }
}

// The line's fixed parts that come before each value: `"<caption>": `, the first without ", ".
struct JsonLineParts {
  std::array<std::string, core::kChannelCount> keys;
  std::vector<std::pair<int, std::string>> code_keys;  // the coded channels', in channel order
  const core::RegionalDateFormat* date_format = nullptr;
  const core::ReceiverNames* receivers = nullptr;
};

void AppendNumber(std::string& out, double value) {
  if (std::isfinite(value)) {
    core::AppendNumberText(out, value);
  } else {
    out += "null";  // JSON has no infinity; only a hand-built record can hold one
  }
}

void AppendValue(std::string& out, int channel, double value) {
  if (core::IsCodedChannel(channel) && std::isfinite(value)) {
    AppendJsonString(out, core::CodeName(channel, value));
  } else {
    AppendNumber(out, value);
  }
}

void AppendJsonLine(std::string& out, const core::TelemetryRecord& record,
                    const JsonLineParts& parts) {
  out += "{\"time\": ";
  if (const std::optional<std::string> time = JsonTime(record.rx_time, *parts.date_format)) {
    out += '"';
    out += *time;
    out += '"';
  } else {
    out += "null";
  }
  out += ", \"satellite\": ";
  if (record.satellite != core::Satellite::kUnknown) {
    AppendJsonString(out, core::SatelliteText(record.satellite));
  } else {
    out += "null";
  }
  out += ", \"source\": ";
  AppendJsonString(out, core::SenderCallsign(record.sender));
  // Only a live beacon has a receiver: a file's lines stay as they always were.
  if (const std::string_view receiver = parts.receivers->Name(record.receiver); !receiver.empty()) {
    out += ", \"receiver\": ";
    AppendJsonString(out, receiver);
  }
  out += ", \"values\": {";
  for (int c = 0; c < core::kChannelCount; ++c) {
    out += parts.keys[static_cast<std::size_t>(c)];
    AppendValue(out, c, record.values[static_cast<std::size_t>(c)]);
  }
  out += "}, \"codes\": {";
  for (const auto& [channel, key] : parts.code_keys) {
    out += key;
    AppendNumber(out, record.values[static_cast<std::size_t>(channel)]);
  }
  out += "}}\n";
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view bytes) {
  out += '"';
  std::size_t plain_start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    const char short_escape = ShortEscape(byte);
    if (short_escape == '\0' && byte >= 0x20 && byte < 0x80) continue;
    out.append(bytes.substr(plain_start, i - plain_start));
    plain_start = i + 1;
    if (short_escape != '\0') {
      out += '\\';
      out += short_escape;
    } else {
      AppendHexEscape(out, byte);
    }
  }
  out.append(bytes.substr(plain_start));
  out += '"';
}

std::optional<std::string> JsonTime(std::string_view rx_time,
                                    const core::RegionalDateFormat& format) {
  const std::optional<JsonMoment> moment = JsonReceptionMoment(rx_time, format);
  if (!moment) return std::nullopt;
  return IsoText(moment->civil, moment->millis);
}

std::optional<JsonMoment> JsonReceptionMoment(std::string_view rx_time,
                                              const core::RegionalDateFormat& format) {
  std::string_view stamp = rx_time;
  const bool says_utc = stamp.ends_with(kUtcSuffix);
  if (says_utc) stamp.remove_suffix(kUtcSuffix.size());

  // The seconds' thousandths behind the last ".", when there are three digits there.
  int millis = 0;
  std::string_view seconds = stamp;
  const std::size_t dot = stamp.rfind('.');
  if (dot != std::string_view::npos && stamp.size() - dot - 1 == kMillisLength &&
      ReadDigits(stamp, dot + 1, kMillisLength, millis)) {
    seconds = stamp.substr(0, dot);
  }
  if (const std::optional<core::CivilTime> civil = ReadNumericDateTime(seconds)) {
    return JsonMoment{*civil, millis};
  }
  // Only a numeric timestamp frame gives another form, always with its thousandths.
  if (!says_utc || seconds.size() == stamp.size()) return std::nullopt;
  const std::optional<core::DateTime> value = format.Read(std::string(seconds));
  if (!value) return std::nullopt;
  const core::CivilTime civil = core::ToCivil(*value);
  if (!IsValid(civil)) return std::nullopt;
  return JsonMoment{civil, millis};
}

bool IsJsonLinesLine(std::string_view first_line) {
  const auto has = [first_line](std::string_view part) {
    return first_line.find(part) != std::string_view::npos;
  };
  return first_line.starts_with("{\"time\": ") && first_line.ends_with("}}") &&
         has(", \"satellite\": ") && has(", \"source\": ") && has(", \"values\": {");
}

RecordFormat JsonLinesFormat(const core::Session& session) {
  auto parts = std::make_shared<JsonLineParts>();
  parts->date_format = &session.date_format;
  parts->receivers = &session.receivers;
  for (int c = 0; c < core::kChannelCount; ++c) {
    std::string quoted;
    AppendJsonString(quoted, session.display.channel_buttons[static_cast<std::size_t>(c)]);
    quoted += ": ";
    parts->keys[static_cast<std::size_t>(c)] = (c > 0 ? ", " : "") + quoted;
    if (core::IsCodedChannel(c)) {
      parts->code_keys.emplace_back(c, (parts->code_keys.empty() ? "" : ", ") + quoted);
    }
  }
  return {"jsonl",
          IsJsonLinesLine,
          "",
          [parts](std::string& out, const core::TelemetryRecord& record) {
            AppendJsonLine(out, record, *parts);
          },
          {}};
}

std::optional<std::string> JsonlPath(const core::Session& session) {
  return RecordFilePath(session, JsonLinesFormat(session));
}

ExportResult WriteJsonlFile(core::Session& session) {
  return WriteRecordFile(session, JsonLinesFormat(session));
}

}  // namespace exports
