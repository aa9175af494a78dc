#include "forwarding/line_protocol.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>

#include "core/beacon_decoder.hpp"
#include "core/code_tables.hpp"
#include "exports/jsonl_export.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using test_support::SessionFixture;

TEST(ChannelKey, EveryChannelHasADistinctKeyOfLowerCaseLettersDigitsAndUnderscores) {
  std::set<std::string> keys;
  const std::regex shape("[a-z0-9]+(_[a-z0-9]+)*");
  for (int c = 0; c < core::kChannelCount; ++c) {
    const std::string& key = forwarding::ChannelKey(c);
    EXPECT_TRUE(std::regex_match(key, shape)) << c << " " << key;
    // A coded channel's second field must not meet another channel's key.
    if (core::IsCodedChannel(c)) keys.insert(key + "_code");
    EXPECT_TRUE(keys.insert(key).second) << key;
  }
  EXPECT_EQ(forwarding::ChannelKey(0), "obdh_temperature");
  EXPECT_EQ(forwarding::ChannelKey(14), "temp_z");
}

struct IsoCase {
  const char* text;
  std::optional<std::int64_t> unix_ms;
};

class IsoTime : public testing::TestWithParam<IsoCase> {};

TEST_P(IsoTime, ReadsOnlyTheExportsOwnForm) {
  EXPECT_EQ(forwarding::IsoTimeToUnixMs(GetParam().text), GetParam().unix_ms);
}

INSTANTIATE_TEST_SUITE_P(Stamps, IsoTime,
                         testing::Values(IsoCase{"1970-01-01T00:00:00.000Z", 0},
                                         IsoCase{"2022-07-20T10:11:12.005Z", 1658311872005},
                                         IsoCase{"2000-02-29T23:59:59.999Z", 951868799999},
                                         IsoCase{"1969-12-31T23:59:59.000Z", -1000},
                                         IsoCase{"2022-07-20 10:11:12.005Z", std::nullopt},
                                         IsoCase{"2022-07-20T10:11:12Z", std::nullopt},
                                         IsoCase{"2022-13-20T10:11:12.005Z", std::nullopt},
                                         IsoCase{"", std::nullopt}));

// The fields of a point, "key=value" split at commas outside quotes.
std::map<std::string, std::string> Fields(std::string_view fields) {
  std::map<std::string, std::string> all;
  std::string key, value;
  bool in_key = true, quoted = false;
  for (std::size_t i = 0; i <= fields.size(); ++i) {
    const char c = i < fields.size() ? fields[i] : ',';
    if (c == '"' && (i == 0 || fields[i - 1] != '\\')) quoted = !quoted;
    if (!quoted && c == ',') {
      all[key] = value;
      key.clear();
      value.clear();
      in_key = true;
    } else if (in_key && c == '=') {
      in_key = false;
    } else {
      (in_key ? key : value) += c;
    }
  }
  return all;
}

// Every field of the point says what the JSON Lines export says of that channel: a number with
// the i suffix, a coded channel's name in quotes and its code besides.
TEST(LineProtocol, PointsCarryTheJsonLinesValuesTagsAndMillisecondTime) {
  SessionFixture fixture;
  core::Session& session = fixture.session;
  std::mt19937 rng(7);
  const exports::RecordFormat json = exports::JsonLinesFormat(session);
  for (int n = 0; n < 20; ++n) {
    tools::BeaconFields fields = tools::RandomBeaconFields(rng, 1658311872 + n);
    fields.source = n % 2 == 1 ? "TK9WMB" : "TK9WMA";
    fixture.Load(fields);
    session.current_rx_time = "2022-07-20 10:11:12.005";
    core::DecodeFrame(session);
    const core::TelemetryRecord& record = *session.records.Slot(session.RecordCount());
    const auto unix_ms = forwarding::RecordUnixMs(record, session.date_format);
    ASSERT_EQ(unix_ms, 1658311872005);
    std::string point;
    forwarding::AppendLineProtocol(point, record, "DL1 ABC,x=y", *unix_ms);
    ASSERT_TRUE(point.ends_with(" 1658311872005\n")) << point;
    const std::string satellite = n % 2 == 1 ? "ORVANIX" : "PELIKO-5";
    const std::string head = "beacon,satellite=" + satellite + ",source=" + fields.source +
                             ",station=DL1\\ ABC\\,x\\=y ";
    ASSERT_TRUE(point.starts_with(head)) << point;
    const std::string body = point.substr(head.size(), point.rfind(' ') - head.size());
    const std::map<std::string, std::string> values = Fields(body);

    std::string line;
    json.append_record(line, record);
    for (int c = 0; c < core::kChannelCount; ++c) {
      const std::string& key = forwarding::ChannelKey(c);
      const std::string caption = "\"" + session.display.channel_buttons[c] + "\": ";
      const auto at = line.find(caption);
      ASSERT_NE(at, std::string::npos) << caption;
      const auto start = at + caption.size();
      const std::string exported = line.substr(start, line.find_first_of(",}", start) - start);
      ASSERT_TRUE(values.contains(key)) << key;
      if (core::IsCodedChannel(c)) {
        const std::string code = values.at(key + "_code");
        EXPECT_EQ(code.back(), 'i');
        const std::string name = values.at(key);
        EXPECT_EQ(name, exported.front() == '"' ? exported : "\"" + exported + "\"") << key;
        EXPECT_EQ(std::stod(code.substr(0, code.size() - 1)), record.values[c]) << key;
      } else {
        EXPECT_EQ(values.at(key), exported + "i") << key;
      }
    }
  }
}

