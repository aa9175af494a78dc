// The dashboards end to end against the real servers: beacons through the outbox into influxd
// and mosquitto, read back from them and compared with the JSON Lines export of the same
// beacons; the servers stopped in the middle and started again; refusals and wrong credentials.

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/code_tables.hpp"
#include "core/record_display.hpp"
#include "exports/jsonl_export.hpp"
#include "forwarding/capture_mark.hpp"
#include "forwarding/line_protocol.hpp"
#include "forwarding/mqtt_output.hpp"
#include "forwarding/outbox.hpp"
#include "forwarding/station_outputs.hpp"
#include "headless/batch_conversion.hpp"
#include "tests/dashboards/dashboard_servers.hpp"
#include "tests/dashboards/mqtt_relay.hpp"
#include "tests/dashboards/subscriber.hpp"
#include "tests/support/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

using forwarding::Dashboard;
using test_support::SessionFixture;
using test_support::TempFolder;

constexpr std::chrono::seconds kDrainLimit{60};

// The decoder's beacons, decoded into a session of their own: records and JSON Lines.
struct Beacons {
  SessionFixture fixture;
  std::vector<core::TelemetryRecord> records;
  std::vector<std::string> json_lines;
  std::vector<std::int64_t> times;

  explicit Beacons(int count, std::uint32_t seed = 3) {
    core::Session& session = fixture.session;
    const exports::RecordFormat json = exports::JsonLinesFormat(session);
    std::mt19937 rng(seed);
    for (int n = 0; n < count; ++n) {
      const std::int64_t unix_ms = 1658311872005 + std::int64_t{n} * 1000;
      tools::BeaconFields fields = tools::RandomBeaconFields(rng, 1658311872 + n);
      fixture.Load(fields);
      session.current_rx_time = JsonStampOf(unix_ms);
      core::DecodeFrame(session);
      records.push_back(*session.records.Slot(session.RecordCount()));
      std::string line;
      json.append_record(line, records.back());
      json_lines.push_back(line);
      times.push_back(unix_ms);
    }
  }
  // "2022-07-20 10:11:12.005", the live client's stamp.
  static std::string JsonStampOf(std::int64_t unix_ms) {
    const std::time_t seconds = unix_ms / 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(unix_ms % 1000));
    return text;
  }
};

// The rows of "SELECT * FROM beacon", by time.
std::map<std::int64_t, QJsonObject> Rows(const std::string& answer) {
  std::map<std::int64_t, QJsonObject> rows;
  const QJsonObject root = QJsonDocument::fromJson(QByteArray::fromStdString(answer)).object();
  for (const QJsonValue result : root["results"].toArray()) {
    for (const QJsonValue series : result.toObject()["series"].toArray()) {
      const QJsonArray columns = series.toObject()["columns"].toArray();
      for (const QJsonValue values : series.toObject()["values"].toArray()) {
        QJsonObject row;
        const QJsonArray cells = values.toArray();
        for (qsizetype i = 0; i < columns.size(); ++i) row[columns[i].toString()] = cells[i];
        rows[static_cast<std::int64_t>(row["time"].toDouble())] = row;
      }
    }
  }
  return rows;
}

// Every value of a JSON Lines object is in the database's row: numbers as they are, a coded
// channel's name and its code, the tags.
void ExpectRowHoldsJsonLine(const QJsonObject& row, const std::string& json_line,
                            const core::Session& session, const std::string& station) {
  const QJsonObject line = QJsonDocument::fromJson(QByteArray::fromStdString(json_line)).object();
  EXPECT_EQ(row["satellite"].toString(), line["satellite"].toString());
  EXPECT_EQ(row["source"].toString(), line["source"].toString());
  EXPECT_EQ(row["station"].toString().toStdString(), station);
  const QJsonObject values = line["values"].toObject();
  const QJsonObject codes = line["codes"].toObject();
  for (int c = 0; c < core::kChannelCount; ++c) {
    const QString key = QString::fromStdString(forwarding::ChannelKey(c));
    const QString caption = QString::fromStdString(session.display.channel_buttons[c]);
    const QJsonValue exported = values[caption];
    ASSERT_FALSE(exported.isUndefined()) << c;
    if (core::IsCodedChannel(c)) {
      ASSERT_TRUE(exported.isString()) << key.toStdString();
      EXPECT_EQ(row[key].toString(), exported.toString()) << key.toStdString();
      ASSERT_TRUE(codes[caption].isDouble()) << key.toStdString();
      EXPECT_EQ(row[key + "_code"].toDouble(), codes[caption].toDouble()) << key.toStdString();
    } else {
      EXPECT_EQ(row[key].toDouble(), exported.toDouble()) << key.toStdString();
    }
  }
}

