#include "forwarding/line_protocol.hpp"

#include <array>
#include <cmath>
#include <memory>

#include "core/beacon_decoder.hpp"
#include "core/code_tables.hpp"
#include "core/date_time.hpp"
#include "core/satellite.hpp"
#include "exports/jsonl_export.hpp"

namespace forwarding {

namespace {

constexpr std::string_view kHead =
    "# tlm-decoder line protocol, precision ms (influx write --precision ms)";

std::string MakeKey(std::string_view caption) {
  std::string key;
  bool gap = false;
  for (const char c : caption) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    const bool upper = c >= 'A' && c <= 'Z';
    if (!letter && !upper) {
      gap = !key.empty();
      continue;
    }
    if (gap) key += '_';
    gap = false;
    key += upper ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return key;
}

void AppendStringField(std::string& out, std::string_view text) {
  out += '"';
  AppendLineProtocolText(out, text, LineProtocolPart::kStringField);
  out += '"';
}

void AppendTag(std::string& out, std::string_view key, std::string_view value) {
  if (value.empty()) return;  // influxd refuses an empty tag value
  out += ',';
  out += key;
  out += '=';
  AppendLineProtocolText(out, value, LineProtocolPart::kTagValue);
}

bool Digits(std::string_view text, std::size_t first, std::size_t count, int& value) {
  if (first + count > text.size()) return false;
  value = 0;
  for (std::size_t i = first; i < first + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

void AppendLineProtocolText(std::string& out, std::string_view bytes, LineProtocolPart part) {
  const bool tag = part == LineProtocolPart::kTagValue;
  // The characters a backslash must stand before.
  const std::string_view escaped = tag ? ",= " : "\"\\";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      // One character per byte, as JSON Lines reads it (U+0080 to U+00FF), in UTF-8.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    } else if (tag && c == '\n') {
      out += "\\ ";  // a line end would end the line, escaped or not
    } else {
      if (escaped.find(c) != std::string_view::npos) out += '\\';
      out += c;
    }
  }
  // A last backslash would escape the separator after the value: a blank after it keeps it.
  if (tag && bytes.ends_with('\\')) out += "\\ ";
}

const std::string& ChannelKey(int channel) {
  static const std::array<std::string, core::kChannelCount> keys = [] {
    std::array<std::string, core::kChannelCount> all;
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = MakeKey(core::kFieldTable[c].caption);
    return all;
  }();
  return keys[static_cast<std::size_t>(channel)];
}

std::optional<std::int64_t> IsoTimeToUnixMs(std::string_view iso) {
  // JsonTime has checked the date already; this only reads its fixed form back.
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  if (iso.size() != 24 || iso[4] != '-' || iso[7] != '-' || iso[10] != 'T' || iso[13] != ':' ||
      iso[16] != ':' || iso[19] != '.' || iso[23] != 'Z' || !Digits(iso, 0, 4, year) ||
      !Digits(iso, 5, 2, month) || !Digits(iso, 8, 2, day) || !Digits(iso, 11, 2, hour) ||
      !Digits(iso, 14, 2, minute) || !Digits(iso, 17, 2, second) || !Digits(iso, 20, 3, millis) ||
      month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  const std::int64_t seconds =
      core::FromCivil(core::CivilTime{year, month, day, hour, minute, second}).seconds;
  return seconds * 1000 + millis;
}

std::optional<std::int64_t> RecordUnixMs(const core::TelemetryRecord& record,
                                         const core::RegionalDateFormat& format) {
  // The moment JSON Lines writes, taken as a number, not written and read back.
  const std::optional<exports::JsonMoment> moment =
      exports::JsonReceptionMoment(record.rx_time, format);
  if (!moment) return std::nullopt;
  return moment->UnixMs();
}

void AppendLineProtocol(std::string& out, const core::TelemetryRecord& record,
                        std::string_view station, std::int64_t unix_ms, std::string_view receiver) {
  out += "beacon";
  if (record.satellite != core::Satellite::kUnknown) {
    AppendTag(out, "satellite", core::SatelliteText(record.satellite));
  }
  AppendTag(out, "source", core::SenderCallsign(record.sender));
  AppendTag(out, "station", station);
  char separator = ' ';
  for (int c = 0; c < core::kChannelCount; ++c) {
    const double value = record.values[static_cast<std::size_t>(c)];
    if (!std::isfinite(value)) continue;  // only a hand-built record holds one
    const std::string& key = ChannelKey(c);
    const long long number = std::llround(value);
    out += separator;
    separator = ',';
    // A channel's key is lower-case letters, digits and "_": nothing in it needs an escape.
    out += key;
    out += '=';
    if (core::IsCodedChannel(c)) {
      AppendStringField(out, core::CodeName(c, value));
      out += ',';
      out += key;
      out += "_code=";
    }
    out += std::to_string(number);
    out += 'i';
  }
  // The receiver is a field, not a tag: the same beacon written again from a capture (which
  // names no receiver) is then the same point of the same series, not a second one beside it.
  if (!receiver.empty()) {
    out += separator;
    out += "receiver=";
    AppendStringField(out, receiver);
  }
  out += ' ';
  out += std::to_string(unix_ms);
  out += '\n';
}

exports::RecordFormat LineProtocolFormat(const core::Session& session, std::string station) {
  const core::RegionalDateFormat* format = &session.date_format;
  const core::ReceiverNames* receivers = &session.receivers;
  return {"lp",
          IsLineProtocolLine,
          std::string(kHead) + "\n",
          [format, receivers, station = std::move(station)](std::string& out,
                                                            const core::TelemetryRecord& record) {
            if (const auto unix_ms = RecordUnixMs(record, *format)) {
              AppendLineProtocol(out, record, station, *unix_ms, receivers->Name(record.receiver));
            }
          },
          {}};
}

bool IsLineProtocolLine(std::string_view first_line) { return first_line == kHead; }

}  // namespace forwarding
