#include <gtest/gtest.h>

#include <sstream>

#include "core/persisted_levels.hpp"
#include "exports/jsonl_export.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/web/web_answers.hpp"
#include "web/web_content.hpp"

namespace {

using web_test::Beacon;
using web_test::Body;
using web_test::Decode;
using web_test::kDayStart;

constexpr int kTemperature = 0;  // OBDH Temperature

// Yellow above 20, red above 40.
core::LimitTable TemperatureLimits() {
  core::LimitTable limits{};
  limits[kTemperature] = core::ChannelLimits{std::nullopt, std::nullopt, 20, 40, 1};
  return limits;
}

// The newest line of each satellite in the JSON Lines file the export writes of `session`.
std::map<std::string, nlohmann::json> NewestExportedLines(core::Session& session) {
  test_support::TempFolder folder;
  session.current_path = folder.File("pass.kss");
  EXPECT_EQ(exports::WriteJsonlFile(session), exports::ExportResult::kWritten);
  std::istringstream lines(test_support::ReadBytes(folder.File("pass.jsonl")));
  std::map<std::string, nlohmann::json> newest;
  for (std::string line; std::getline(lines, line);) {
    nlohmann::json object = nlohmann::json::parse(line);
    newest[object.at("satellite").get<std::string>()] = object;
  }
  return newest;
}

// The answer's objects without their levels, which the export does not write.
std::map<std::string, nlohmann::json> WithoutLevels(nlohmann::json latest) {
  std::map<std::string, nlohmann::json> objects;
  for (auto& [satellite, object] : latest.items()) {
    object.erase("levels");
    objects[satellite] = object;
  }
  return objects;
}

// Three beacons: PELIKO-5 at 50 C, ORVANIX at 10 C, PELIKO-5 at 30 C, with limits.
void DecodeThree(core::Session& session, web::WebContent* content) {
  session.alarms.SetLimits(TemperatureLimits());
  const std::vector<std::pair<const char*, double>> beacons = {
      {"TK9WMA", 50}, {"TK9WMB", 10}, {"TK9WMA", 30}};
  for (std::size_t i = 0; i < beacons.size(); ++i) {
    Decode(session, Beacon(beacons[i].first, {{kTemperature, beacons[i].second}, {4, 7}}),
           kDayStart + 10000 * static_cast<std::int64_t>(i) + 5);
    session.alarms.CatchUp(session);
    if (content != nullptr) content->NoteRecords();
  }
}

TEST(Latest, EachSatelliteIsItsNewestExportedLineWithTheHeldLevels) {
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  DecodeThree(f.session, nullptr);

  const nlohmann::json latest = Body(content.Answer(web_test::Get("/api/latest"), kDayStart));
  EXPECT_EQ(WithoutLevels(latest), NewestExportedLines(f.session));

  // The levels are those the window colours the values with: the held level after the record.
  const nlohmann::json& levels = latest.at("PELIKO-5").at("levels");
  ASSERT_EQ(levels.size(), static_cast<std::size_t>(core::kChannelCount));
  const std::array<core::Level, core::kChannelCount> held = core::PersistedLevels(f.session, 3);
  for (int c = 0; c < core::kChannelCount; ++c) {
    const auto& caption = core::kChannelTable[static_cast<std::size_t>(c)].caption;
    EXPECT_EQ(levels.at(caption), core::LevelText(held[static_cast<std::size_t>(c)])) << caption;
  }
  EXPECT_EQ(levels.at("OBDH Temperature"), "yellow");
  EXPECT_EQ(latest.at("ORVANIX").at("levels").at("OBDH Temperature"), "normal");
}

// The recorder's store keeps the newest record alone: the other satellite's stays known.
TEST(Latest, RecorderKeepsBothSatellitesThoughItsStoreHoldsOneRecord) {
  test_support::SessionFixture window;
  DecodeThree(window.session, nullptr);

  test_support::SessionFixture recorder;
  recorder.session.records.KeepNewestOnly();
  web::WebContent content(recorder.session, web_test::Facts("", true), "");
  DecodeThree(recorder.session, &content);
  ASSERT_EQ(recorder.session.RecordCount(), 1);

  const nlohmann::json latest = Body(content.Answer(web_test::Get("/api/latest"), kDayStart));
  EXPECT_EQ(WithoutLevels(latest), NewestExportedLines(window.session));
  EXPECT_EQ(latest.at("PELIKO-5").at("levels").at("OBDH Temperature"), "yellow");
}

TEST(Latest, ASatelliteNotHeardHasNoKeyAndAnOpenCommandStartsAfresh) {
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  EXPECT_EQ(Body(content.Answer(web_test::Get("/api/latest"), kDayStart)),
            nlohmann::json::object());

  DecodeThree(f.session, &content);
  core::ResetRecords(f.session);
  Decode(f.session, Beacon("TK9WMB", {{kTemperature, 12}}), kDayStart + 60000);
  const nlohmann::json latest = Body(content.Answer(web_test::Get("/api/latest"), kDayStart));
  ASSERT_EQ(latest.size(), 1u);
  EXPECT_EQ(latest.at("ORVANIX").at("values").at("OBDH Temperature"), 12);
}

}  // namespace