forwarding::StationOutputOptions Options(const std::string& folder) {
  forwarding::StationOutputOptions options;
  options.capture_folder = folder;
  options.policy.first_delay = std::chrono::milliseconds(200);
  options.policy.longest_delay = std::chrono::milliseconds(1000);
  options.host_name = "testhost";
  return options;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The outputs' log lines until one holds `text`, or 30 s passed.
std::string NoticesUntil(forwarding::StationOutputs& outputs, const std::string& text) {
  std::string notices;
  test_support::WaitUntil(
      [&] {
        notices += Joined(outputs.TakeNotices());
        return notices.find(text) != std::string::npos;
      },
      std::chrono::seconds(30));
  return notices;
}

class InfluxDashboard : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    data_ = new TempFolder;
    server_ = new test_support::InfluxServer(data_->Folder());
  }
  static void TearDownTestSuite() {
    delete server_;
    delete data_;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->Ping()) << "influxd did not start";
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    db = "t" + std::to_string(std::hash<std::string>{}(name) % 100000);
    server_->Query("CREATE DATABASE " + db);
  }
  static inline TempFolder* data_ = nullptr;
  static inline test_support::InfluxServer* server_ = nullptr;
  TempFolder folder;
  std::string db;
};

// The database away for a few seconds in the middle: every point arrives all the same, and
// sending the same beacons again leaves one point each.
TEST_F(InfluxDashboard, EveryBeaconArrivesThroughAnOutageAndAResendAddsNoPoint) {
  Beacons beacons(300);
  settings::DashboardKeys keys;
  keys.influx_url = server_->WriteUrl(db);
  {
    forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
    ASSERT_TRUE(outputs.SetEnabled(Dashboard::kInflux, true));
    for (int n = 0; n < 150; ++n) {
      outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
    }
    ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
    server_->Stop();
    for (int n = 150; n < 300; ++n) {
      outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_GT(outputs.Counts(Dashboard::kInflux)->waiting, 0U);
    ASSERT_TRUE(server_->Start());
    ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
    const forwarding::OutboxCounts counts = *outputs.Counts(Dashboard::kInflux);
    EXPECT_EQ(counts.sent, 300U);
    EXPECT_EQ(counts.dropped, 0U);
    const std::string notices = Joined(outputs.TakeNotices());
    EXPECT_NE(notices.find("InfluxDB: no answer (Connection refused)"), std::string::npos)
        << notices;
    // The beacons again, as after a crash: the same series and times.
    for (int n = 0; n < 10; ++n) {
      outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
    }
    ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
  }
  const std::map<std::int64_t, QJsonObject> rows = Rows(server_->Query("SELECT * FROM beacon", db));
  ASSERT_EQ(rows.size(), 300U);
  for (std::size_t n = 0; n < beacons.records.size(); ++n) {
    ASSERT_TRUE(rows.contains(beacons.times[n])) << n;
    ExpectRowHoldsJsonLine(rows.at(beacons.times[n]), beacons.json_lines[n],
                           beacons.fixture.session, "DL1ABC");
  }
}

// What the captures hold after the capture mark and the journal lacks is queued again at the
// start (a beacon that only waited in memory when the program ended); what the journal holds is
// not queued twice, and once delivered the mark has moved past it all.
TEST_F(InfluxDashboard, BeaconsCapturedAfterTheMarkReachTheDatabaseOnce) {
  folder.Write("2022-07-20_PELIKO-5.kss",
               test_support::CaptureBytes(
                   {"10:00:00.000", "10:00:01.000", "10:00:02.000", "10:00:03.000"}, "TK9WMA"));
  settings::DashboardKeys keys;
  keys.influx_url = server_->WriteUrl(db);
  {
    forwarding::StationOutputs(keys, "DL1ABC", Options(folder.Folder()))
        .SetEnabled(Dashboard::kInflux, true);
  }
  std::string journal;
  for (const auto& file : std::filesystem::directory_iterator(folder.Path())) {
    if (file.path().extension() == ".txt") journal = file.path().string();
  }
  ASSERT_FALSE(journal.empty());
  // The beacon of 10:00:02 waits in the journal as the live path wrote it, with its receiver;
  // the mark is older, as a kill leaves it.
  forwarding::ReplayCaptures(
      folder.Folder(), 0,
      [&](const core::Session&, const core::TelemetryRecord& record, std::int64_t unix_ms) {
        if (unix_ms != *forwarding::IsoTimeToUnixMs("2022-07-20T10:00:02.000Z")) return;
        std::string point;
        forwarding::AppendLineProtocol(point, record, "DL1ABC", unix_ms, "127.0.0.1:8001");
        point.pop_back();
        std::ofstream(journal, std::ios::app) << "F 1 " << forwarding::JournalText(point) << "\n";
      });
  ASSERT_TRUE(forwarding::WriteCaptureMark(
      journal, *forwarding::IsoTimeToUnixMs("2022-07-20T10:00:00.000Z")));
  for (int run = 0; run < 2; ++run) {
    forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
    ASSERT_TRUE(outputs.SetEnabled(Dashboard::kInflux, true));
    const std::string notices = Joined(outputs.TakeNotices());
    EXPECT_EQ(notices.find("2 beacon(s) captured after the mark queued again") != std::string::npos,
              run == 0)
        << notices;
    EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->waiting, run == 0 ? 3U : 0U);
    ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
  }
  const std::map<std::int64_t, QJsonObject> rows = Rows(server_->Query("SELECT * FROM beacon", db));
  std::vector<std::int64_t> times;
  for (const auto& [time, row] : rows) times.push_back(time);
  EXPECT_EQ(times,
            (std::vector<std::int64_t>{*forwarding::IsoTimeToUnixMs("2022-07-20T10:00:01.000Z"),
                                       *forwarding::IsoTimeToUnixMs("2022-07-20T10:00:02.000Z"),
                                       *forwarding::IsoTimeToUnixMs("2022-07-20T10:00:03.000Z")}));
  EXPECT_EQ(rows.at(times[1])["receiver"].toString(), "127.0.0.1:8001");
}

