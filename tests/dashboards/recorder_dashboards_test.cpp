// The recorder as a station runs it, with all its outputs on: tlm-recorder against our KISS test
// server, publishing to mosquitto and writing into influxd. The database and the broker go away
// in the middle, and the recorder is killed with SIGKILL while everything waits in its
// journals; after a restart every beacon is in the database once and with the subscriber at
// least once, and the duplicates are counted.

#include <gtest/gtest.h>
#include <mosquitto.h>

#include <sys/wait.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>

#include "tests/dashboards/dashboard_servers.hpp"
#include "tests/dashboards/subscriber.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::TempFolder;
using test_support::WaitUntil;

constexpr int kBeacons = 500;

// The points of the database, by "SELECT count(...)".
int PointCount(const test_support::InfluxServer& influx, const std::string& db) {
  const QJsonObject root =
      QJsonDocument::fromJson(
          QByteArray::fromStdString(influx.Query("SELECT count(battery_volt) FROM beacon", db)))
          .object();
  const QJsonArray series = root["results"][0]["series"].toArray();
  if (series.isEmpty()) return 0;
  return series[0]["values"][0][1].toInt();
}

int Occurrences(const std::string& text, const std::string& part) {
  int count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The servers of a station and our KISS test server sending `count` beacons at `rate` a second,
// with a conf.ini for the recorder naming them all.
struct Station {
  TempFolder folder;
  TempFolder influx_data;
  TempFolder broker_data;
  test_support::InfluxServer influx{influx_data.Folder()};
  test_support::MosquittoServer broker{broker_data.Folder()};
  test_support::Subscriber subscriber;
  test_support::ServerProcess kiss;
  std::string config;

  Station(const std::string& subscriber_id, int rate, int count)
      : subscriber(broker.Port(), "station/#", subscriber_id) {
    EXPECT_TRUE(influx.Ping());
    influx.Query("CREATE DATABASE tlm");
    EXPECT_TRUE(WaitUntil([&] { return subscriber.Subscribed(); }, std::chrono::seconds(10)));
    const int kiss_port = test_support::FreePort();
    EXPECT_TRUE(kiss.Start(
        {KISS_TEST_SERVER, "--port", std::to_string(kiss_port), "--rate", std::to_string(rate),
         "--count", std::to_string(count), "--timestamps", "--replay-start", "1658311872005"},
        folder.File("kiss.log")));
    EXPECT_TRUE(
        WaitUntil([&] { return test_support::Listening(kiss_port); }, std::chrono::seconds(10)));
    config = folder.Write("conf.ini",
                          "TCP_SERVER=127.0.0.1\nTCP_PORT=" + std::to_string(kiss_port) +
                              "\nCALLSIGN=DL1ABC\nMQTT_URL=" + broker.Url() +
                              "\nMQTT_TOPIC=station\nINFLUX_URL=" + influx.WriteUrl("tlm") + "\n");
  }
};

TEST(RecorderDashboards, NothingIsLostThroughAnOutageAndAKillOfTheRecorder) {
  Station station("recorder-test-subscriber", 100, kBeacons);
  ASSERT_FALSE(testing::Test::HasFailure());
  TempFolder& folder = station.folder;
  test_support::InfluxServer& influx = station.influx;
  test_support::MosquittoServer& broker = station.broker;
  test_support::Subscriber& subscriber = station.subscriber;
  test_support::ServerProcess& kiss = station.kiss;
  const std::string& config = station.config;
  const std::string captures = folder.Folder() + "/captures";
  const std::string log = folder.File("recorder.log");
  const std::vector<std::string> recorder{TLM_RECORDER, "--config", config, "--capture-dir",
                                          captures};
  {
    test_support::ServerProcess first;
    ASSERT_TRUE(first.Start(recorder, log));
    // Some beacons through, then both servers away while the rest comes in.
    ASSERT_TRUE(
        WaitUntil([&] { return PointCount(influx, "tlm") >= 50; }, std::chrono::seconds(30)));
    influx.Stop();
    broker.Stop();
    ASSERT_TRUE(WaitUntil(
        [&] { return Occurrences(TempFolder::Read(log), "bytes have been added") >= kBeacons; },
        std::chrono::seconds(30)));
    first.Kill();
  }
  kiss.Stop();
  ASSERT_TRUE(influx.Start());
  ASSERT_TRUE(broker.Start());
  // The subscriber back before the recorder publishes again, as a dashboard would be.
  ASSERT_TRUE(WaitUntil([&] { return subscriber.Subscriptions() >= 2; }, std::chrono::seconds(20)));
  test_support::ServerProcess second;
  ASSERT_TRUE(second.Start(recorder, log));
  EXPECT_TRUE(
      WaitUntil([&] { return PointCount(influx, "tlm") == kBeacons; }, std::chrono::seconds(60)))
      << PointCount(influx, "tlm");
  EXPECT_TRUE(WaitUntil(
      [&] {
        std::set<std::string> distinct;
        for (const auto& message : subscriber.Messages()) {
          if (message.topic.ends_with("/beacon")) distinct.insert(message.payload);
        }
        return distinct.size() == kBeacons;
      },
      std::chrono::seconds(60)))
      << TempFolder::Read(log).substr(
             TempFolder::Read(log).size() > 3000 ? TempFolder::Read(log).size() - 3000 : 0);
  second.Stop();
  const std::string output = TempFolder::Read(log);
  std::string dashboard_lines;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("MQTT") || line.starts_with("InfluxDB")) dashboard_lines += line + "\n";
  }
  std::cout << dashboard_lines;
  EXPECT_NE(output.find("MQTT: "), std::string::npos);
  // The second run started with what the killed one left in the journals.
  for (const std::string name : {"MQTT", "InfluxDB"}) {
    const auto start = output.rfind(name + ": writing to ");
    ASSERT_NE(start, std::string::npos) << name;
    const std::string line = output.substr(start, output.find('\n', start) - start);
    const auto comma = line.rfind(", ");
    EXPECT_GT(std::stoi(line.substr(comma + 2)), 0) << line;
  }
  const std::size_t beacon_messages = subscriber.Count("/beacon");
  std::cout << "beacons " << kBeacons << ", MQTT messages " << beacon_messages << ", duplicates "
            << beacon_messages - kBeacons << ", points " << PointCount(influx, "tlm") << '\n';
  EXPECT_EQ(PointCount(influx, "tlm"), kBeacons);
}

