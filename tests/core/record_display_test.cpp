#include "core/record_display.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using test_support::SessionFixture;
using tools::BeaconFields;

void DecodeWith(SessionFixture& f, std::initializer_list<std::pair<int, double>> values) {
  BeaconFields fields;
  for (auto [channel, value] : values) tools::SetChannel(fields, channel, value);
  f.Load(fields);
  core::DecodeFrame(f.session);
}

TEST(NumberText, PlainDigitsWithSign) {
  EXPECT_EQ(core::NumberText(-90), "-90");
  EXPECT_EQ(core::NumberText(4294967295.0), "4294967295");
  EXPECT_EQ(core::NumberText(-0.0), "0");
  EXPECT_EQ(core::NumberText(5100), "5100");
}

TEST(ShowRecord, ZeroChangesNothing) {
  SessionFixture f;
  DecodeWith(f, {{0, 25}});
  f.session.display.value_fields[0] = "typed";
  core::ShowRecord(f.session, 0);
  EXPECT_EQ(f.session.display.value_fields[0], "typed");
  EXPECT_EQ(f.session.display.obc_time_label, "");
}

TEST(ShowRecord, ShowsNumbersNamesAndLabels) {
  SessionFixture f;
  f.session.current_rx_time = "2022-07-20 10:11:12.345 UTC";
  DecodeWith(f, {{0, -12}, {1, 2}, {2, 0x77}, {3, 4294967295.0}, {30, -90}, {27, 209}});
  core::ShowRecord(f.session, 1);
  const auto& v = f.session.display.value_fields;
  EXPECT_EQ(v[0], "-12");
  EXPECT_EQ(v[1], "COMMISIONING");
  EXPECT_EQ(v[2], "SILENT");
  EXPECT_EQ(v[3], "4294967295");
  EXPECT_EQ(v[30], "-90");
  EXPECT_EQ(v[27], "TTC RESET REQ");
  EXPECT_EQ(v[33], "0");
  EXPECT_EQ(f.session.display.obc_time_label, "OBC Timestamp: 07/20/22 10:11:12");
  EXPECT_EQ(f.session.display.rx_time_label, "RX Timestamp: 2022-07-20 10:11:12.345 UTC");
}

TEST(ShowRecord, UnmatchedCodeKeepsPreviousTextUntilReset) {
  SessionFixture f;
  DecodeWith(f, {{23, 17}});
  DecodeWith(f, {{23, 0}});
  core::ShowRecord(f.session, 1);
  core::ShowRecord(f.session, 2);
  EXPECT_EQ(f.session.display.value_fields[23], "POR");
  core::ResetRecords(f.session);
  core::ShowRecord(f.session, 2);
  EXPECT_EQ(f.session.display.value_fields[23], "");
}

TEST(ShowRecord, NeverWrittenSlotShowsZerosAndDefaultNames) {
  SessionFixture f;
  f.session.display.value_fields[2] = "two";
  f.session.display.value_fields[21] = "twentyone";
  f.session.display.value_fields[23] = "twentythree";
  core::ShowRecord(f.session, 500);
  const auto& v = f.session.display.value_fields;
  EXPECT_EQ(v[0], "0");
  EXPECT_EQ(v[1], "STANDBY");
  EXPECT_EQ(v[6], "IDLE");
  EXPECT_EQ(v[27], "NULL");
  EXPECT_EQ(v[2], "two");
  EXPECT_EQ(v[21], "twentyone");
  EXPECT_EQ(v[23], "twentythree");
  EXPECT_EQ(f.session.display.obc_time_label, "OBC Timestamp: ");
  EXPECT_EQ(f.session.display.rx_time_label, "RX Timestamp: ");
}

TEST(ShowRecord, NumberNamingNoSlotLeavesEverything) {
  SessionFixture f;
  DecodeWith(f, {{0, 5}});
  core::ShowRecord(f.session, 1);
  const auto before = f.session.display.value_fields;
  const std::string label = f.session.display.obc_time_label;
  for (int n : {-1, 1001, 32767}) {
    core::ShowRecord(f.session, n);
    EXPECT_EQ(f.session.display.value_fields, before) << n;
    EXPECT_EQ(f.session.display.obc_time_label, label) << n;
  }
}

// Each record shows its own satellite, address and message, whichever beacon came last.
struct SenderCase {
  const char* source;
  int source_ssid;
  const char* destination;
  const char* message;
  const char* satellite;  // the label's text
};

class ShowRecordTexts : public testing::TestWithParam<std::vector<SenderCase>> {};

TEST_P(ShowRecordTexts, LabelsDescribeTheShownRecord) {
  SessionFixture f;
  for (const SenderCase& c : GetParam()) {
    BeaconFields fields;
    fields.source = c.source;
    fields.source_ssid = c.source_ssid;
    fields.destination = c.destination;
    fields.message = c.message;
    f.Load(fields);
    core::DecodeFrame(f.session);
  }
  // Shown newest first and then oldest first, so no label can be left from the record before.
  const int count = static_cast<int>(GetParam().size());
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < count; ++k) {
      const int n = pass == 0 ? count - k : k + 1;
      const SenderCase& c = GetParam()[static_cast<std::size_t>(n - 1)];
      core::ShowRecord(f.session, n);
      const core::DisplayModel& d = f.session.display;
      const std::string source =
          std::string(c.source) + (c.source_ssid > 0 ? "-" + std::to_string(c.source_ssid) : "");
      EXPECT_EQ(d.satellite_name, c.satellite) << "record " << n;
      EXPECT_EQ(d.address_text, source + "->" + c.destination) << "record " << n;
      EXPECT_EQ(d.message_text.substr(0, d.message_text.find('\0')), c.message) << "record " << n;
      EXPECT_EQ(d.message_text.size(), 133u) << "record " << n;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Senders, ShowRecordTexts,
    testing::Values(std::vector<SenderCase>{{"TK9WMA", 0, "R2QVN", "Hello from space", "PELIKO-5"},
                                            {"TK9WMB", 0, "CQ", "Second", "ORVANIX"}},
                    // An unknown sender names no satellite, rather than the one before it.
                    std::vector<SenderCase>{{"TK9WMB", 0, "CQ", "one", "ORVANIX"},
                                            {"DL1ABC", 5, "CQ", "two", ""},
                                            {"TK9WMA", 0, "R2QVN", "three", "PELIKO-5"}}));

TEST(ShowRecord, RecordWithoutKeptTextsShowsItsSenderAndNoMessage) {
  SessionFixture f;
  f.session.display.message_text = "stale";
  core::TelemetryRecord& record = f.session.records.AppendSlot();
  record.satellite = core::Satellite::kOrvanix;
  record.sender = {'T' << 1, 'K' << 1, '9' << 1, 'W' << 1, 'M' << 1, 'B' << 1, 0x60};
  core::ShowRecord(f.session, 1);
  EXPECT_EQ(f.session.display.satellite_name, "ORVANIX");
  EXPECT_EQ(f.session.display.address_text, "TK9WMB");
  EXPECT_EQ(f.session.display.message_text, "");
}

}  // namespace