TEST_F(InfluxDashboard, RefusedWriteIsDroppedWithInfluxDbsReason) {
  // The field holds text already in the beacon's shard: an integer for it is a type conflict.
  Beacons beacons(1);
  forwarding::HttpPost(server_->Url("/write?db=" + db + "&precision=ms"),
                       "beacon,satellite=ORVANIX obdh_temperature=\"hot\" " +
                           std::to_string(beacons.times[0] - 1) + "\n",
                       {}, std::chrono::seconds(10));
  settings::DashboardKeys keys;
  keys.influx_url = server_->WriteUrl(db);
  forwarding::StationOutputs outputs(keys, "", Options(folder.Folder()));
  ASSERT_TRUE(outputs.SetEnabled(Dashboard::kInflux, true));
  outputs.Offer(beacons.fixture.session, beacons.records[0], beacons.times[0]);
  ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
  EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->dropped, 1U);
  const std::string notices = Joined(outputs.TakeNotices());
  EXPECT_NE(notices.find("InfluxDB refused 1 entry: 400 partial write: field type conflict"),
            std::string::npos)
      << notices;
}

// A database that was never created: influxd refuses the points, often before it read them,
// and closes. The log names its answer and how to create the database (never a reset), the
// points wait, and once the database exists they all arrive.
TEST_F(InfluxDashboard, MissingDatabaseSaysHowToCreateItAndThePointsWait) {
  constexpr int kCount = 2000;
  Beacons beacons(kCount);
  const std::string missing = db + "m";
  settings::DashboardKeys keys;
  keys.influx_url = server_->WriteUrl(missing);
  forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
  ASSERT_TRUE(outputs.SetEnabled(Dashboard::kInflux, true));
  for (int n = 0; n < kCount; ++n) {
    outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
  }
  const std::string notices = NoticesUntil(outputs, "database not found");
  ASSERT_NE(notices.find("database not found"), std::string::npos) << notices;
  EXPECT_NE(notices.find("InfluxDB: answered 404 Not Found (database not found: \"" + missing +
                         "\"): create it, for example with influx -execute 'CREATE DATABASE \"" +
                         missing + "\"'"),
            std::string::npos)
      << notices;
  EXPECT_EQ(notices.find("reset"), std::string::npos) << notices;
  EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->dropped, 0U);
  server_->Query("CREATE DATABASE " + missing);
  ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
  EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->sent, static_cast<std::uint64_t>(kCount));
  EXPECT_EQ(Rows(server_->Query("SELECT * FROM beacon", missing)).size(),
            static_cast<std::size_t>(kCount));
}

// influxd with users refuses a token it cannot take: the points are kept, the line names
// INFLUX_TOKEN, and the writes pause for the longest wait instead of being tried again at once.
TEST(InfluxAuth, RefusedTokenKeepsThePointsPausesAndNamesTheKey) {
  TempFolder data;
  TempFolder folder;
  test_support::InfluxServer server(data.Folder(), true);
  ASSERT_TRUE(server.Ping()) << "influxd did not start";
  server.Query("CREATE USER admin WITH PASSWORD 'adm1n' WITH ALL PRIVILEGES");
  server.SignInAs("admin", "adm1n");
  server.Query("CREATE DATABASE tlm");
  Beacons beacons(1);
  settings::DashboardKeys keys;
  keys.influx_url = server.WriteUrl("tlm");
  keys.influx_token = "n0t-th1s";
  forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
  ASSERT_TRUE(outputs.SetEnabled(Dashboard::kInflux, true));
  outputs.Offer(beacons.fixture.session, beacons.records[0], beacons.times[0]);
  const std::string notices = NoticesUntil(outputs, "401");
  ASSERT_NE(notices.find("401"), std::string::npos) << notices;
  // The test's longest wait is 1 s (the program's 5 minutes), taken at the first refusal.
  EXPECT_NE(notices.find("InfluxDB: 401 Unauthorized (unable to parse authentication "
                         "credentials): check INFLUX_TOKEN and the database's users; the points "
                         "are kept; 1 waiting, next attempt in 1 s"),
            std::string::npos)
      << notices;
  EXPECT_EQ(notices.find("n0t-th1s"), std::string::npos) << notices;
  EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->waiting, 1U);
  EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->dropped, 0U);
}

