// The Grafana dashboard we ship (packaging/examples/grafana-dashboard.json) against the points
// the InfluxDB output writes: every numeric field has a chart of each satellite, a chart's
// series share one unit, every panel reads through the `datasource` variable, and every query
// answers from a real influxd that was fed the way the README says (the .lp file, POSTed with
// precision=ms).

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/field_table.hpp"
#include "forwarding/line_protocol.hpp"
#include "tests/dashboards/dashboard_servers.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::SessionFixture;
using test_support::TempFolder;

const char* const kSatellites[] = {"PELIKO-5", "ORVANIX"};
const char* const kSenders[] = {"TK9WMA", "TK9WMB"};  // PELIKO-5's and ORVANIX's callsigns
constexpr std::int64_t kFirstMs = 1658311872005;      // 2022-07-20 10:11:12.005 UTC

QJsonObject Dashboard() {
  std::ifstream file(std::string(TLM_SOURCE_DIR) + "/packaging/examples/grafana-dashboard.json");
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  return document.object();
}

std::vector<QJsonObject> Panels(const QJsonObject& dashboard) {
  std::vector<QJsonObject> panels;
  for (const QJsonValue panel : dashboard["panels"].toArray()) {
    if (panel.toObject()["type"].toString() != "row") panels.push_back(panel.toObject());
  }
  return panels;
}

// `count` beacons of each satellite, one a second from kFirstMs on, as the line protocol export
// writes them into its .lp file: the head line, then the points.
std::string LineProtocolFile(int count) {
  SessionFixture fixture;
  core::Session& session = fixture.session;
  const exports::RecordFormat format = forwarding::LineProtocolFormat(session, "DL1ABC");
  std::string file = format.head;
  for (int n = 0; n < count; ++n) {
    for (const char* sender : kSenders) {
      tools::BeaconFields fields;
      fields.source = sender;
      fixture.Load(fields);
      session.current_rx_time = "2022-07-20 10:11:" + std::to_string(12 + n) + ".005";
      core::DecodeFrame(session);
      format.append_record(file, *session.records.Slot(session.RecordCount()));
    }
  }
  return file;
}

// The fields of a point by name: true for a number, false for a string.
std::map<std::string, bool> FieldKinds(const std::string& point) {
  std::map<std::string, bool> kinds;
  const std::size_t first = point.find(' ') + 1;  // tags here hold no blank
  std::string key, value;
  bool in_key = true, quoted = false;
  for (std::size_t i = first; i < point.size(); ++i) {
    const char c = point[i];
    if (c == '"' && point[i - 1] != '\\') quoted = !quoted;
    if (!quoted && (c == ',' || c == ' ')) {
      kinds[key] = value.front() != '"';
      key.clear();
      value.clear();
      in_key = true;
      if (c == ' ') break;  // the time follows
    } else if (in_key && c == '=') {
      in_key = false;
    } else {
      (in_key ? key : value) += c;
    }
  }
  return kinds;
}

// The numeric fields a dashboard should chart: every one but a coded channel's code, which
// goes with its name (<key>_code beside <key>).
std::set<std::string> ChartedFields(const std::map<std::string, bool>& kinds) {
  std::set<std::string> numbers;
  for (const auto& [key, numeric] : kinds) {
    const bool code = key.ends_with("_code") && kinds.contains(key.substr(0, key.size() - 5)) &&
                      !kinds.at(key.substr(0, key.size() - 5));
    if (numeric && !code) numbers.insert(key);
  }
  return numbers;
}

std::string SatelliteOf(const std::string& query) {
  static const std::regex where(R"re("satellite" = '([^']*)')re");
  std::smatch match;
  return std::regex_search(query, match, where) ? match[1].str() : "";
}

// The fields a query reads: mean("battery_volt"), last("eps_mode").
std::vector<std::string> QueriedFields(const std::string& query) {
  static const std::regex field(R"re(\b(mean|last)\("([a-z0-9_]+)"\))re");
  std::vector<std::string> fields;
  for (auto it = std::sregex_iterator(query.begin(), query.end(), field);
       it != std::sregex_iterator(); ++it) {
    fields.push_back((*it)[2].str());
  }
  return fields;
}

