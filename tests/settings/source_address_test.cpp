#include "settings/source_address.hpp"

#include <gtest/gtest.h>

#include "settings/configuration.hpp"

namespace {

using settings::SourceKind;

struct AddressCase {
  const char* name;
  const char* text;
  // Either a source (kind, host or device, port or baud, its name) or the start of the reason.
  bool valid;
  SourceKind kind;
  const char* where;
  std::uint32_t number;
  const char* shown;
  friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
};

class SourceAddresses : public testing::TestWithParam<AddressCase> {};

TEST_P(SourceAddresses, AreReadOrRefusedWithTheReason) {
  const AddressCase& c = GetParam();
  const auto parsed = settings::ParseSourceAddress(c.text);
  if (!c.valid) {
    ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.text;
    EXPECT_TRUE(std::get<std::string>(parsed).starts_with(c.shown))
        << std::get<std::string>(parsed);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<settings::SourceAddress>(parsed))
      << std::get<std::string>(parsed);
  const settings::SourceAddress& address = std::get<settings::SourceAddress>(parsed);
  EXPECT_EQ(address.kind, c.kind);
  if (c.kind == SourceKind::kTcp) {
    EXPECT_EQ(address.host, c.where);
    EXPECT_EQ(address.port, c.number);
  } else {
    EXPECT_EQ(address.device, c.where);
    EXPECT_EQ(address.baud, c.number);
  }
  EXPECT_EQ(settings::SourceName(address), c.shown);
}

constexpr auto kTcp = SourceKind::kTcp;
constexpr auto kSerial = SourceKind::kSerial;
const AddressCase kAddressCases[] = {
    {"TcpHostAndPort", "tcp://127.0.0.1:8001", true, kTcp, "127.0.0.1", 8001, "127.0.0.1:8001"},
    {"TcpSchemeInAnyCaseHostAsWritten", "TCP://Station-2.local:1", true, kTcp, "Station-2.local", 1,
     "Station-2.local:1"},
    {"TcpIpv6InBrackets", "tcp://[::1]:65535", true, kTcp, "::1", 65535, "[::1]:65535"},
    {"SerialWithBaud", "serial:/dev/ttyUSB0?baud=19200", true, kSerial, "/dev/ttyUSB0", 19200,
     "/dev/ttyUSB0"},
    {"SerialOptionInAnyCase", "Serial:/dev/rfcomm0?BAUD=1200", true, kSerial, "/dev/rfcomm0", 1200,
     "/dev/rfcomm0"},
    {"PtyPathTakesTheDefaultBaud", "serial:/tmp/kisstnc", true, kSerial, "/tmp/kisstnc",
     settings::kDefaultBaud, "/tmp/kisstnc"},
    {"TcpWithoutPort", "tcp://localhost", false, kTcp, "", 0, "no \":PORT\""},
    {"TcpPortZero", "tcp://localhost:0", false, kTcp, "", 0, "\"0\" is not a port number"},
    {"TcpPortTooLarge", "tcp://localhost:65536", false, kTcp, "", 0,
     "\"65536\" is not a port number"},
    {"TcpWithoutHost", "tcp://:8001", false, kTcp, "", 0, "no host"},
    {"TcpIpv6WithoutBrackets", "tcp://::1:8001", false, kTcp, "", 0, "an IPv6 address"},
    {"TcpWithPath", "tcp://host/x:8001", false, kTcp, "", 0, "\"host/x\" is not a host"},
    {"SerialRelativePath", "serial:ttyUSB0", false, kSerial, "", 0, "a serial device is a full"},
    {"SerialWithoutDevice", "serial:?baud=9600", false, kSerial, "", 0,
     "a serial device is a full"},
    {"SerialBaudNotANumber", "serial:/dev/ttyS0?baud=fast", false, kSerial, "", 0,
     "\"fast\" is not a baud rate"},
    {"SerialBaudTooLow", "serial:/dev/ttyS0?baud=49", false, kSerial, "", 0,
     "\"49\" is not a baud rate"},
    {"SerialUnknownOption", "serial:/dev/ttyS0?parity=even", false, kSerial, "", 0,
     "\"parity=even\" is not an option"},
    {"OtherScheme", "udp://127.0.0.1:8001", false, kTcp, "", 0, "not a source"},
    {"Empty", "", false, kTcp, "", 0, "not a source"},
};
INSTANTIATE_TEST_SUITE_P(Cases, SourceAddresses, testing::ValuesIn(kAddressCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConfSources, FirstIsTcpServerThenEverySourceLineInOrder) {
  const settings::Configuration config = settings::ParseConfiguration(
      "SOURCE=serial:/dev/ttyUSB0?baud=1200\n"
      "TCP_SERVER=localhost\n"
      "TCP_PORT=8001\n"
      "source = tcp://10.0.0.2:8001   # second antenna\n");
  EXPECT_TRUE(config.notices.empty());
  const std::vector<settings::SourceAddress> all = settings::ReceiverSources(config);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(settings::SourceName(all[0]), "LOCALHOST:8001");
  EXPECT_EQ(settings::SourceName(all[1]), "/dev/ttyUSB0");
  EXPECT_EQ(all[1].baud, 1200u);
  EXPECT_EQ(settings::SourceName(all[2]), "10.0.0.2:8001");
}

TEST(ConfSources, BadAndRepeatedLinesGiveNoticesAndNoSource) {
  const settings::Configuration config = settings::ParseConfiguration(
      "TCP_SERVER=localhost\n"
      "TCP_PORT=8001\n"
      "SOURCE=serial:/dev/ttyS0?baud=fast\n"
      "SOURCE=serial:/dev/ttyS1\n"
      "SOURCE=tcp://LocalHost:8001\n"
      "SOURCE=serial:/dev/ttyS1?baud=4800\n");
  ASSERT_EQ(config.notices.size(), 3u);
  EXPECT_EQ(settings::NoticeText(config.notices[0]),
            "line 3: SOURCE: \"serial:/dev/ttyS0?baud=fast\": \"fast\" is not a baud rate (a "
            "whole number from 50 to 4000000); the line has no effect");
  EXPECT_EQ(config.notices[1].line, 5);
  EXPECT_NE(config.notices[1].reason.find("TCP_SERVER and TCP_PORT name already"),
            std::string::npos);
  EXPECT_EQ(config.notices[2].line, 6);
  EXPECT_NE(config.notices[2].reason.find("an earlier SOURCE line"), std::string::npos);
  const std::vector<settings::SourceAddress> all = settings::ReceiverSources(config);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].device, "/dev/ttyS1");
  EXPECT_EQ(all[1].baud, settings::kDefaultBaud);
}

TEST(ConfSources, SourceLinesAloneNeedNoTcpServer) {
  const settings::Configuration config =
      settings::ParseConfiguration("SOURCE=serial:/tmp/kisstnc\n");
  const std::vector<settings::SourceAddress> all = settings::ReceiverSources(config);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].kind, SourceKind::kSerial);
}

}  // namespace