// The last lines of `name` ("MQTT: ") in the log.
std::string LastLine(const std::string& log, const std::string& name) {
  const auto start = log.rfind("\n" + name);
  if (start == std::string::npos) return {};
  return log.substr(start + 1, log.find('\n', start + 1) - start - 1);
}

class RecorderCleanStop : public testing::TestWithParam<int> {};

// SIGTERM or SIGINT while beacons flow and every destination is up: the grace delivers what
// waited, so the last queue lines say that nothing waits, and the database and the subscriber
// hold every beacon the recorder handled.
TEST_P(RecorderCleanStop, DeliversWhatWaitsBeforeItEnds) {
  Station station("clean-stop-subscriber", 50, 100000);
  ASSERT_FALSE(testing::Test::HasFailure());
  TempFolder& folder = station.folder;
  test_support::InfluxServer& influx = station.influx;
  test_support::Subscriber& subscriber = station.subscriber;
  const std::string& config = station.config;
  const std::string log = folder.File("recorder.log");
  test_support::ServerProcess recorder;
  ASSERT_TRUE(recorder.Start(
      {TLM_RECORDER, "--config", config, "--capture-dir", folder.Folder() + "/captures"}, log));
  ASSERT_TRUE(WaitUntil([&] { return PointCount(influx, "tlm") >= 20; }, std::chrono::seconds(30)));
  recorder.Signal(GetParam());
  const int status = recorder.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const std::string output = TempFolder::Read(log);
  const int handled = Occurrences(output, "bytes have been added");
  EXPECT_NE(LastLine(output, "MQTT: ").find(" sent, 0 waiting"), std::string::npos) << output;
  EXPECT_NE(LastLine(output, "InfluxDB: ").find(" sent, 0 waiting"), std::string::npos) << output;
  EXPECT_EQ(PointCount(influx, "tlm"), handled);
  EXPECT_TRUE(WaitUntil([&] { return static_cast<int>(subscriber.Count("/beacon")) >= handled; },
                        std::chrono::seconds(20)))
      << subscriber.Count("/beacon") << " of " << handled;
}

INSTANTIATE_TEST_SUITE_P(Signals, RecorderCleanStop, testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

}  // namespace
