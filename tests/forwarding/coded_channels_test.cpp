// A coded channel in every output that other programs read (JSON Lines, the MQTT retained
// values, InfluxDB's fields) keeps one type whatever code came: a name, "UNKNOWN (<code>)" for a
// code that names nothing, and the code as a number beside it.

#include <gtest/gtest.h>

#include <string>

#include "core/beacon_decoder.hpp"
#include "exports/jsonl_export.hpp"
#include "forwarding/line_protocol.hpp"
#include "forwarding/mqtt_output.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using test_support::SessionFixture;

struct CodedCase {
  int channel;
  int code;
  const char* name;
};

class CodedChannelOutputs : public testing::TestWithParam<CodedCase> {};

TEST_P(CodedChannelOutputs, WriteTheNameAndTheCodeApart) {
  const CodedCase& c = GetParam();
  SessionFixture fixture;
  core::Session& session = fixture.session;
  tools::BeaconFields fields;
  fields.source = "TK9WMB";
  tools::SetChannel(fields, c.channel, c.code);
  fixture.Load(fields);
  session.current_rx_time = "2022-07-20 10:11:12.005";
  core::DecodeFrame(session);
  const core::TelemetryRecord& record = *session.records.Slot(session.RecordCount());
  const std::string code = std::to_string(c.code);
  const std::string name = c.name;

  std::string json;
  exports::JsonLinesFormat(session).append_record(json, record);
  const std::string caption = "\"" + session.display.channel_buttons[c.channel] + "\": ";
  const std::size_t codes = json.find(", \"codes\": {");
  ASSERT_NE(codes, std::string::npos) << json;
  EXPECT_NE(json.substr(0, codes).find(caption + "\"" + name + "\""), std::string::npos) << json;
  const std::string coded = json.substr(codes);
  EXPECT_TRUE(coded.find(caption + code + ",") != std::string::npos ||
              coded.find(caption + code + "}") != std::string::npos)
      << json;

  const std::string& key = forwarding::ChannelKey(c.channel);
  std::string point;
  forwarding::AppendLineProtocol(point, record, "DL1ABC", 1658311872005);
  EXPECT_NE(point.find("," + key + "=\"" + name + "\"," + key + "_code=" + code + "i"),
            std::string::npos)
      << point;

  const std::string entry = forwarding::MqttEntry("ORVANIX", "{}", record);
  EXPECT_NE(entry.find("\n" + key + "\t" + name + "\n" + key + "_code\t" + code + "\n"),
            std::string::npos)
      << entry;
}

// A named and an unnamed code of each of the six coded channels.
INSTANTIATE_TEST_SUITE_P(
    EveryCodedChannel, CodedChannelOutputs,
    testing::Values(CodedCase{1, 6, "TRANSMIT"}, CodedCase{1, 9, "UNKNOWN (9)"},
                    CodedCase{2, 0xFF, "POR"}, CodedCase{2, 0, "UNKNOWN (0)"},
                    CodedCase{6, 0, "IDLE"}, CodedCase{6, 0x88, "UNKNOWN (136)"},
                    CodedCase{21, 0x22, "COMMISIONING"}, CodedCase{21, 0, "UNKNOWN (0)"},
                    CodedCase{23, 0x44, "HW RESET"}, CodedCase{23, 102, "UNKNOWN (102)"},
                    CodedCase{27, 209, "TTC RESET REQ"}, CodedCase{27, 3, "UNKNOWN (3)"}));

}  // namespace