// A whole archive in one command: the batch's --influx and --line-protocol of a capture hold
// what its JSON Lines export holds.
TEST_F(InfluxDashboard, BackfillOfACaptureHoldsEveryValueOfItsJsonLinesExport) {
  tools::CaptureOptions capture;
  capture.beacons = 2000;
  const std::string path = folder.Write("pass.kss", tools::MakeCapture(capture));
  std::ostringstream out, err;
  ASSERT_EQ(headless::RunBatchConversion({"kiss", path, "--jsonl", "--line-protocol", "--influx",
                                          server_->WriteUrl(db), "--station", "DL1ABC"},
                                         out, err),
            headless::kBatchSucceeded)
      << err.str();
  EXPECT_NE(out.str().find("InfluxDB: 2000 points written to 127.0.0.1:"), std::string::npos)
      << out.str();
  const std::string json = TempFolder::Read(folder.File("pass.jsonl"));
  const std::string points = TempFolder::Read(folder.File("pass.lp"));
  const std::map<std::int64_t, QJsonObject> rows = Rows(server_->Query("SELECT * FROM beacon", db));
  ASSERT_EQ(rows.size(), 2000U);
  SessionFixture captions;
  std::istringstream lines(json);
  std::string line;
  std::size_t count = 0;
  while (std::getline(lines, line)) {
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
    const auto unix_ms = forwarding::IsoTimeToUnixMs(object["time"].toString().toStdString());
    ASSERT_TRUE(unix_ms.has_value()) << line;
    ASSERT_TRUE(rows.contains(*unix_ms)) << line;
    ExpectRowHoldsJsonLine(rows.at(*unix_ms), line, captions.session, "DL1ABC");
    EXPECT_NE(points.find(" " + std::to_string(*unix_ms) + "\n"), std::string::npos);
    ++count;
  }
  EXPECT_EQ(count, 2000U);
}

// A callsign is a tag (station from CALLSIGN, source from the sender's address): whatever
// characters it holds, influxd gives back the callsign as JSON Lines shows it. Only what
// influxd cannot store in a tag is written as the nearest it can: a line end as a blank, a last
// backslash followed by a blank; no CALLSIGN, no station tag.
struct TagCase {
  const char* station;  // CALLSIGN's bytes
  const char* sender;   // the sender's six address characters (0x80 from the byte 0xFF)
  int ssid;
  const char* station_read;  // what influxd gives back, UTF-8; nullptr: no tag
  const char* source_read;
};

class InfluxTags : public InfluxDashboard, public testing::WithParamInterface<TagCase> {};

TEST_P(InfluxTags, CallsignComesBackFromAQueryAsItWasWritten) {
  const TagCase& tag = GetParam();
  Beacons beacons(1);
  core::TelemetryRecord record = beacons.records[0];
  for (std::size_t k = 0; k < 6; ++k) {
    const auto character = static_cast<unsigned char>(tag.sender[k]);
    record.sender[k] = character == 0x80 ? 0xFF : static_cast<std::uint8_t>(character << 1);
  }
  record.sender[6] = static_cast<std::uint8_t>(0x60 | (tag.ssid << 1));
  std::string point;
  forwarding::AppendLineProtocol(point, record, tag.station, beacons.times[0]);
  const forwarding::HttpAnswer answer = forwarding::HttpPost(
      server_->Url("/write?db=" + db + "&precision=ms"), point, {}, std::chrono::seconds(30));
  ASSERT_EQ(answer.status, 204) << answer.body << point;

  const std::map<std::int64_t, QJsonObject> rows = Rows(server_->Query("SELECT * FROM beacon", db));
  ASSERT_EQ(rows.size(), 1U);
  const QJsonObject& row = rows.begin()->second;
  EXPECT_EQ(row["source"].toString().toStdString(), tag.source_read) << point;
  if (tag.station_read == nullptr) {
    EXPECT_TRUE(row["station"].isUndefined() || row["station"].isNull()) << point;
  } else {
    EXPECT_EQ(row["station"].toString().toStdString(), tag.station_read) << point;
  }
  EXPECT_EQ(row["satellite"].toString().toStdString(), core::SatelliteText(record.satellite));
  // JSON Lines shows the same sender, but for what a tag cannot hold.
  std::string line;
  exports::JsonLinesFormat(beacons.fixture.session).append_record(line, record);
  const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
  std::string shown = object["source"].toString().toStdString();
  std::replace(shown.begin(), shown.end(), '\n', ' ');
  if (shown.ends_with('\\')) shown += ' ';
  EXPECT_EQ(shown, tag.source_read);
}

