#pragma once
// Where a KISS source of the station is, as a SOURCE line of conf.ini names it. A station may
// have several receivers: a KISS TCP server (a software modem, a remote station) or a KISS TNC
// on a serial port (a hardware TNC, a radio's built-in TNC, a Bluetooth serial port, or the
// pseudo-terminal a software modem opens, which reads the same way).
//   tcp://127.0.0.1:8001               => TCP, host "127.0.0.1", port 8001, name "127.0.0.1:8001"
//   tcp://[::1]:8001                   => TCP, host "::1", port 8001, name "[::1]:8001"
//   serial:/dev/ttyUSB0?baud=19200     => serial, device "/dev/ttyUSB0", 19200 baud
//   serial:/tmp/kisstnc                => serial, device "/tmp/kisstnc", kDefaultBaud
//   serial:/dev/ttyUSB0?baud=fast      => reason "\"fast\" is not a baud rate (a whole number
//                                         from 50 to 4000000)"
// The scheme matches in any case; host, device and the option's value are kept as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace settings {

enum class SourceKind { kTcp, kSerial };

struct SourceAddress {
  SourceKind kind = SourceKind::kTcp;
  std::string host;        // TCP: the host name or address, without IPv6 brackets
  std::uint16_t port = 0;  // TCP
  std::string device;      // serial: the device or pseudo-terminal path
  std::uint32_t baud = 0;  // serial
  bool operator==(const SourceAddress&) const = default;
};

// What a serial TNC runs at unless the line says otherwise: the rate most TNCs ship with.
inline constexpr std::uint32_t kDefaultBaud = 9600;
inline constexpr std::uint32_t kMinimumBaud = 50;
inline constexpr std::uint32_t kMaximumBaud = 4000000;

// The address, or why the text is none (without the text itself, which the notice quotes).
std::variant<SourceAddress, std::string> ParseSourceAddress(std::string_view text);

// The source's name in the log, the status and the sources panel: "HOST:PORT" ("[::1]:8001"
// for an IPv6 address), or the device path.
std::string SourceName(const SourceAddress& address);

// Whether two addresses name the same source: host names match in any case.
bool SameSource(const SourceAddress& a, const SourceAddress& b);

}  // namespace settings
