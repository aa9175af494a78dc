#include "settings/source_address.hpp"

#include <charconv>
#include <optional>

namespace settings {

namespace {

constexpr std::string_view kTcpScheme = "tcp://";
constexpr std::string_view kSerialScheme = "serial:";
constexpr std::string_view kBaudOption = "baud=";

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// Decimal digits only, within [low, high].
std::optional<std::uint32_t> WholeNumber(std::string_view text, std::uint32_t low,
                                         std::uint32_t high) {
  if (text.empty() || text.size() > 9 ||
      text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  if (value < low || value > high) return std::nullopt;
  return value;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::variant<SourceAddress, std::string> TcpAddress(std::string_view rest) {
  SourceAddress address;
  address.kind = SourceKind::kTcp;
  std::string_view host;
  std::string_view port;
  if (!rest.empty() && rest.front() == '[') {
    const auto close = rest.find(']');
    if (close == std::string_view::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
      return std::string("an IPv6 address is written [ADDRESS]:PORT");
    }
    host = rest.substr(1, close - 1);
    port = rest.substr(close + 2);
  } else {
    const auto colon = rest.rfind(':');
    if (colon == std::string_view::npos) return std::string("no \":PORT\" after the host");
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) {
      return std::string("an IPv6 address is written [ADDRESS]:PORT");
    }
  }
  if (host.empty()) return std::string("no host before the port");
  if (host.find_first_of("/?# \t") != std::string_view::npos) {
    return Quoted(host) + " is not a host name or address";
  }
  const auto number = WholeNumber(port, 1, 65535);
  if (!number) return Quoted(port) + " is not a port number (1 to 65535)";
  address.host = std::string(host);
  address.port = static_cast<std::uint16_t>(*number);
  return address;
}

std::variant<SourceAddress, std::string> SerialAddress(std::string_view rest) {
  SourceAddress address;
  address.kind = SourceKind::kSerial;
  address.baud = kDefaultBaud;
  const auto question = rest.find('?');
  const std::string_view device = rest.substr(0, question);
  if (device.empty() || device.front() != '/') {
    return std::string("a serial device is a full path (serial:/dev/ttyUSB0)");
  }
  address.device = std::string(device);
  if (question == std::string_view::npos) return address;
  const std::string_view option = rest.substr(question + 1);
  if (!StartsWithNoCase(option, kBaudOption)) {
    return Quoted(option) + " is not an option of a serial source (baud=N)";
  }
  const std::string_view value = option.substr(kBaudOption.size());
  const auto baud = WholeNumber(value, kMinimumBaud, kMaximumBaud);
  if (!baud) {
    return Quoted(value) + " is not a baud rate (a whole number from " +
           std::to_string(kMinimumBaud) + " to " + std::to_string(kMaximumBaud) + ")";
  }
  address.baud = *baud;
  return address;
}

}  // namespace

std::variant<SourceAddress, std::string> ParseSourceAddress(std::string_view text) {
  if (StartsWithNoCase(text, kTcpScheme)) return TcpAddress(text.substr(kTcpScheme.size()));
  if (StartsWithNoCase(text, kSerialScheme)) {
    return SerialAddress(text.substr(kSerialScheme.size()));
  }
  return std::string("not a source (tcp://HOST:PORT or serial:DEVICE?baud=N)");
}

std::string SourceName(const SourceAddress& address) {
  if (address.kind == SourceKind::kSerial) return address.device;
  const std::string port = std::to_string(address.port);
  if (address.host.find(':') != std::string::npos) return "[" + address.host + "]:" + port;
  return address.host + ":" + port;
}

bool SameSource(const SourceAddress& a, const SourceAddress& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == SourceKind::kSerial) return a.device == b.device;
  return a.port == b.port && a.host.size() == b.host.size() &&
         StartsWithNoCase(a.host, LowerCase(b.host));
}

}  // namespace settings