// Grafana's unit for a channel's unit in the field table.
std::string GrafanaUnit(std::string_view unit) {
  static const std::map<std::string_view, std::string> units = {
      {"", "none"},   {"C", "celsius"}, {"mV", "mvolt"}, {"mA", "mamp"},
      {"dBm", "dBm"}, {"Hz", "hertz"},  {"s", "s"}};
  const auto it = units.find(unit);
  return it == units.end() ? "unknown unit " + std::string(unit) : it->second;
}

TEST(GrafanaDashboard, EveryNumericFieldHasAChartOfEachSatellite) {
  const std::string file = LineProtocolFile(1);
  const std::string point = file.substr(file.find('\n') + 1);
  const std::map<std::string, bool> kinds = FieldKinds(point);
  const std::set<std::string> numbers = ChartedFields(kinds);
  ASSERT_GE(numbers.size(), 28u) << point;  // the channels that are no code, at least
  EXPECT_TRUE(numbers.contains("tx_bytes"));

  std::map<std::string, std::set<std::string>> charted;  // satellite => fields over time
  std::map<std::string, std::set<std::string>> shown;    // satellite => fields anywhere
  for (const QJsonObject& panel : Panels(Dashboard())) {
    for (const QJsonValue target : panel["targets"].toArray()) {
      const std::string query = target.toObject()["query"].toString().toStdString();
      const std::string satellite = SatelliteOf(query);
      for (const std::string& field : QueriedFields(query)) {
        EXPECT_TRUE(kinds.contains(field)) << panel["title"].toString().toStdString() << ": "
                                           << field << " is no field of the points";
        shown[satellite].insert(field);
        if (panel["type"].toString() == "timeseries") charted[satellite].insert(field);
      }
    }
  }
  for (const char* satellite : kSatellites) {
    for (const std::string& field : numbers) {
      EXPECT_TRUE(charted[satellite].contains(field)) << satellite << " " << field;
    }
    for (const auto& [field, numeric] : kinds) {
      if (!numeric) {
        EXPECT_TRUE(shown[satellite].contains(field)) << satellite << " " << field;
      }
    }
  }
}

// A chart has one axis, so its series share one unit: the unit of their channels in the field
// table, and no override gives a series another.
TEST(GrafanaDashboard, EveryChartHasOneUnitThatOfItsChannels) {
  std::map<std::string, std::string_view> unit_of;  // key => the field table's unit
  for (int c = 0; c < core::kChannelCount; ++c) {
    unit_of[forwarding::ChannelKey(c)] = core::kFieldTable[static_cast<std::size_t>(c)].unit;
  }
  int charts = 0;
  for (const QJsonObject& panel : Panels(Dashboard())) {
    if (panel["type"].toString() != "timeseries") continue;
    ++charts;
    const std::string title = panel["title"].toString().toStdString();
    const QJsonObject config = panel["fieldConfig"].toObject();
    const std::string unit = config["defaults"].toObject()["unit"].toString().toStdString();
    for (const QJsonValue target : panel["targets"].toArray()) {
      for (const std::string& field :
           QueriedFields(target.toObject()["query"].toString().toStdString())) {
        ASSERT_TRUE(unit_of.contains(field)) << title << ": " << field;
        EXPECT_EQ(unit, GrafanaUnit(unit_of[field])) << title << ": " << field;
      }
    }
    for (const QJsonValue override_rule : config["overrides"].toArray()) {
      for (const QJsonValue property : override_rule.toObject()["properties"].toArray()) {
        EXPECT_NE(property.toObject()["id"].toString(), "unit") << title;
      }
    }
  }
  EXPECT_GT(charts, 0);
}