INSTANTIATE_TEST_SUITE_P(
    HostileCallsigns, InfluxTags,
    testing::Values(TagCase{"DL1 ABC", "TK 9WB", 0, "DL1 ABC", "TK 9WB"},
                    TagCase{"DL1,ABC", "TK,9WB", 0, "DL1,ABC", "TK,9WB"},
                    TagCase{"DL1=ABC", "=K9WB=", 0, "DL1=ABC", "=K9WB="},
                    TagCase{"DL1\"ABC", "TK\"9WB", 0, "DL1\"ABC", "TK\"9WB"},
                    TagCase{"DL1\\ABC", "TK\\9WB", 1, "DL1\\ABC", "TK\\9WB-1"},
                    TagCase{"DL\\\\1", "T\\\\K9W", 0, "DL\\\\1", "T\\\\K9W"},
                    TagCase{"\\,A\\ B\\=", "\\,\\ \\=", 0, "\\,A\\ B\\=", "\\,\\ \\="},
                    TagCase{"DL1ABC\\", "TK9WB\\", 0, "DL1ABC\\ ", "TK9WB\\ "},
                    TagCase{"\\", "\\     ", 0, "\\ ", "\\ "},
                    TagCase{"DL1AB\\", "TK9WB\\", 12, "DL1AB\\ ", "TK9WB\\-12"},
                    TagCase{"DL1\xC9\xFC",
                            "TK9W\x80"
                            "B",
                            0, "DL1\xC3\x89\xC3\xBC",
                            "TK9W\xC2\x80"
                            "B"},
                    TagCase{"DL1\tA\rB", "T\tK\r9W", 0, "DL1\tA\rB", "T\tK\r9W"},
                    TagCase{"DL1\nABC", "TK\n9WB", 0, "DL1 ABC", "TK 9WB"},
                    TagCase{"", "TK9WMA", 0, nullptr, "TK9WMA"}));

// The 2.x form of the write, against a small HTTP server of the test (Debian's influxd is 1.x,
// without /api/v2/write): the path, the query and the token's header; a wrong token keeps the
// points and says so, without the token.
TEST(Influx2Write, TokenGoesInTheHeaderOnlyAndAWrongOneKeepsThePoints) {
  TempFolder folder;
  int port = 0;
  const int listener = test_support::ListeningSocket(port);
  ASSERT_GE(listener, 0);
  std::vector<std::string> requests;
  std::thread server([&] {
    // The first answer refuses the token, the second takes the points.
    for (const char* answer : {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 32\r\n\r\n"
                               "{\"message\":\"unauthorized access\"}",
                               "HTTP/1.1 204 No Content\r\n\r\n"}) {
      const int client = ::accept(listener, nullptr, nullptr);
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos ||
             request.size() <
                 request.find("\r\n\r\n") + 4 +
                     std::stoul(request.substr(request.find("Content-Length: ") + 16))) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<std::size_t>(got));
      }
      requests.push_back(request);
      ::send(client, answer, std::strlen(answer), MSG_NOSIGNAL);
      ::close(client);
    }
  });
  Beacons beacons(1);
  settings::DashboardKeys keys;
  keys.influx_url = "http://127.0.0.1:" + std::to_string(port) + "/api/v2/write?org=op&bucket=tlm";
  keys.influx_token = "s3cr3t-T0ken";
  std::string notices;
  {
    forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
    ASSERT_TRUE(outputs.SetEnabled(Dashboard::kInflux, true));
    outputs.Offer(beacons.fixture.session, beacons.records[0], beacons.times[0]);
    ASSERT_TRUE(outputs.Drain(Dashboard::kInflux, kDrainLimit));
    EXPECT_EQ(outputs.Counts(Dashboard::kInflux)->sent, 1U);
    notices = Joined(outputs.TakeNotices());
  }
  server.join();
  ::close(listener);
  ASSERT_EQ(requests.size(), 2U);
  for (const std::string& request : requests) {
    EXPECT_TRUE(
        request.starts_with("POST /api/v2/write?org=op&bucket=tlm&precision=ms HTTP/1.1\r\n"))
        << request;
    EXPECT_NE(request.find("\r\nAuthorization: Token s3cr3t-T0ken\r\n"), std::string::npos);
    EXPECT_NE(request.find("\r\n\r\nbeacon,satellite="), std::string::npos);
  }
  EXPECT_NE(notices.find("InfluxDB: 401 Unauthorized"), std::string::npos) << notices;
  EXPECT_NE(notices.find("check INFLUX_TOKEN"), std::string::npos) << notices;
  EXPECT_EQ(notices.find("s3cr3t"), std::string::npos) << notices;
}

