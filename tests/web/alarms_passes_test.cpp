#include <gtest/gtest.h>

#include "core/pass_list.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/web/web_answers.hpp"
#include "web/web_content.hpp"

namespace {

using test_support::PassBeacon;
using web_test::Body;

constexpr int kResets = 4;  // Number Resets, yellow above 2, red above 4

// 2022-07-20 10:00:00 UTC.
constexpr std::int64_t kTen = 1658311200000;

// Level changes of PELIKO-5 at 10:00:10 (yellow), :20 (red), :30 (normal), then a stale and a
// fresh change.
void MakeAlarms(test_support::SessionFixture& f) {
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                                       {"TK9WMA", "2022-07-20 10:00:10.000", 3},
                                       {"TK9WMA", "2022-07-20 10:00:20.000", 5},
                                       {"TK9WMA", "2022-07-20 10:00:30.000", 1}});
  f.session.alarms.CatchUp(f.session);
  // The newest record reports no Beacon Period: one is set so the stale rule has one to go by.
  tools::BeaconFields fields;
  tools::SetChannel(fields, 32, 10);  // Beacon Period
  web_test::Decode(f.session, fields, kTen + 40000);
  f.session.alarms.CatchUp(f.session);
  f.session.alarms.BeaconHeard(f.session, kTen + 40000);
  ASSERT_EQ(f.session.alarms.CheckStale(kTen + 80000, true), 1u);
  web_test::Decode(f.session, fields, kTen + 90000);
  ASSERT_EQ(f.session.alarms.BeaconHeard(f.session, kTen + 90000), 1u);
}

TEST(Alarms, NewestFirstUpToTheLimit) {
  test_support::SessionFixture f;
  MakeAlarms(f);
  const std::vector<core::Alarm>& alarms = f.session.alarms.Alarms();
  ASSERT_EQ(alarms.size(), 5u);
  web::WebContent content(f.session, web_test::Facts(), "");

  for (const std::size_t limit : {0u, 2u, 5u, 100u}) {
    const nlohmann::json body = Body(
        content.Answer(web_test::Get("/api/alarms", {{"limit", std::to_string(limit)}}), kTen));
    EXPECT_EQ(body.at("total"), alarms.size());
    const nlohmann::json& listed = body.at("alarms");
    ASSERT_EQ(listed.size(), std::min(limit, alarms.size()));
    for (std::size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].at("text"),
                core::AlarmLine(alarms[alarms.size() - 1 - i], f.session.date_format));
    }
  }

  const nlohmann::json listed = Body(content.Answer(web_test::Get("/api/alarms"), kTen))["alarms"];
  ASSERT_EQ(listed.size(), 5u);  // the default limit is more than there are
  EXPECT_EQ(listed[0].at("kind"), "fresh");
  EXPECT_EQ(listed[0].at("channel"), nullptr);
  EXPECT_EQ(listed[0].at("value"), nullptr);
  EXPECT_EQ(listed[1].at("kind"), "stale");
  EXPECT_EQ(listed[1].at("level"), "stale");
  EXPECT_EQ(listed[1].at("time"), "2022-07-20T10:01:20.000Z");
  EXPECT_EQ(listed[3], nlohmann::json::parse(R"({"time": "2022-07-20T10:00:20.000Z",
      "satellite": "PELIKO-5", "kind": "level", "channel": "Number Resets", "value": 5,
      "level": "red",
      "text": "ALARM 2022-07-20 10:00:20.000 UTC PELIKO-5 Number Resets 5: yellow -> red"})"));
}

// Two PELIKO-5 passes and an ORVANIX pass between them.
const std::vector<PassBeacon> kPasses = {
    {"TK9WMA", "2022-07-20 10:00:00.000", 1}, {"TK9WMA", "2022-07-20 10:00:10.000", 3},
    {"TK9WMB", "2022-07-20 10:30:00.000", 1}, {"TK9WMA", "2022-07-20 10:00:30.000", 1},
    {"TK9WMB", "2022-07-20 10:30:20.000", 1}, {"TK9WMA", "2022-07-20 11:40:00.000", 2},
    {"TK9WMA", "2022-07-20 11:40:10.000", 2}};

TEST(Passes, ThePassesTableOldestFirstTheLastOfEachSatelliteOpen) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  test_support::DecodePass(f.session, kPasses);
  web::WebContent content(f.session, web_test::Facts(), "");
  const nlohmann::json passes = Body(content.Answer(web_test::Get("/api/passes"), kTen))["passes"];

  core::PassList list;
  list.CatchUp(f.session);
  ASSERT_EQ(passes.size(), static_cast<std::size_t>(list.Count()));
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_EQ(passes[0], nlohmann::json::parse(R"({"satellite": "PELIKO-5",
      "start": "2022-07-20T10:00:00.000Z", "end": "2022-07-20T10:00:30.000Z", "beacons": 3,
      "expected": 3, "complete_pct": 100.0, "resets": 2, "alarms": 2, "sources": [],
      "open": false})"));
  EXPECT_EQ(passes[1].at("satellite"), "ORVANIX");
  EXPECT_EQ(passes[1].at("open"), true);
  EXPECT_EQ(passes[2].at("start"), "2022-07-20T11:40:00.000Z");
  EXPECT_EQ(passes[2].at("open"), true);
}

// The recorder holds one record at a time: fed record by record, its passes are the window's.
TEST(Passes, TheRecorderFedRecordByRecordListsTheWindowsPasses) {
  test_support::SessionFixture window;
  window.session.alarms.SetLimits(test_support::NumberResetsLimits());
  test_support::DecodePass(window.session, kPasses);
  web::WebContent window_content(window.session, web_test::Facts(), "");

  test_support::SessionFixture recorder;
  recorder.session.alarms.SetLimits(test_support::NumberResetsLimits());
  recorder.session.records.KeepNewestOnly();
  web::WebContent recorder_content(recorder.session, web_test::Facts("", true), "");
  for (const PassBeacon& beacon : kPasses) {
    test_support::DecodePass(recorder.session, {beacon});
    recorder_content.NoteRecords();
  }
  ASSERT_EQ(recorder.session.RecordCount(), 1);
  const nlohmann::json expected = Body(window_content.Answer(web_test::Get("/api/passes"), kTen));
  EXPECT_EQ(Body(recorder_content.Answer(web_test::Get("/api/passes"), kTen)), expected);
  EXPECT_EQ(expected.at("passes").size(), 3u);
}

}  // namespace