// Imported or provisioned from a file, the dashboard reads the InfluxDB the `datasource`
// variable picks: an import's ${DS_...} input is never filled in by file provisioning, so
// no panel may name one.
TEST(GrafanaDashboard, EveryPanelAndQueryReadsThroughTheDatasourceVariable) {
  const QJsonObject dashboard = Dashboard();
  EXPECT_FALSE(dashboard.contains("__inputs"));
  int variables = 0;
  for (const QJsonValue variable : dashboard["templating"].toObject()["list"].toArray()) {
    const QJsonObject object = variable.toObject();
    if (object["name"].toString() != "datasource") continue;
    ++variables;
    EXPECT_EQ(object["type"].toString(), "datasource");
    EXPECT_EQ(object["query"].toString(), "influxdb");
  }
  EXPECT_EQ(variables, 1);
  const auto reads_variable = [](const QJsonValue& datasource) {
    return datasource.toObject()["type"].toString() == "influxdb" &&
           datasource.toObject()["uid"].toString() == "${datasource}";
  };
  const std::vector<QJsonObject> panels = Panels(dashboard);
  ASSERT_FALSE(panels.empty());
  for (const QJsonObject& panel : panels) {
    const std::string title = panel["title"].toString().toStdString();
    EXPECT_TRUE(reads_variable(panel["datasource"])) << title;
    ASSERT_FALSE(panel["targets"].toArray().isEmpty()) << title;
    for (const QJsonValue target : panel["targets"].toArray()) {
      EXPECT_TRUE(reads_variable(target.toObject()["datasource"])) << title;
    }
  }
}

// The README's way into influxd 1.x: the .lp file as it is, head line included, POSTed to
// /write with precision=ms. Then every query of the dashboard, with Grafana's macros filled in
// as Grafana fills them, answers with a value in every column, and the points sit at their
// reception times to the millisecond.
TEST(GrafanaDashboard, EveryQueryAnswersFromAnInfluxdFedTheLineProtocolFile) {
  TempFolder folder;
  test_support::InfluxServer influx(folder.Folder());
  ASSERT_TRUE(influx.Ping()) << "influxd did not start";
  influx.Query("CREATE DATABASE tlm");
  const std::string file = LineProtocolFile(3);
  const forwarding::HttpAnswer written = forwarding::HttpPost(
      influx.Url("/write?db=tlm&precision=ms"), file, {}, std::chrono::seconds(60));
  ASSERT_EQ(written.status, 204) << written.reason << " " << written.body;
  const std::string at_time = influx.Query(
      "SELECT count(\"battery_volt\") FROM \"beacon\" WHERE time = " + std::to_string(kFirstMs) +
          "ms",
      "tlm");
  EXPECT_NE(at_time.find("[" + std::to_string(kFirstMs) + ",2]"), std::string::npos) << at_time;

  int queries = 0;
  for (const QJsonObject& panel : Panels(Dashboard())) {
    const std::string title = panel["title"].toString().toStdString();
    for (const QJsonValue target : panel["targets"].toArray()) {
      std::string query = target.toObject()["query"].toString().toStdString();
      query = std::regex_replace(query, std::regex(R"(\$timeFilter)"),
                                 "time >= " + std::to_string(kFirstMs) + "ms - 1h");
      query = std::regex_replace(query, std::regex(R"(\$__interval)"), "1s");
      ++queries;
      const QJsonObject answer =
          QJsonDocument::fromJson(QByteArray::fromStdString(influx.Query(query, "tlm"))).object();
      const QJsonObject result = answer["results"].toArray().at(0).toObject();
      ASSERT_FALSE(result.contains("error")) << title << ": " << query;
      const QJsonArray series = result["series"].toArray();
      ASSERT_EQ(series.size(), 1) << title << ": " << query;
      const QJsonArray columns = series.at(0).toObject()["columns"].toArray();
      const QJsonArray rows = series.at(0).toObject()["values"].toArray();
      ASSERT_FALSE(rows.isEmpty()) << title << ": " << query;
      for (qsizetype column = 1; column < columns.size(); ++column) {
        EXPECT_FALSE(rows.at(0).toArray().at(column).isNull())
            << title << ": " << columns.at(column).toString().toStdString();
      }
    }
  }
  EXPECT_GT(queries, 0);
}

}  // namespace
