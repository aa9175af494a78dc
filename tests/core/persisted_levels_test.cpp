// The level held after each record, looked back from that record, is the level the limits watch
// holds after it when fed every record in order; and the note of a value whose own level
// differs.

#include "core/persisted_levels.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/limit_watch.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

constexpr int kNumberResets = 4;  // the channel DecodePass sets

struct SequenceCase {
  const char* name;
  int persistence;
  unsigned seed;
};

class HeldLevel : public testing::TestWithParam<SequenceCase> {};

// Values around the limits (yellow above 2, red above 4) from both satellites, interleaved.
TEST_P(HeldLevel, IsWhatTheLimitsWatchHoldsAfterTheRecord) {
  const SequenceCase& c = GetParam();
  core::LimitTable limits = test_support::NumberResetsLimits();
  limits[kNumberResets]->persistence = c.persistence;
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(limits);
  std::mt19937 rng(c.seed);
  std::vector<test_support::PassBeacon> beacons;
  for (int i = 0; i < 120; ++i) {
    // Runs of equal values now and then, so that levels are reached and left.
    const int value = static_cast<int>(rng() % 7);
    const int repeat = 1 + static_cast<int>(rng() % 4);
    const char* source = rng() % 3 == 0 ? "TK9WMB" : "TK9WMA";
    for (int k = 0; k < repeat; ++k) beacons.push_back({source, "2022-07-20 10:00:00", value});
  }
  test_support::DecodePass(f.session, beacons);

  core::LimitWatch watch(limits);
  std::vector<core::LevelChange> changes;
  int levels_not_normal = 0;
  for (int n = 1; n <= f.session.RecordCount(); ++n) {
    const core::TelemetryRecord& record = *f.session.records.Slot(n);
    watch.Observe(record.satellite, record.values, changes);
    const core::Level expected = watch.LevelNow(record.satellite, kNumberResets);
    levels_not_normal += expected != core::Level::kNormal;
    const std::array<core::Level, core::kChannelCount> held = core::PersistedLevels(f.session, n);
    ASSERT_EQ(held[kNumberResets], expected) << n;
    EXPECT_EQ(held[0], core::Level::kNormal);  // no limits
  }
  EXPECT_GT(levels_not_normal, 0);  // the sequence reaches the limits
}

INSTANTIATE_TEST_SUITE_P(Sequences, HeldLevel,
                         testing::Values(SequenceCase{"Persistence1", 1, 3},
                                         SequenceCase{"Persistence2", 2, 5},
                                         SequenceCase{"Persistence3", 3, 7},
                                         SequenceCase{"Persistence4", 4, 11}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeldLevel, IsNormalWithoutARecord) {
  test_support::SessionFixture f;
  f.session.alarms.SetLimits(test_support::NumberResetsLimits());
  EXPECT_EQ(core::PersistedLevels(f.session, 1)[kNumberResets], core::Level::kNormal);
}

struct NoteCase {
  core::Level own, held;
  const char* note;
};

class LevelNote : public testing::TestWithParam<NoteCase> {};

TEST_P(LevelNote, SaysBothLevelsOnlyWhenTheyDiffer) {
  EXPECT_EQ(core::LevelNote(GetParam().own, GetParam().held, 2), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, LevelNote,
    testing::Values(NoteCase{core::Level::kRed, core::Level::kRed, ""},
                    NoteCase{core::Level::kNormal, core::Level::kNormal, ""},
                    NoteCase{core::Level::kRed, core::Level::kYellow,
                             "This value alone is red; the field shows yellow, the level held for "
                             "the limits count and the alarms until 2 beacons in a row are at a "
                             "new level."},
                    NoteCase{core::Level::kNormal, core::Level::kRed,
                             "This value alone is normal; the field shows red, the level held for "
                             "the limits count and the alarms until 2 beacons in a row are at a "
                             "new level."}));

}  // namespace