// The broker away for a few seconds in the middle: every beacon arrives (QoS 1, the
// subscriber's session kept by the broker), the newest values are retained, and the status
// says online, then offline. Delivery is at least once: a broker stopped while its subscriber's
// PUBACKs are on their way gives that subscriber those beacons again after its start, so the
// promise checked is the one the output makes: each beacon there, and any second copy the same
// message, found by its topic and "time".
TEST(MqttDashboard, EveryBeaconArrivesThroughAnOutageWithRetainedValuesAndStatus) {
  TempFolder folder;
  TempFolder broker_data;
  test_support::MosquittoServer broker(broker_data.Folder());
  Beacons beacons(60);
  test_support::Subscriber subscriber(broker.Port(), "tlm/test/#", "dashboard-test-subscriber");
  ASSERT_TRUE(
      test_support::WaitUntil([&] { return subscriber.Subscribed(); }, std::chrono::seconds(10)));
  settings::DashboardKeys keys;
  keys.mqtt_url = broker.Url();
  keys.mqtt_topic = "tlm/test/";
  {
    forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
    ASSERT_TRUE(outputs.SetEnabled(Dashboard::kMqtt, true));
    for (int n = 0; n < 30; ++n) {
      outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
    }
    ASSERT_TRUE(outputs.Drain(Dashboard::kMqtt, kDrainLimit));
    broker.Stop();
    for (int n = 30; n < 60; ++n) {
      outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
    }
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_GT(outputs.Counts(Dashboard::kMqtt)->waiting, 0U);
    ASSERT_TRUE(broker.Start());
    ASSERT_TRUE(outputs.Drain(Dashboard::kMqtt, kDrainLimit));
    EXPECT_EQ(outputs.Counts(Dashboard::kMqtt)->sent, 60U);
    const std::string notices = Joined(outputs.TakeNotices());
    EXPECT_NE(notices.find("MQTT: connection to mqtt://127.0.0.1:"), std::string::npos) << notices;
    ASSERT_TRUE(test_support::WaitUntil([&] { return subscriber.Count("/beacon") >= 60; },
                                        std::chrono::seconds(20)));
  }
  // Every copy of a beacon, by its topic and time.
  std::map<std::string, std::vector<std::string>> received;
  for (const test_support::Subscriber::Message& message : subscriber.Messages()) {
    if (!message.topic.ends_with("/beacon")) continue;
    const QJsonObject object =
        QJsonDocument::fromJson(QByteArray::fromStdString(message.payload)).object();
    received[message.topic + " " + object["time"].toString().toStdString()].push_back(
        message.payload);
  }
  EXPECT_EQ(received.size(), beacons.records.size());
  for (std::size_t n = 0; n < beacons.records.size(); ++n) {
    std::string expected = beacons.json_lines[n];
    expected.resize(expected.size() - 2);
    expected += ", \"station\": \"DL1ABC\"}";
    const std::string key =
        "tlm/test/" + std::string(core::SatelliteText(beacons.records[n].satellite)) + "/beacon " +
        QJsonDocument::fromJson(QByteArray::fromStdString(expected))
            .object()["time"]
            .toString()
            .toStdString();
    ASSERT_TRUE(received.contains(key)) << n << " " << key;
    for (const std::string& copy : received.at(key)) EXPECT_EQ(copy, expected) << n;
  }
  // A dashboard that subscribes now sees the newest values and the status at once.
  test_support::Subscriber late(broker.Port(), "tlm/test/#", "dashboard-test-late");
  ASSERT_TRUE(
      test_support::WaitUntil([&] { return late.Count("/status") > 0; }, std::chrono::seconds(10)));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::map<std::string, std::string> retained;
  for (const test_support::Subscriber::Message& message : late.Messages()) {
    if (message.retained) retained[message.topic] = message.payload;
  }
  EXPECT_EQ(retained["tlm/test/status"], "offline");
  const core::TelemetryRecord& newest = beacons.records.back();
  const std::string prefix = "tlm/test/" + std::string(core::SatelliteText(newest.satellite)) + "/";
  EXPECT_EQ(retained[prefix + "battery_volt"], core::NumberText(newest.values[7]));
  EXPECT_EQ(retained[prefix + "satellite_mode"], core::CodeName(1, newest.values[1]));
  EXPECT_EQ(retained[prefix + "satellite_mode_code"], core::NumberText(newest.values[1]));
}

// A connection lost while a batch waits for its PUBACKs: the output publishes none of those
// beacons a second time; libmosquitto sends them again itself after reconnecting (the DUP flag,
// the same message ids), and the next attempt counts them delivered on those PUBACKs.
TEST(MqttDashboard, LostConnectionSendsTheUnacknowledgedAgainOnlyOnce) {
  TempFolder broker_data;
  test_support::MosquittoServer broker(broker_data.Folder());
  test_support::MqttRelay relay(broker.Port());
  forwarding::MqttTarget target;
  ASSERT_EQ(forwarding::ParseMqttSetup("mqtt://127.0.0.1:" + std::to_string(relay.Port()), "", "",
                                       "tlm/test", "DL1ABC", "testhost", target),
            "");
  Beacons beacons(6);
  std::vector<std::string> entries;
  for (int n = 0; n < 6; ++n) {
    entries.push_back(forwarding::MqttEntry(core::SatelliteText(beacons.records[n].satellite),
                                            beacons.json_lines[n], beacons.records[n]));
  }
  const std::vector<std::string> batch(entries.begin() + 1, entries.end());
  // No attempt here ends by running out of time.
  forwarding::MqttTransport transport(target, std::chrono::minutes(10));
  forwarding::OutboxAnswer answer;
  ASSERT_TRUE(test_support::WaitUntil(
      [&] { return transport.Send({entries[0]}).kind == forwarding::AnswerKind::kDelivered; },
      std::chrono::seconds(60)));
  relay.HoldAnswers();
  std::thread attempt([&] { answer = transport.Send(batch); });
  // The broker has the five; their PUBACKs are held back, then the connection is cut.
  const bool published = test_support::WaitUntil([&] { return relay.Count("/beacon").first == 6; },
                                                 std::chrono::seconds(60));
  relay.Cut();
  attempt.join();
  ASSERT_TRUE(published);
  // An attempt that saw the connection come back before it looked again is delivered by the
  // same PUBACKs.
  if (answer.kind != forwarding::AnswerKind::kDelivered) {
    EXPECT_TRUE(answer.acknowledged.empty());
    EXPECT_NE(answer.reason.find("lost before the PUBACK"), std::string::npos) << answer.reason;
    ASSERT_TRUE(test_support::WaitUntil(
        [&] { return transport.Send(batch).kind == forwarding::AnswerKind::kDelivered; },
        std::chrono::seconds(60)));
  }
  const test_support::MqttRelay::Publishes publishes = relay.Count("/beacon");
  EXPECT_EQ(publishes.first, 6);
  EXPECT_GE(publishes.again, 5);
}

