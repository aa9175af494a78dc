#include <gtest/gtest.h>

#include "core/stale_badge.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/web/web_answers.hpp"
#include "web/web_content.hpp"

namespace {

using web_test::Body;

// 2022-07-20 10:00:00 UTC.
constexpr std::int64_t kTen = 1658311200000;

// Two sources, one connected and one failing, an attached MQTT output that fails, SiDS off with
// beacons waiting, InfluxDB off with nothing to do, and PELIKO-5
// heard with a channel out of limits and gone stale.
void MakeStation(test_support::SessionFixture& f) {
  core::StationStatus& status = f.session.status;
  status.sources.push_back(
      {"127.0.0.1:8001", core::SourceState::kConnected, "2022-07-20 09:00:00 UTC", 155, 2, ""});
  status.sources.push_back(
      {"127.0.0.1:8101", core::SourceState::kConnecting, "", 0, 0, "connection refused"});
  status.beacons = 157;
  core::OutputStatus mqtt;
  mqtt.enabled = true;
  mqtt.sent = 497;
  mqtt.waiting = 3;
  mqtt.maybe_twice = 1;
  mqtt.failing = true;
  mqtt.last_failure = "broker gone";
  core::OutputOf(status, core::Output::kMqtt) = mqtt;
  // SiDS turned off with beacons still waiting; InfluxDB noted but never on.
  core::OutputStatus sids;
  sids.waiting = 5;
  core::OutputOf(status, core::Output::kSids) = sids;
  core::OutputOf(status, core::Output::kInflux) = core::OutputStatus{};

  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  tools::BeaconFields fields = web_test::Beacon("TK9WMA", {{4, 5}, {32, 10}});
  web_test::Decode(f.session, fields, kTen);
  f.session.alarms.CatchUp(f.session);
  f.session.alarms.BeaconHeard(f.session, kTen);
  f.session.alarms.CheckStale(kTen + 150000, true);
  core::NoteLimits(status, f.session.alarms);
}

TEST(Status, SourcesOutputsSatellitesAndTheStatusModelsTexts) {
  test_support::SessionFixture f;
  MakeStation(f);
  test_support::TempFolder folder;
  web::WebContent content(f.session, web_test::Facts(folder.Folder(), false, kTen - 3600000), "");
  const std::int64_t now = kTen + 180000;
  const nlohmann::json status = Body(content.Answer(web_test::Get("/api/status"), now));

  EXPECT_EQ(status.at("version"), "0.2");
  EXPECT_EQ(status.at("started"), "2022-07-20T09:00:00.000Z");
  EXPECT_EQ(status.at("now"), "2022-07-20T10:03:00.000Z");
  EXPECT_EQ(status.at("uptime_s"), 3780);
  EXPECT_EQ(status.at("beacons"), 157);

  const nlohmann::json& sources = status.at("sources");
  ASSERT_EQ(sources.size(), 2u);
  EXPECT_EQ(sources[0], nlohmann::json::parse(R"({"name": "127.0.0.1:8001",
      "state": "connected", "down": false, "since": "2022-07-20T09:00:00.000Z", "beacons": 155,
      "duplicates": 2, "last_failure": null})"));
  EXPECT_EQ(sources[1].at("state"), "connecting");
  EXPECT_EQ(sources[1].at("down"), core::SourceDown(f.session.status.sources[1]));
  EXPECT_EQ(sources[1].at("down"), true);
  EXPECT_EQ(sources[1].at("since"), nullptr);
  EXPECT_EQ(sources[1].at("last_failure"), "connection refused");

  // Outputs that are on or have something to tell (SiDS off with beacons waiting), not InfluxDB,
  // which is off and never had anything to do.
  EXPECT_EQ(status.at("outputs"), nlohmann::json::parse(R"([{"name": "SiDS", "enabled": false,
      "sent": 0, "waiting": 5, "dropped": 0, "maybe_twice": 0, "failing": false,
      "last_failure": null}, {"name": "MQTT", "enabled": true, "sent": 497, "waiting": 3,
      "dropped": 0, "maybe_twice": 1, "failing": true, "last_failure": "broker gone"}])"));

  EXPECT_EQ(status.at("capture").at("folder"), folder.Folder());
  EXPECT_TRUE(status.at("capture").at("free_bytes").is_number_unsigned());

  const nlohmann::json& satellites = status.at("satellites");
  ASSERT_EQ(satellites.size(), 2u);
  EXPECT_EQ(satellites[0], nlohmann::json::parse(R"({"name": "PELIKO-5", "heard": true,
      "last_beacon": "2022-07-20T10:00:00.000Z", "stale": true,
      "stale_text": "STALE, last heard 3 min ago", "out_of_limits": 1})"));
  EXPECT_EQ(satellites[0].at("stale_text"), core::StaleBadgeText(180));
  EXPECT_EQ(satellites[1], nlohmann::json::parse(R"({"name": "ORVANIX", "heard": false,
      "last_beacon": null, "stale": false, "stale_text": "", "out_of_limits": 0})"));

  const nlohmann::json& texts = status.at("texts");
  const core::StatusSection sources_section = core::SourcesSection(f.session.status);
  EXPECT_EQ(texts.at("sources").at("text"), sources_section.text);
  EXPECT_EQ(texts.at("sources").at("problem"), true);
  EXPECT_EQ(texts.at("outputs").at("text"), core::OutputsSection(f.session.status).text);
  EXPECT_EQ(texts.at("outputs").at("problem"), true);
  EXPECT_EQ(texts.at("limits").at("text"), core::LimitsSection(f.session.status).text);
}

// A program that captures nothing, or a folder whose space cannot be read: null, not a guess.
TEST(Status, CaptureFolderAndFreeSpaceAreNullWhenNotThere) {
  test_support::SessionFixture f;
  for (const char* folder : {"", "/nonexistent/tlm-captures"}) {
    web::WebContent content(f.session, web_test::Facts(folder), "");
    const nlohmann::json capture =
        Body(content.Answer(web_test::Get("/api/status"), kTen)).at("capture");
    EXPECT_EQ(capture.at("free_bytes"), nullptr) << folder;
    if (*folder == '\0') {
      EXPECT_EQ(capture.at("folder"), nullptr);
    }
  }
}

}  // namespace
