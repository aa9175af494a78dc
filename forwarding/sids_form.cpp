#include "forwarding/sids_form.hpp"

#include <algorithm>

#include "core/field_readers.hpp"
#include "sources/clock.hpp"

namespace forwarding {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void AppendField(std::string& out, std::string_view name, std::string_view value) {
  if (!out.empty()) out += '&';
  out += name;
  out += '=';
  AppendFormValue(out, value);
}

}  // namespace

std::string SidsTimestamp(std::int64_t unix_ms) {
  std::string stamp = sources::UtcStampText(unix_ms);  // "2026-12-13 10:11:12.005"
  if (stamp.size() > 10) stamp[10] = 'T';
  stamp += 'Z';
  return stamp;
}

void AppendFormValue(std::string& out, std::string_view value) {
  for (const char c : value) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '*';
    if (plain) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    }
  }
}

std::string SidsForm(const SidsStation& station, const SidsFrame& frame, std::string_view version) {
  std::string hex;
  hex.reserve(2 * frame.bytes.size());
  core::AppendHexDump(hex, frame.bytes);
  std::string form;
  form.reserve(hex.size() + 200);
  AppendField(form, "noradID", std::to_string(frame.norad_id));
  AppendField(form, "source", station.callsign);
  AppendField(form, "timestamp", SidsTimestamp(frame.reception_unix_ms));
  AppendField(form, "frame", hex);
  AppendField(form, "locator", "longLat");
  AppendField(form, "longitude", station.longitude);
  AppendField(form, "latitude", station.latitude);
  AppendField(form, "version", version);
  return form;
}

std::string FormField(std::string_view form, std::string_view field) {
  while (!form.empty()) {
    const std::string_view pair = form.substr(0, form.find('&'));
    form.remove_prefix(std::min(form.size(), pair.size() + 1));
    const auto equals = pair.find('=');
    if (equals == std::string_view::npos || pair.substr(0, equals) != field) continue;
    std::string value;
    const std::string_view encoded = pair.substr(equals + 1);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] == '+') {
        value += ' ';
      } else if (encoded[i] == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
                 HexValue(encoded[i + 2]) >= 0) {
        value += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
        i += 2;
      } else {
        value += encoded[i];
      }
    }
    return value;
  }
  return {};
}

}  // namespace forwarding
