#include "core/beacon_texts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Kept {
  int record;
  std::string destination;
  std::string message;
};

struct TextsCase {
  const char* name;
  std::vector<Kept> kept;
  std::size_t distinct;
};

class BeaconTextsKeep : public testing::TestWithParam<TextsCase> {};

// Whatever order records are kept in, each record reads back the texts kept for it last, and a
// pair repeated over many records is held once.
TEST_P(BeaconTextsKeep, EachRecordReadsItsOwnTexts) {
  core::BeaconTexts texts;
  std::vector<const Kept*> latest;  // by record number, the last Keep of each record
  for (const Kept& kept : GetParam().kept) {
    texts.Keep(kept.record, kept.destination, kept.message);
    if (kept.record == 1) latest.clear();                  // the store started over
    latest.resize(static_cast<std::size_t>(kept.record));  // records beyond are forgotten
    latest[static_cast<std::size_t>(kept.record - 1)] = &kept;
  }
  for (std::size_t i = 0; i < latest.size(); ++i) {
    const core::RecordTexts* read = texts.For(static_cast<int>(i + 1));
    ASSERT_NE(read, nullptr) << "record " << i + 1;
    EXPECT_EQ(read->destination, latest[i]->destination) << "record " << i + 1;
    EXPECT_EQ(read->message, latest[i]->message) << "record " << i + 1;
  }
  EXPECT_EQ(texts.For(0), nullptr);
  EXPECT_EQ(texts.For(static_cast<int>(latest.size()) + 1), nullptr);
  EXPECT_EQ(texts.DistinctCount(), GetParam().distinct);
}

const std::string kZeros("Hi\0\0there", 9);

INSTANTIATE_TEST_SUITE_P(
    Cases, BeaconTextsKeep,
    testing::Values(
        TextsCase{"OneSatelliteSameMessage",
                  {{1, "R2QVN", "Hello"}, {2, "R2QVN", "Hello"}, {3, "R2QVN", "Hello"}},
                  1},
        TextsCase{
            "TwoSatellitesAlternating",
            {{1, "R2QVN", "Hello"}, {2, "CQ", "Bye"}, {3, "R2QVN", "Hello"}, {4, "CQ", "Bye"}},
            2},
        // The destination and the message are told apart even when their bytes run together.
        // More pairs taking turns than the last few that are compared before the key is hashed.
        TextsCase{"SixPairsTakingTurnsTwice",
                  {{1, "A", "1"},
                   {2, "B", "2"},
                   {3, "C", "3"},
                   {4, "D", "4"},
                   {5, "E", "5"},
                   {6, "F", "6"},
                   {7, "A", "1"},
                   {8, "F", "6"},
                   {9, "B", "2"},
                   {10, "B", "2"},
                   {11, "E", "5"},
                   {12, "A", "2"}},
                  7},
        TextsCase{"PairsWithTheSameBytes", {{1, "AB", "C"}, {2, "A", "BC"}}, 2},
        TextsCase{"ZeroBytesKept", {{1, "R2QVN", kZeros}, {2, "R2QVN", "Hi"}}, 2},
        // A newest-only store refills record 1: the texts before are gone, not piled up.
        TextsCase{"NewestOnlyRefillsRecordOne",
                  {{1, "R2QVN", "a"}, {1, "R2QVN", "b"}, {1, "R2QVN", "c"}},
                  1},
        // A store that was cleared counts from 1 again with new texts.
        TextsCase{"ClearedAndRefilled",
                  {{1, "R2QVN", "a"},
                   {2, "R2QVN", "b"},
                   {3, "R2QVN", "c"},
                   {1, "CQ", "x"},
                   {2, "CQ", "x"}},
                  1},
        // Keeping record 2 again forgets record 3 and beyond.
        TextsCase{"RekeptRecordForgetsThoseBeyond",
                  {{1, "R2QVN", "a"}, {2, "R2QVN", "b"}, {3, "R2QVN", "c"}, {2, "R2QVN", "d"}},
                  4}),
    [](const testing::TestParamInfo<TextsCase>& info) { return std::string(info.param.name); });

// Texts that change with every record, as in a capture alternating two satellites, over more
// change points than one block of them holds; then a record far back kept again.
TEST(BeaconTexts, ChangesOverManyBlocksReadBack) {
  core::BeaconTexts texts;
  const int records = 600000;
  const auto message = [](int record) { return std::to_string(record % 3); };
  for (int r = 1; r <= records; ++r) texts.Keep(r, r % 2 == 0 ? "CQ" : "R2QVN", message(r));
  const int again = 400000;  // back over the edge of the second block
  texts.Keep(again, "NEW", "x");
  texts.Keep(again + 1, "NEW", "x");
  for (int r : {1, 2, 3, 262144, 262145, 262146, again - 1}) {
    const core::RecordTexts* read = texts.For(r);
    ASSERT_NE(read, nullptr) << r;
    EXPECT_EQ(read->destination, r % 2 == 0 ? "CQ" : "R2QVN") << r;
    EXPECT_EQ(read->message, message(r)) << r;
  }
  EXPECT_EQ(texts.For(again + 1)->destination, "NEW");
  EXPECT_EQ(texts.For(again + 2), nullptr);
}

TEST(BeaconTexts, ClearForgetsEveryRecord) {
  core::BeaconTexts texts;
  texts.Keep(1, "R2QVN", "Hello");
  texts.Keep(2, "CQ", "Bye");
  texts.Clear();
  EXPECT_EQ(texts.For(1), nullptr);
  EXPECT_EQ(texts.For(2), nullptr);
  EXPECT_EQ(texts.DistinctCount(), 0u);
}

}  // namespace
