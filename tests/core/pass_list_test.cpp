#include "core/pass_list.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "core/session.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

constexpr int kNumberResets = 4;
constexpr int kBeaconPeriod = 32;

struct Beacon {
  const char* source;  // "TK9WMA" PELIKO-5, "TK9WMB" ORVANIX
  const char* rx_time;
  int resets = 0;
};

void Decode(test_support::SessionFixture& f, const std::vector<Beacon>& beacons) {
  for (const Beacon& beacon : beacons) {
    tools::BeaconFields fields;
    fields.source = beacon.source;
    tools::SetChannel(fields, kNumberResets, beacon.resets);
    tools::SetChannel(fields, kBeaconPeriod, 10);
    f.Load(fields);
    f.session.current_rx_time = beacon.rx_time;
    core::DecodeFrame(f.session);
  }
}

// PELIKO-5 every 10 s with two beacons lost before 10:00:50, ORVANIX once in between, then
// PELIKO-5 an hour later; Number Resets rises by 2 within the first pass, into its yellow range.
const std::vector<Beacon> kFirstPart = {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                                        {"TK9WMA", "2022-07-20 10:00:10.000", 1},
                                        {"TK9WMB", "2022-07-20 10:00:15.000", 7}};
const std::vector<Beacon> kSecondPart = {{"TK9WMA", "2022-07-20 10:00:20.000", 3},
                                         {"TK9WMA", "2022-07-20 10:00:50.000", 3},
                                         {"TK9WMA", "2022-07-20 11:00:00.000", 3}};

core::LimitTable ResetLimits() {
  core::LimitTable limits{};
  limits[kNumberResets] = core::ChannelLimits{std::nullopt, std::nullopt, 2, std::nullopt, 1};
  return limits;
}

void ExpectPasses(const core::PassList& list) {
  ASSERT_EQ(list.Count(), 3);
  // The pass that ended first, then the open ones by their start.
  const core::ListedPass& first = list.At(0);
  EXPECT_EQ(first.summary.satellite, core::Satellite::kPeliko5);
  EXPECT_EQ(first.first_record, 1);
  EXPECT_EQ(first.last_record, 5);
  EXPECT_EQ(first.summary.beacons, 4);
  EXPECT_EQ(first.summary.expected, 6);
  EXPECT_EQ(first.summary.resets, 2);
  EXPECT_EQ(first.summary.alarms, 1);
  const std::array<std::string, core::kPassColumnCount> texts = {
      "PELIKO-5", "2022-07-20 10:00:00", "2022-07-20 10:00:50", "4", "6", "66.7", "2", "1", ""};
  EXPECT_EQ(core::PassColumns(first.summary), texts);

  const core::ListedPass& orvanix = list.At(1);
  EXPECT_EQ(orvanix.summary.satellite, core::Satellite::kOrvanix);
  EXPECT_EQ(orvanix.first_record, 3);
  EXPECT_EQ(orvanix.last_record, 3);
  EXPECT_EQ(orvanix.summary.alarms, 1);  // its first beacon is yellow already
  const core::ListedPass& newest = list.At(2);
  EXPECT_EQ(newest.summary.satellite, core::Satellite::kPeliko5);
  EXPECT_EQ(newest.first_record, 6);
  EXPECT_EQ(newest.last_record, 6);
  EXPECT_EQ(newest.summary.expected, 1);
}

TEST(PassList, GivesEachPassWithItsRecordsWhetherClosedOrOpen) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(ResetLimits());
  Decode(f, kFirstPart);
  Decode(f, kSecondPart);
  core::PassList list;
  EXPECT_TRUE(list.CatchUp(f.session));
  ExpectPasses(list);
  EXPECT_FALSE(list.CatchUp(f.session));  // nothing new
}

// Live beacons come one at a time: the list follows them and ends where a whole read ends.
TEST(PassList, FollowsNewRecordsAndStartsAgainWithANewStore) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(ResetLimits());
  core::PassList list;
  Decode(f, kFirstPart);
  ASSERT_TRUE(list.CatchUp(f.session));
  ASSERT_EQ(list.Count(), 2);  // both open
  EXPECT_EQ(list.At(0).summary.beacons, 2);
  for (const Beacon& beacon : kSecondPart) {
    Decode(f, {beacon});
    EXPECT_TRUE(list.CatchUp(f.session));
  }
  ExpectPasses(list);

  core::ResetRecords(f.session);
  Decode(f, {{"TK9WMB", "2022-07-21 08:00:00.000", 0}});
  ASSERT_TRUE(list.CatchUp(f.session));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0).summary.satellite, core::Satellite::kOrvanix);
  EXPECT_EQ(list.At(0).first_record, 1);
}

// The recorder's store holds one record at a time: followed record by record, the passes are
// those of a store that holds them all (the records they name are all 1 there).
TEST(PassList, FollowsAStoreThatKeepsTheNewestRecordOnly) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(ResetLimits());
  f.session.records.KeepNewestOnly();
  core::PassList list;
  list.FollowNewestOnly();
  for (const auto* part : {&kFirstPart, &kSecondPart}) {
    for (const Beacon& beacon : *part) {
      Decode(f, {beacon});
      EXPECT_TRUE(list.CatchUp(f.session));
    }
  }
  ASSERT_EQ(f.session.RecordCount(), 1);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(core::PassColumns(list.At(0).summary),
            (std::array<std::string, core::kPassColumnCount>{"PELIKO-5", "2022-07-20 10:00:00",
                                                             "2022-07-20 10:00:50", "4", "6",
                                                             "66.7", "2", "1", ""}));
  EXPECT_FALSE(list.IsOpen(0));
  EXPECT_EQ(list.At(1).summary.satellite, core::Satellite::kOrvanix);
  EXPECT_TRUE(list.IsOpen(1));
  EXPECT_EQ(list.At(2).summary.start, list.At(2).summary.end);
  EXPECT_TRUE(list.IsOpen(2));
}

TEST(PassList, LeavesOutRecordsWithoutAReceptionTime) {
  test_support::SessionFixture f;
  Decode(f, {{"TK9WMA", "no time", 0}, {"TK9WMA", "2022-07-20 10:00:00.000", 0}});
  core::PassList list;
  list.CatchUp(f.session);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.At(0).first_record, 2);
  EXPECT_EQ(list.At(0).summary.beacons, 1);
}

// Live beacons name their receivers; the table lists each receiver of a pass once, in the order
// they first heard it.
TEST(PassList, SourcesColumnNamesEachReceiverOnce) {
  test_support::SessionFixture f;
  const char* receivers[] = {"/dev/ttyUSB0", "127.0.0.1:8001", "/dev/ttyUSB0"};
  const char* times[] = {"2022-07-20 10:00:00.000", "2022-07-20 10:00:10.000",
                         "2022-07-20 10:00:20.000"};
  for (int i = 0; i < 3; ++i) {
    f.session.current_receiver = f.session.receivers.Id(receivers[i]);
    Decode(f, {{"TK9WMA", times[i], 0}});
  }
  core::PassList list;
  list.CatchUp(f.session);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(core::PassColumns(list.At(0).summary).back(), "/dev/ttyUSB0, 127.0.0.1:8001");
}

}  // namespace
