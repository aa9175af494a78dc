#include "core/station_status.hpp"

#include <gtest/gtest.h>

#include "core/status_line.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

using core::SourceState;
using core::SourceStatus;
using core::StationStatus;

SourceStatus Connected(std::string name, std::uint64_t beacons, std::uint64_t duplicates = 0) {
  return {
      std::move(name), SourceState::kConnected, "2026-12-14 17:19:30 UTC", beacons, duplicates, {}};
}

SourceStatus Down(std::string name, std::string failure, SourceState state = SourceState::kFailed) {
  return {std::move(name), state, {}, 0, 0, std::move(failure)};
}

StationStatus Sources(std::vector<SourceStatus> sources, std::uint64_t beacons) {
  StationStatus status;
  status.sources = std::move(sources);
  status.beacons = beacons;
  return status;
}

struct SourcesCase {
  const char* name;
  StationStatus status;
  std::string text;
  bool problem;
  core::Rgb lamp;  // for several sources
};

void PrintTo(const SourcesCase& c, std::ostream* out) { *out << c.name; }

class SourcesSection : public testing::TestWithParam<SourcesCase> {};

TEST_P(SourcesSection, CountsTheConnectedAndNamesEachSourceDownWithItsReason) {
  const SourcesCase& c = GetParam();
  const core::StatusSection section = core::SourcesSection(c.status);
  EXPECT_EQ(section.text, c.text);
  EXPECT_EQ(section.problem, c.problem);
  if (c.status.sources.size() > 1) {
    EXPECT_EQ(core::ConnectionLamp(c.status), c.lamp);
  }
}

const std::string kRefused = "cannot connect to 127.0.0.1:8101: connection refused";

const SourcesCase kSourcesCases[] = {
    {"NoSourceSaysNothing", {}, "", false, {}},
    {"OneSourceConnected",
     Sources({Connected("127.0.0.1:8001", 157)}, 157),
     "127.0.0.1:8001 connected, 157 beacons",
     false,
     {}},
    {"OneSourceDownSaysWhy", Sources({Down("127.0.0.1:8101", kRefused)}, 0), kRefused, true, {}},
    {"ThreeConnected",
     Sources({Connected("127.0.0.1:8001", 100), Connected("127.0.0.1:8002", 57),
              Connected("/dev/ttyUSB0", 0, 12)},
             157),
     "3 of 3 connected, 157 beacons", false, core::kLampGreen},
    {"ThreeOneDownIsAProblemOnAYellowLamp",
     Sources({Connected("127.0.0.1:8001", 100), Down("127.0.0.1:8101", kRefused),
              Connected("127.0.0.1:8002", 57)},
             157),
     "2 of 3 connected, 157 beacons; " + kRefused, true, core::kLampYellow},
    // A failure that does not name its source gets the name; the attempt after a failure is
    // still down.
    {"ReasonWithoutTheNameGetsIt",
     Sources(
         {Connected("127.0.0.1:8001", 1), Down("/dev/ttyUSB0", "Error", SourceState::kConnecting)},
         1),
     "1 of 2 connected, 1 beacon; /dev/ttyUSB0 down: Error", true, core::kLampYellow},
    {"NoneConnectedOneDownIsRed",
     Sources({Down("127.0.0.1:8101", kRefused), Down("127.0.0.1:8102", "", SourceState::kClosed)},
             0),
     "0 of 2 connected, no beacons yet; " + kRefused, true, core::kLampRed},
    {"FirstAttemptIsNotAProblem",
     Sources({Down("127.0.0.1:8101", "", SourceState::kConnecting),
              Down("127.0.0.1:8102", "", SourceState::kConnecting)},
             0),
     "0 of 2 connected, no beacons yet", false, core::kLampYellow},
    // The operator's disconnection: what failed before is no problem now.
    {"AllClosed",
     Sources({Down("127.0.0.1:8101", kRefused, SourceState::kClosed),
              Down("127.0.0.1:8102", "", SourceState::kClosed)},
             9),
     "Closed", false, core::kLightGrey},
};