TEST(MqttDashboard, WrongPasswordGivesAClearLineAndKeepsTheBeacons) {
  TempFolder folder;
  TempFolder broker_data;
  test_support::MosquittoServer broker(broker_data.Folder(), "station", "right-one");
  Beacons beacons(3);
  settings::DashboardKeys keys;
  keys.mqtt_url = broker.Url();
  keys.mqtt_user = "station";
  keys.mqtt_password = "Wr0ng-pass";
  forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
  ASSERT_TRUE(outputs.SetEnabled(Dashboard::kMqtt, true));
  for (int n = 0; n < 3; ++n) {
    outputs.Offer(beacons.fixture.session, beacons.records[n], beacons.times[n]);
  }
  std::string notices;
  ASSERT_TRUE(test_support::WaitUntil(
      [&] {
        notices += Joined(outputs.TakeNotices());
        return notices.find("refused the connection") != std::string::npos;
      },
      std::chrono::seconds(20)));
  EXPECT_NE(notices.find("MQTT: " + broker.Url() +
                         " refused the connection: Connection Refused: not authorised. (check "
                         "MQTT_USER and MQTT_PASSWORD)"),
            std::string::npos)
      << notices;
  EXPECT_EQ(notices.find("Wr0ng"), std::string::npos);
  EXPECT_EQ(outputs.Counts(Dashboard::kMqtt)->waiting, 3U);
  EXPECT_EQ(outputs.Counts(Dashboard::kMqtt)->sent, 0U);
}

// Every way a connection to the broker can fail says why, in the attempt's reason and in a
// notice of its own: TLS to a plain listener or to a certificate no authority signed, a listener
// that never answers CONNECT, a refused login (which also pauses the output and never shows the
// password).
enum class BrokerKind { kPlain, kSelfSigned, kSilent, kPassword };

struct ConnectFailureCase {
  std::string name;
  BrokerKind broker;
  std::string scheme;
  std::string reason;  // in the attempt's reason
  std::string notice;  // in the transport's notices; "" when it has none of its own
  bool pause = false;
};

void PrintTo(const ConnectFailureCase& c, std::ostream* out) { *out << c.name; }

class MqttConnectFailure : public testing::TestWithParam<ConnectFailureCase> {};

