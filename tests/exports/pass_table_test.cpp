#include "exports/pass_table.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using test_support::SessionFixture;

// The fields of a row or header of the table, each ended by ";", a quoted field read whole
// with its doubled quotes single again.
std::vector<std::string> Fields(std::string_view line) {
  std::vector<std::string> fields;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      field += c;
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ';' && !quoted) {
      fields.push_back(field);
      field.clear();
    } else if (c != '\r' && c != '\n') {
      field += c;
    }
  }
  return fields;
}

struct SourcesCase {
  const char* name;
  std::vector<std::string> sources;
  const char* tail;  // the row's end: the last mean's ";" is left out
};

class PassTableSources : public testing::TestWithParam<SourcesCase> {};

// The receivers of a pass are the row's last field: ";" between them, and the field in quotes
// once it holds one, so the row keeps its columns.
TEST_P(PassTableSources, LastColumnListsTheReceivers) {
  core::PassSummary pass;
  pass.satellite = core::Satellite::kPeliko5;
  pass.start = pass.end = 1658311200;
  pass.beacons = pass.expected = 1;
  pass.sources = GetParam().sources;
  std::string row;
  exports::AppendPassRow(row, pass);
  EXPECT_TRUE(row.ends_with(GetParam().tail)) << row.substr(row.size() - 40);
  const std::vector<std::string> fields = Fields(row);
  std::string joined;
  for (const std::string& source : GetParam().sources) {
    joined += joined.empty() ? "" : ";";
    joined += source;
  }
  EXPECT_EQ(fields.back(), joined);
  EXPECT_EQ(fields.size(), 8u + 3u * core::kChannelCount + 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PassTableSources,
    testing::Values(SourcesCase{"None", {}, ";;;;\r\n"},
                    SourcesCase{"One", {"127.0.0.1:8001"}, ";;;127.0.0.1:8001;\r\n"},
                    SourcesCase{"Two",
                                {"127.0.0.1:8001", "/dev/ttyUSB0"},
                                ";;;\"127.0.0.1:8001;/dev/ttyUSB0\";\r\n"},
                    SourcesCase{"QuoteInAName", {"/tmp/a\"b"}, ";;;\"/tmp/a\"\"b\";\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Beacons decoded as the live client decodes them, each by its receiver: the table names both
// receivers in the pass they shared, and the column lines up with the header's.
TEST(PassTable, LiveBeaconsGiveThePassItsReceivers) {
  SessionFixture f;
  core::Session& session = f.session;
  const exports::RecordFormat format = exports::PassTableFormat(session, core::LimitTable{});
  std::string out = format.head;
  const char* receivers[] = {"127.0.0.1:8002", "127.0.0.1:8002", "/dev/ttyUSB0", ""};
  for (int i = 0; i < 4; ++i) {
    tools::BeaconFields fields;
    fields.obc_time = 1658311200 + static_cast<std::uint32_t>(10 * i);
    f.Load(fields);
    session.current_rx_time = "2022-07-20 10:00:" + std::to_string(10 + 10 * i) + ".000";
    session.current_receiver = session.receivers.Id(receivers[i]);
    core::DecodeFrame(session);
    format.append_record(out, *session.records.Slot(session.RecordCount()));
  }
  format.append_tail(out);

  const std::size_t head_end = out.find("\r\n");
  const std::vector<std::string> head = Fields(out.substr(0, head_end + 2));
  const std::vector<std::string> row = Fields(out.substr(head_end + 2));
  ASSERT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  ASSERT_EQ(row.size(), head.size());
  EXPECT_EQ(head.back(), "sources");
  EXPECT_EQ(row.back(), "127.0.0.1:8002;/dev/ttyUSB0");
  EXPECT_EQ(row[3], "4");  // every beacon counts, with a receiver or without
}

}  // namespace