INSTANTIATE_TEST_SUITE_P(Cases, SourcesSection, testing::ValuesIn(kSourcesCases),
                         [](const testing::TestParamInfo<SourcesCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(SourcesSection, TooltipHasALinePerSourceWithItsDetails) {
  SourceStatus recovered = Connected("127.0.0.1:8001", 37, 2);
  recovered.last_failure = "127.0.0.1:8001: Peer is closing the connection";
  const StationStatus status = Sources({recovered, Down("127.0.0.1:8101", kRefused)}, 37);
  EXPECT_EQ(core::SourcesSection(status).tooltip,
            "127.0.0.1:8001: connected since 2026-12-14 17:19:30 UTC, 37 beacons, 2 duplicates; "
            "last failure: 127.0.0.1:8001: Peer is closing the connection\n"
            "127.0.0.1:8101: down, 0 duplicates; last failure: " +
                kRefused);
}

struct OutputsCase {
  const char* name;
  std::array<std::optional<core::OutputStatus>, 3> outputs;  // SiDS, MQTT, InfluxDB
  std::string text;
  bool problem;
};

void PrintTo(const OutputsCase& c, std::ostream* out) { *out << c.name; }

class OutputsSection : public testing::TestWithParam<OutputsCase> {};

TEST_P(OutputsSection, EachOutputOnWithItsCountsOrItsFailure) {
  StationStatus status;
  status.outputs = GetParam().outputs;
  const core::StatusSection section = core::OutputsSection(status);
  EXPECT_EQ(section.text, GetParam().text);
  EXPECT_EQ(section.problem, GetParam().problem);
}

core::OutputStatus On(std::uint64_t sent, std::uint64_t waiting) {
  core::OutputStatus output;
  output.enabled = true;
  output.sent = sent;
  output.waiting = waiting;
  return output;
}

core::OutputStatus Failing(std::uint64_t waiting, std::string reason, bool enabled = true) {
  core::OutputStatus output = On(0, waiting);
  output.enabled = enabled;
  output.failing = true;
  output.last_failure = std::move(reason);
  return output;
}

core::OutputStatus Counted(std::uint64_t sent, std::uint64_t waiting, std::uint64_t dropped,
                           std::uint64_t maybe_twice, std::string last_failure = {}) {
  core::OutputStatus output = On(sent, waiting);
  output.dropped = dropped;
  output.maybe_twice = maybe_twice;
  output.last_failure = std::move(last_failure);
  return output;
}

const OutputsCase kOutputsCases[] = {
    {"NoneAttached", {}, "", false},
    {"AttachedButOff",
     {core::OutputStatus{}, std::nullopt, core::OutputStatus{}},
     "outputs off",
     false},
    {"AllThreeOneFailing",
     {On(412, 0), On(497, 0), Failing(3, "404 database not found")},
     "SiDS 412 sent, 0 waiting | MQTT 497 sent, 0 waiting | InfluxDB 3 waiting: 404 database not "
     "found",
     true},
    // A failure that is over stays in the tooltip, not on the line.
    {"RecoveredIsNoProblem",
     {std::nullopt, Counted(9, 0, 0, 0, "Connection refused"), std::nullopt},
     "MQTT 9 sent, 0 waiting",
     false},
    {"DroppedAndMaybeTwiceAreTold",
     {Counted(5, 1, 2, 3), core::OutputStatus{}, std::nullopt},
     "SiDS 5 sent, 1 waiting, 2 dropped, 3 maybe twice",
     false},
    // An output that is off says nothing on the line, however it failed before.
    {"FailingButOff",
     {std::nullopt, Failing(7, "Connection refused", false), On(1, 0)},
     "InfluxDB 1 sent, 0 waiting",
     false},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputsSection, testing::ValuesIn(kOutputsCases),
                         [](const testing::TestParamInfo<OutputsCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(OutputsSection, TooltipHasALinePerOutputOnOrOff) {
  StationStatus status;
  core::OutputOf(status, core::Output::kSids) = core::OutputStatus{};
  core::OutputOf(status, core::Output::kInflux) = Failing(3, "404 database not found");
  EXPECT_EQ(core::OutputsSection(status).tooltip,
            "SiDS: off\n"
            "InfluxDB: 0 sent, 3 waiting; failing; last failure: 404 database not found");
}

// The count goes by the persisted level, as the tooltip says.
TEST(LimitsSection, CountsTheChannelsOutOfLimitsOfEachSatelliteHeard) {
  test_support::SessionFixture f;
  core::StationStatus& status = f.session.status;
  const auto noted = [&] {
    f.session.alarms.CatchUp(f.session);
    core::NoteLimits(status, f.session.alarms);
    return core::LimitsSection(status);
  };
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00", 5}});
  EXPECT_EQ(noted().text, "");  // no limits: nothing to say
  EXPECT_EQ(noted().tooltip, "");

  core::ResetRecords(f.session);
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  EXPECT_EQ(noted().text, "");  // none heard yet
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00", 5}});
  const core::StatusSection one = noted();
  EXPECT_EQ(one.text, "PELIKO-5: 1 out of limits");
  EXPECT_TRUE(one.problem);
  EXPECT_NE(one.tooltip.find("persistence"), std::string::npos);
  test_support::DecodePass(
      f.session, {{"TK9WMB", "2022-07-20 10:00:05", 1}, {"TK9WMA", "2022-07-20 10:00:10", 1}});
  const core::StatusSection both = noted();
  EXPECT_EQ(both.text, "PELIKO-5: 0 out of limits | ORVANIX: 0 out of limits");
  EXPECT_FALSE(both.problem);

  core::ResetRecords(f.session);  // an open command starts afresh
  EXPECT_EQ(noted().text, "");
}

TEST(LimitsSection, APersistenceAboveOneCountsOnlyOnceTheLevelHeld) {
  test_support::SessionFixture f;
  core::LimitTable limits = test_support::NumberResetsLimits();
  for (auto& channel : limits) {
    if (channel) channel->persistence = 2;
  }
  f.session.alarms.SetLimits(limits);
  const auto count = [&] {
    f.session.alarms.CatchUp(f.session);
    core::NoteLimits(f.session.status, f.session.alarms);
    return core::LimitsSection(f.session.status).text;
  };
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:00", 5}});
  EXPECT_EQ(count(), "PELIKO-5: 0 out of limits");
  test_support::DecodePass(f.session, {{"TK9WMA", "2022-07-20 10:00:10", 5}});
  EXPECT_EQ(count(), "PELIKO-5: 1 out of limits");
}

// The message area: one sequence of messages, what the line shows after each step.
struct MessageStep {
  enum Kind { kMessage, kFailure, kDismiss } kind;
  const char* text;
  const char* shown;
  bool failure;
};

struct MessageCase {
  const char* name;
  std::vector<MessageStep> steps;
};

void PrintTo(const MessageCase& c, std::ostream* out) { *out << c.name; }

class MessageArea : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageArea, AFailureStandsUntilANewerOneOrADismissal) {
  core::DisplayModel display;
  int n = 0;
  for (const MessageStep& step : GetParam().steps) {
    switch (step.kind) {
      case MessageStep::kMessage:
        display.status_line = step.text;
        break;
      case MessageStep::kFailure:
        core::ShowFailure(display, step.text);
        break;
      case MessageStep::kDismiss:
        core::DismissFailure(display);
        break;
    }
    EXPECT_EQ(core::MessageShown(display), step.shown) << "step " << n;
    EXPECT_EQ(core::ShowsFailure(display), step.failure) << "step " << n;
    ++n;
  }
}

using S = MessageStep;
const MessageCase kMessageCases[] = {
    {"OrdinaryMessagesReplaceEachOther",
     {{S::kMessage, "1 beacon", "1 beacon", false},
      {S::kMessage, "2 beacons", "2 beacons", false}}},
    {"PerFrameMessagesNeverReplaceAFailure",
     {{S::kMessage, "1 beacon", "1 beacon", false},
      {S::kFailure, "cannot connect", "cannot connect", true},
      {S::kMessage, "2 beacons", "cannot connect", true},
      {S::kMessage, "3 beacons", "cannot connect", true}}},
    {"DismissalShowsTheNewestOrdinaryMessage",
     {{S::kFailure, "disk full", "disk full", true},
      {S::kMessage, "2 beacons", "disk full", true},
      {S::kMessage, "3 beacons", "disk full", true},
      {S::kDismiss, "", "3 beacons", false}}},
    {"DismissalShowsTheMessageBeforeTheFailureWhenNoneCameAfter",
     {{S::kMessage, "1 beacon", "1 beacon", false},
      {S::kFailure, "disk full", "disk full", true},
      {S::kFailure, "STALE PELIKO-5", "STALE PELIKO-5", true},
      {S::kDismiss, "", "1 beacon", false}}},
    {"ANewerFailureReplacesTheStandingOne",
     {{S::kFailure, "disk full", "disk full", true},
      {S::kMessage, "2 beacons", "disk full", true},
      {S::kFailure, "STALE PELIKO-5", "STALE PELIKO-5", true},
      {S::kDismiss, "", "2 beacons", false},
      {S::kMessage, "4 beacons", "4 beacons", false}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MessageArea, testing::ValuesIn(kMessageCases),
                         [](const testing::TestParamInfo<MessageCase>& info) {
                           return std::string(info.param.name);
                         });

struct AlarmCase {
  const char* name;
  core::AlarmKind kind;
  core::Level to;
  bool stands;
};

void PrintTo(const AlarmCase& c, std::ostream* out) { *out << c.name; }

class AlarmMessage : public testing::TestWithParam<AlarmCase> {};

TEST_P(AlarmMessage, AChangeForTheWorseStandsAReturnIsAnOrdinaryMessage) {
  test_support::SessionFixture f;
  core::DisplayModel& display = f.session.display;
  display.status_line = "1 beacon";
  core::Alarm alarm;
  alarm.kind = GetParam().kind;
  alarm.rx_time = "2022-07-20 10:00:00.000";
  alarm.change.satellite = core::Satellite::kPeliko5;
  alarm.change.from =
      GetParam().to == core::Level::kNormal ? core::Level::kRed : core::Level::kNormal;
  alarm.change.to = GetParam().to;
  core::ShowAlarm(display, alarm, f.session.date_format);
  EXPECT_EQ(core::MessageShown(display), core::AlarmLine(alarm, f.session.date_format));
  EXPECT_EQ(core::ShowsFailure(display), GetParam().stands);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlarmMessage,
    testing::Values(AlarmCase{"ToYellow", core::AlarmKind::kLevel, core::Level::kYellow, true},
                    AlarmCase{"ToRed", core::AlarmKind::kLevel, core::Level::kRed, true},
                    AlarmCase{"BackToNormal", core::AlarmKind::kLevel, core::Level::kNormal, false},
                    AlarmCase{"Stale", core::AlarmKind::kStale, core::Level::kNormal, true},
                    AlarmCase{"Fresh", core::AlarmKind::kFresh, core::Level::kNormal, false}),
    [](const testing::TestParamInfo<AlarmCase>& info) { return std::string(info.param.name); });

}  // namespace