TEST_P(MqttConnectFailure, AttemptAndNoticeCarryTheReason) {
  const ConnectFailureCase& c = GetParam();
  TempFolder broker_data;
  std::unique_ptr<test_support::MosquittoServer> broker;
  int port = 0;
  int silent = -1;
  if (c.broker == BrokerKind::kSilent) {
    // Takes connections (the system completes them from the backlog) and never says a word.
    silent = test_support::ListeningSocket(port);
    ASSERT_GE(silent, 0);
  } else {
    const bool password = c.broker == BrokerKind::kPassword;
    broker = std::make_unique<test_support::MosquittoServer>(
        broker_data.Folder(), password ? "station" : "", password ? "right-one" : "",
        c.broker == BrokerKind::kSelfSigned);
    ASSERT_TRUE(test_support::Listening(broker->Port()));
    port = broker->Port();
  }
  forwarding::MqttTarget target;
  ASSERT_EQ(forwarding::ParseMqttSetup(c.scheme + "127.0.0.1:" + std::to_string(port),
                                       c.broker == BrokerKind::kPassword ? "station" : "",
                                       c.broker == BrokerKind::kPassword ? "Wr0ng-pass" : "",
                                       "tlm/test", "DL1ABC", "testhost", target),
            "");
  std::string said;
  forwarding::OutboxAnswer answer;
  {
    forwarding::MqttTransport transport(target, std::chrono::milliseconds(500));
    const std::vector<std::string> entries{"ORVANIX\n{\"time\": \"2022-07-20T10:11:12.005Z\"}"};
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
          answer = transport.Send(entries);
          said += Joined(transport.TakeNotices()) + answer.reason + "\n";
          return answer.reason.find(c.reason) != std::string::npos;
        },
        std::chrono::seconds(60)))
        << said;
  }
  if (silent >= 0) ::close(silent);
  EXPECT_EQ(answer.kind, c.pause ? forwarding::AnswerKind::kPause : forwarding::AnswerKind::kRetry)
      << answer.reason;
  EXPECT_NE(said.find(c.notice), std::string::npos) << said;
  EXPECT_EQ(said.find("Wr0ng"), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Brokers, MqttConnectFailure,
    testing::Values(
        ConnectFailureCase{"TlsToAPlainListener", BrokerKind::kPlain, "mqtts://", "(TLS: error:",
                           "(does the broker take TLS on this port? mqtt:// is "
                           "without); trying again"},
        ConnectFailureCase{"SelfSignedCertificate", BrokerKind::kSelfSigned, "mqtts://",
                           "certificate verify failed (not signed by an authority in "
                           "/etc/ssl/certs, or issued to another name)",
                           "MQTT: cannot connect to mqtts://127.0.0.1:"},
        ConnectFailureCase{"ListenerThatNeverAnswers", BrokerKind::kSilent, "mqtt://",
                           "after CONNECT: is it an MQTT broker?)", "(no CONNACK "},
        ConnectFailureCase{"WrongPassword", BrokerKind::kPassword, "mqtt://",
                           ": login refused (Connection Refused: not authorised.), check "
                           "MQTT_USER and MQTT_PASSWORD",
                           " refused the connection: Connection Refused: not authorised. (check "
                           "MQTT_USER and MQTT_PASSWORD)",
                           true}),
    [](const testing::TestParamInfo<ConnectFailureCase>& info) { return info.param.name; });

// Each alarm of the live sources is one message on <prefix>/<SATELLITE>/alarm, QoS 1 and not
// retained: a level change with its channel and levels, a stale change with its silence.
TEST(MqttDashboard, EachAlarmIsOneMessageOnTheSatellitesAlarmTopic) {
  TempFolder folder;
  TempFolder broker_data;
  test_support::MosquittoServer broker(broker_data.Folder());
  test_support::Subscriber subscriber(broker.Port(), "tlm/test/#", "alarm-test-subscriber");
  ASSERT_TRUE(
      test_support::WaitUntil([&] { return subscriber.Subscribed(); }, std::chrono::seconds(10)));
  settings::DashboardKeys keys;
  keys.mqtt_url = broker.Url();
  keys.mqtt_topic = "tlm/test";
  SessionFixture fixture;
  core::Alarm level;
  level.rx_time = "2022-07-20 10:00:20.000";
  level.change = {core::Satellite::kPeliko5, 7, 4200, core::Level::kNormal, core::Level::kYellow};
  core::Alarm stale;
  stale.kind = core::AlarmKind::kStale;
  stale.rx_time = "2022-07-20 10:01:35.000 UTC";
  stale.change.satellite = core::Satellite::kOrvanix;
  stale.silent_seconds = 95;
  stale.period = 30;
  {
    forwarding::StationOutputs outputs(keys, "DL1ABC", Options(folder.Folder()));
    ASSERT_TRUE(outputs.SetEnabled(Dashboard::kMqtt, true));
    outputs.OfferAlarm(fixture.session, level);
    outputs.OfferAlarm(fixture.session, stale);
    ASSERT_TRUE(outputs.Drain(Dashboard::kMqtt, kDrainLimit));
    EXPECT_EQ(outputs.Counts(Dashboard::kMqtt)->sent, 2U);
    ASSERT_TRUE(test_support::WaitUntil([&] { return subscriber.Count("/alarm") >= 2; },
                                        std::chrono::seconds(20)));
  }
  std::map<std::string, std::vector<std::string>> alarms;
  for (const test_support::Subscriber::Message& message : subscriber.Messages()) {
    if (!message.topic.ends_with("/alarm")) continue;
    EXPECT_FALSE(message.retained) << message.topic;
    alarms[message.topic].push_back(message.payload);
  }
  EXPECT_EQ(
      alarms["tlm/test/PELIKO-5/alarm"],
      std::vector<std::string>{"{\"time\": \"2022-07-20T10:00:20.000Z\", \"satellite\": "
                               "\"PELIKO-5\", \"channel\": \"Battery Volt\", \"value\": 4200, "
                               "\"from\": \"normal\", \"to\": \"yellow\", \"station\": "
                               "\"DL1ABC\"}"});
  EXPECT_EQ(alarms["tlm/test/ORVANIX/alarm"],
            std::vector<std::string>{"{\"time\": \"2022-07-20T10:01:35.000Z\", \"satellite\": "
                                     "\"ORVANIX\", \"stale\": true, \"silent_s\": 95, "
                                     "\"period_s\": 30, \"station\": \"DL1ABC\"}"});
  EXPECT_EQ(subscriber.Count("/beacon"), 0U);
}

}  // namespace
