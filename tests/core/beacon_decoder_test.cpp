#include "core/beacon_decoder.hpp"
#include "core/record_navigation.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tests/support/session_fixture.hpp"

namespace {

using test_support::SessionFixture;
using tools::BeaconFields;

// A few beacons worked out by hand, one for each kind of field: signed and unsigned, one to
// four bytes, scaled, and the RSSI channels that carry the magnitude of a negative value.
struct FieldCase {
  const char* name;
  int channel;
  std::vector<std::pair<int, std::uint8_t>> bytes;  // FrameBuffer index, byte
  double expected;
  friend void PrintTo(const FieldCase& c, std::ostream* out) { *out << c.name; }
};

class FieldMap : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldMap, DecodesChannelFromItsBytes) {
  SessionFixture f;
  BeaconFields fields;
  for (auto [index, byte] : GetParam().bytes) fields.raw[static_cast<std::size_t>(index)] = byte;
  f.Load(fields);
  core::DecodeFrame(f.session);
  const core::TelemetryRecord* record = f.session.records.Slot(1);
  const double value = record->values[static_cast<std::size_t>(GetParam().channel)];
  EXPECT_EQ(value, GetParam().expected);
  // A zero RSSI has always read as -0; the CSV and the grid print it as 0.
  EXPECT_EQ(std::signbit(value), std::signbit(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FieldMap,
    ::testing::Values(FieldCase{"SignedTwoBytes", 0, {{27, 0xFE}, {28, 0xFF}}, -2},
                      FieldCase{"UnsignedFourBytesAllOnes",
                                3,
                                {{31, 0xFF}, {32, 0xFF}, {33, 0xFF}, {34, 0xFF}},
                                4294967295.0},
                      FieldCase{"UnsignedTwoBytesHighBitSet", 25, {{61, 0}, {62, 0x80}}, 32768},
                      FieldCase{"TwentyMillivoltSteps", 9, {{42, 255}}, 5100},
                      FieldCase{"TwelveMilliampereSteps", 20, {{53, 2}}, 24},
                      FieldCase{"FiveMilliampereSteps", 18, {{51, 3}}, 15},
                      FieldCase{"SignedByteLowest", 14, {{47, 0x80}}, -128},
                      FieldCase{"SignedByteTimesSeventeenNegative", 31, {{69, 0xFE}}, -34},
                      FieldCase{"SignedByteTimesSeventeenHighest", 31, {{69, 0x7F}}, 2159},
                      FieldCase{"RssiIsTheNegatedByte", 30, {{68, 90}}, -90},
                      FieldCase{"MessageRssiOfZeroIsNegativeZero", 33, {{119, 0}}, -0.0},
                      FieldCase{"MessageRssiHighest", 33, {{119, 255}}, -255},
                      FieldCase{
                          "UnusedByte54IsNotPartOfTtcMode", 21, {{55, 0x44}, {54, 0x99}}, 0x44},
                      FieldCase{"ErrorCodeByte", 27, {{65, 0xD1}}, 209}),
    [](const auto& info) { return std::string(info.param.name); });

// Every channel at the ends of its field's range and in between, through the builder (which
// writes by the same field table) and back: whatever the table says, the two agree.
TEST(BeaconDecoder, BuilderAndDecoderRoundTripEveryChannel) {
  for (int c = 0; c < core::kChannelCount; ++c) {
    const core::Field& field = core::kFieldTable[static_cast<std::size_t>(c)];
    const int width = 8 * field.size;
    const double lowest = field.is_signed ? -std::ldexp(1.0, width - 1) : 0.0;
    const double highest = std::ldexp(1.0, field.is_signed ? width - 1 : width) - 1;
    for (const double raw : {lowest, highest, std::floor((lowest + highest) / 3), 1.0}) {
      const double value = raw * field.scale;
      SessionFixture f;
      BeaconFields fields;
      tools::SetChannel(fields, c, value);
      f.Load(fields);
      core::DecodeFrame(f.session);
      EXPECT_EQ(f.session.records.Slot(1)->values[static_cast<std::size_t>(c)], value)
          << "channel " << c;
    }
  }
}

struct AddressCase {
  const char* name;
  std::string source;
  int source_ssid;
  std::string destination;
  int destination_ssid;
  const char* expected_address;
  const char* expected_satellite;
  friend void PrintTo(const AddressCase& c, std::ostream* out) { *out << c.name; }
};

class AddressAndSatellite : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressAndSatellite, FollowCallsignAndSsid) {
  SessionFixture f;
  f.session.display.satellite_name = "before";
  BeaconFields fields;
  fields.source = GetParam().source;
  fields.source_ssid = GetParam().source_ssid;
  fields.destination = GetParam().destination;
  fields.destination_ssid = GetParam().destination_ssid;
  f.Load(fields);
  core::DecodeFrame(f.session);
  EXPECT_EQ(f.session.display.address_text, GetParam().expected_address);
  EXPECT_EQ(f.session.display.satellite_name, GetParam().expected_satellite);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressAndSatellite,
    ::testing::Values(
        AddressCase{"Peliko", "TK9WMA", 0, "R2QVN", 0, "TK9WMA->R2QVN", "PELIKO-5"},
        AddressCase{"Orvanix", "TK9WMB", 0, "CQ", 0, "TK9WMB->CQ", "ORVANIX"},
        AddressCase{"SsidSuffixIsNotRecognised", "TK9WMA", 1, "R2QVN", 0, "TK9WMA-1->R2QVN",
                    "before"},
        AddressCase{"DestinationSsid7", "TK9WMB", 0, "R2QVN", 7, "TK9WMB->R2QVN-7", "ORVANIX"},
        AddressCase{"DestinationSsid15", "TK9WMB", 0, "R2QVN", 15, "TK9WMB->R2QVN-15", "ORVANIX"},
        AddressCase{"OtherSourceKeepsName", "DL1ABC", 0, "R2QVN", 0, "DL1ABC->R2QVN", "before"},
        AddressCase{"LowerCaseIsNotRecognised", "tk9wma", 0, "R2QVN", 0, "tk9wma->R2QVN",
                    "before"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BeaconDecoder, SsidBytesOfThePartsEdgeCases) {
  SessionFixture f;
  f.Load(BeaconFields{});
  f.session.frame_buffer.Set(7, 0xE0);   // SSID 0, no suffix
  f.session.frame_buffer.Set(14, 0x60);  // SSID 0
  core::DecodeFrame(f.session);
  EXPECT_EQ(f.session.display.address_text, "TK9WMA->R2QVN");
  f.session.frame_buffer.Set(7, 0xEE);  // SSID 7
  core::DecodeFrame(f.session);
  EXPECT_EQ(f.session.display.address_text, "TK9WMA->R2QVN-7");
}

TEST(BeaconDecoder, OddAddressByteRoundsHalfToEven) {
  SessionFixture f;
  f.Load(BeaconFields{});
  f.session.frame_buffer.Set(8, 0x83);  // 65.5 => 66 'B'
  f.session.frame_buffer.Set(9, 0x85);  // 66.5 => 66 'B'
  core::DecodeFrame(f.session);
  EXPECT_EQ(f.session.display.address_text.substr(0, 8), "BB9WMA->");
}

TEST(BeaconDecoder, RecordGetsRxTimeObcTimeAndCount) {
  SessionFixture f;
  f.session.current_rx_time = "2022-07-20 10:11:12.345 UTC";
  BeaconFields fields;
  fields.obc_time = 1658311872;
  f.Load(fields);
  core::DecodeFrame(f.session);
  fields.obc_time = 0;
  f.Load(fields);
  f.session.current_rx_time = "second";
  core::DecodeFrame(f.session);

  EXPECT_EQ(f.session.RecordCount(), 2);
  EXPECT_EQ(f.session.display.navigator.maximum, 2);
  EXPECT_EQ(f.session.records.Slot(1)->rx_time, "2022-07-20 10:11:12.345 UTC");
  const auto obc_text = [&f](int n) {
    return core::ObcTimeText(*f.session.records.Slot(n), f.session.date_format);
  };
  EXPECT_EQ(obc_text(1), "07/20/22 10:11:12");
  EXPECT_EQ(f.session.records.Slot(2)->rx_time, "second");
  EXPECT_EQ(obc_text(2), "01/01/70");  // midnight: the date alone
}

TEST(BeaconDecoder, MessageKeepsAll133BytesThroughZeroBytes) {
  SessionFixture f;
  BeaconFields fields;
  fields.message = std::string("AB\0CD", 5);
  f.Load(fields);
  f.session.frame_buffer.Set(252, 'Z');
  core::DecodeFrame(f.session);
  const std::string& message = f.session.display.message_text;
  ASSERT_EQ(message.size(), 133u);
  EXPECT_EQ(message.substr(0, 5), std::string("AB\0CD", 5));
  EXPECT_EQ(message.back(), 'Z');
}

TEST(BeaconDecoder, NavigatorMaximumFollowsCountButPositionStays) {
  SessionFixture f;
  f.Load(BeaconFields{});
  for (int i = 0; i < 5; ++i) core::DecodeFrame(f.session);
  core::SetNavigatorValue(f.session, 4);
  core::DecodeFrame(f.session);
  EXPECT_EQ(f.session.display.navigator.maximum, 6);
  EXPECT_EQ(f.session.display.navigator.value, 4);
}

TEST(BeaconDecoder, StoreGrowsSoNoBeaconIsLost) {
  SessionFixture f;
  BeaconFields fields;
  for (int i = 1; i <= 2500; ++i) {
    tools::SetChannel(fields, 4, i);
    f.Load(fields);
    core::DecodeFrame(f.session);
  }
  EXPECT_EQ(f.session.RecordCount(), 2500);
  EXPECT_EQ(f.session.display.navigator.maximum, 2500);
  EXPECT_GE(f.session.records.SlotCount(), 2500);
  for (int n : {1, 1000, 1001, 2500}) EXPECT_EQ(f.session.records.Slot(n)->values[4], n);
}

TEST(BeaconDecoder, AnyBufferContentDecodesWithoutFault) {
  SessionFixture f;
  std::mt19937 rng(7);
  for (int round = 0; round < 2000; ++round) {
    for (int i = 0; i < core::FrameBuffer::kSize; ++i) {
      f.session.frame_buffer.Set(i, static_cast<std::uint8_t>(rng()));
    }
    ASSERT_TRUE(core::DecodeFrameGuarded(f.session));
  }
  EXPECT_EQ(f.session.RecordCount(), 2000);
}

}  // namespace