// The receiver that heard a live beacon is the point's last field, so a beacon written again
// from a capture (no receiver) is the same series and time, one point; a beacon read from a
// file has none, and its point stays as it always was.
struct ReceiverCase {
  const char* receiver;  // "" for a beacon read from a file
  const char* tail;      // the point from its last channel on
};

class LineProtocolReceiver : public testing::TestWithParam<ReceiverCase> {};

TEST_P(LineProtocolReceiver, LastFieldNamesTheReceiverAndTheTagsStayTheSame) {
  SessionFixture fixture;
  core::Session& session = fixture.session;
  session.receivers.Id("127.0.0.1:8001");  // a receiver heard before, so numbers differ from 1
  const exports::RecordFormat format = forwarding::LineProtocolFormat(session, "DL1ABC");
  tools::BeaconFields fields;
  fields.source = "TK9WMB";
  fixture.Load(fields);
  session.current_rx_time = "2022-07-20 10:11:12.005";
  session.current_receiver = session.receivers.Id(GetParam().receiver);
  core::DecodeFrame(session);
  std::string out;
  format.append_record(out, *session.records.Slot(session.RecordCount()));
  EXPECT_TRUE(
      out.starts_with("beacon,satellite=ORVANIX,source=TK9WMB,station=DL1ABC "
                      "obdh_temperature="))
      << out.substr(0, 120);
  const std::string last_channel = ",message_rssi=";
  const std::size_t at = out.rfind(last_channel);
  ASSERT_NE(at, std::string::npos) << out;
  const std::size_t value_end = out.find_first_of(", ", at + last_channel.size());
  ASSERT_NE(value_end, std::string::npos) << out;
  EXPECT_EQ(out.substr(value_end), GetParam().tail) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Receivers, LineProtocolReceiver,
    testing::Values(ReceiverCase{"", " 1658311872005\n"},
                    ReceiverCase{"127.0.0.1:8001", ",receiver=\"127.0.0.1:8001\" 1658311872005\n"},
                    ReceiverCase{"/dev/ttyUSB0", ",receiver=\"/dev/ttyUSB0\" 1658311872005\n"},
                    ReceiverCase{"/tmp/kiss \"tnc\",2",
                                 ",receiver=\"/tmp/kiss \\\"tnc\\\",2\" 1658311872005\n"}));

TEST(LineProtocol, RecordWithoutAUtcTimeHasNoPointInTheFile) {
  SessionFixture fixture;
  core::Session& session = fixture.session;
  const exports::RecordFormat format = forwarding::LineProtocolFormat(session, "DL1ABC");
  fixture.Load(tools::BeaconFields{});
  session.current_rx_time = "someday";
  core::DecodeFrame(session);
  std::string out;
  format.append_record(out, *session.records.Slot(session.RecordCount()));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(format.is_own(format.head.substr(0, format.head.size() - 1)));
  EXPECT_FALSE(format.is_own("beacon,satellite=ORVANIX a=1i 1"));
}

}  // namespace

namespace {

// The shipped Grafana dashboard asks only for fields the points have, of both satellites.
TEST(GrafanaDashboard, QueriesNameOnlyFieldsOfThePointsForBothSatellites) {
  std::ifstream file(std::string(TLM_SOURCE_DIR) + "/packaging/examples/grafana-dashboard.json");
  ASSERT_TRUE(file.is_open());
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::set<std::string> keys;
  for (int c = 0; c < core::kChannelCount; ++c) keys.insert(forwarding::ChannelKey(c));
  // In the JSON text a field reads mean(\"battery_volt\").
  const std::regex field(R"((mean|last)\(\\"([a-z0-9_]+)\\"\))");
  int fields = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), field);
       it != std::sregex_iterator(); ++it) {
    EXPECT_TRUE(keys.contains((*it)[2].str())) << (*it)[2].str();
    ++fields;
  }
  EXPECT_GT(fields, 20);
  for (const std::string satellite : {"PELIKO-5", "ORVANIX"}) {
    EXPECT_NE(text.find("\\\"satellite\\\" = '" + satellite + "'"), std::string::npos) << satellite;
  }
}

}  // namespace
