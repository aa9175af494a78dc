#include "core/frame_log_index.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/huge_page_region.hpp"

namespace {

using Kind = core::FrameLogIndex::Kind;
using Line = core::FrameLogIndex::Line;

// A line of each kind at the edge of its word, and one past it, which goes to the side table.
struct PackCase {
  const char* name;
  Line line;
  bool packed;  // fits a word
};

class PackedLines : public testing::TestWithParam<PackCase> {};

// Whatever the numbers, a line reads back as it was added, between lines of other kinds.
TEST_P(PackedLines, ReadBackAsAddedBetweenOtherLines) {
  const Line before{100, 10, 0, 3, Kind::kText};
  const Line after{4096, 300, 30, 7, Kind::kKeptFrame};
  core::FrameLogIndex index;
  index.Add(before);
  index.Add(GetParam().line);
  index.Add(after);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index.At(0), before);
  EXPECT_EQ(index.At(1), GetParam().line);
  EXPECT_EQ(index.At(2), after);
  EXPECT_EQ(index.WideLines(), GetParam().packed ? 0u : 1u);
}

constexpr std::uint32_t k2p20 = 1u << 20;
constexpr std::uint64_t k2p28 = std::uint64_t{1} << 28;

INSTANTIATE_TEST_SUITE_P(
    Edges, PackedLines,
    testing::Values(
        PackCase{"TextAtItsEdges", {k2p20 - 1, k2p20 - 1, 0, (1u << 22) - 1, Kind::kText}, true},
        PackCase{"TextLongerThanItsField", {0, k2p20, 0, 1, Kind::kText}, false},
        PackCase{"TextFarInABigBlock", {k2p20, 5, 0, 1, Kind::kText}, false},
        PackCase{"TextInABlockPastTheField", {0, 5, 0, 1u << 22, Kind::kText}, false},
        PackCase{"KeptFrameAtItsEdges", {k2p20 - 1, 4095, 255, 9, Kind::kKeptFrame}, true},
        PackCase{"KeptFrameWithALongPrefix", {0, 4095, 256, 9, Kind::kKeptFrame}, false},
        PackCase{"KeptFrameTooLong", {0, 4096, 20, 9, Kind::kKeptFrame}, false},
        PackCase{
            "FileFrameAtItsEdges", {k2p28 * 11 + 7, 16383, k2p20 - 1, 5, Kind::kFileFrame}, true},
        PackCase{"FileFrameOfSixteenKilobytes", {0, 16384, 0, 5, Kind::kFileFrame}, false},
        PackCase{
            "FileFrameStampedAMegabyteBack", {k2p20 * 3, 40, k2p20, 5, Kind::kFileFrame}, false},
        PackCase{"FileFrameOfAnInputPastFourBillion",
                 {std::uint64_t{1} << 40, 40, 0, 4'000'000'000u, Kind::kFileFrame},
                 true}),
    [](const testing::TestParamInfo<PackCase>& info) { return info.param.name; });

// File frames of several inputs, at offsets that go back (a new file) and jump beyond what a
// word reaches from a run's base (a capture of gigabytes), all read back where they lie, also
// after a Clear reused the index.
TEST(FrameLogIndex, FileFramesOfManyInputsAndFarOffsetsReadBackExactly) {
  core::FrameLogIndex index;
  std::vector<Line> added;
  for (int round = 0; round < 2; ++round) {
    index.Clear();
    added.clear();
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < 3000; ++i) {
      const std::uint32_t origin = i / 700;  // five inputs, each starting over at its start
      if (i % 700 == 0) offset = 1;
      offset += i % 97 == 0 ? k2p28 - 3 : 290 + i % 7;  // now and then a jump past a run
      Line line{offset, 283, i % 3 == 0 ? 30u : 0u, origin, Kind::kFileFrame};
      if (i % 50 == 0) line = {i * 10ull, 60, 0, i / 50, Kind::kText};
      index.Add(line);
      added.push_back(line);
    }
    ASSERT_EQ(index.size(), added.size());
    for (std::size_t i = 0; i < added.size(); ++i) ASSERT_EQ(index.At(i), added[i]) << i;
    EXPECT_EQ(index.WideLines(), 0u);
  }
}

// The open line of the log grows in place; past what its word holds it moves to the side
// table, and it keeps growing there.
TEST(FrameLogIndex, LastLineReplacedInPlaceAlsoWhenItOutgrowsItsWord) {
  core::FrameLogIndex index;
  index.Add({0, 10, 0, 0, Kind::kFileFrame});
  index.Add({5, 1, 0, 2, Kind::kText});
  for (const std::uint32_t length : {2u, k2p20 - 1, k2p20, k2p20 + 100}) {
    const Line grown{5, length, 0, 2, Kind::kText};
    index.ReplaceLast(grown);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.Last(), grown);
  }
  EXPECT_EQ(index.WideLines(), 1u);
  EXPECT_EQ(index.At(0), (Line{0, 10, 0, 0, Kind::kFileFrame}));
}

// A log longer than the first blocks, whose further lines lie in huge-page blocks, reads back
// line for line across every block edge; a copy holds words of its own; the newest line is
// replaced in the block it lies in, and a Clear starts the blocks over.
TEST(FrameLogIndex, LinesAcrossBlockEdgesReadBackExactly) {
  constexpr std::size_t kBlockLines = core::HugePageRegion::kPageBytes / sizeof(std::uint64_t);
  const auto line_at = [](std::size_t i) {
    const auto n = static_cast<std::uint32_t>(i);
    return Line{290ull * i, 283, n % 2 == 0 ? 30u : 0u, 0, Kind::kFileFrame};
  };
  core::FrameLogIndex index;
  for (int round = 0; round < 2; ++round) {
    index.Clear();
    const std::size_t lines = 4 * kBlockLines + 1 + static_cast<std::size_t>(round);
    for (std::size_t i = 0; i < lines; ++i) index.Add(line_at(i));
    ASSERT_EQ(index.size(), lines);
    for (std::size_t i = 0; i < lines; ++i) ASSERT_EQ(index.At(i), line_at(i)) << i;
    const core::FrameLogIndex copy = index;
    const Line last{7, 9, 0, 3, Kind::kText};
    index.ReplaceLast(last);
    EXPECT_EQ(index.Last(), last);
    ASSERT_EQ(copy.size(), lines);
    for (std::size_t i = 0; i < lines; ++i) ASSERT_EQ(copy.At(i), line_at(i)) << i;
    EXPECT_EQ(index.At(lines - 2), line_at(lines - 2));
    EXPECT_EQ(index.WideLines(), 0u);
  }
}

}  // namespace
