/*
 * Checks DuplicateFilter, which takes frames heard from several numbered sources. Within a time
 * window, it tells a first copy from a repeat of one that another source delivered. Each Heard
 * call returns that verdict and, for a duplicate, the source credited with the first copy. Unique,
 * FirstFrom and DuplicatesFrom count the verdicts. The sequences run over three sources with a
 * 1000 ms window, and a last test floods the filter past its frame limit.
 */
#include "sources/duplicate_filter.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace std::chrono_literals;

// One hearing and its expected verdict; first_source is checked only for duplicates.
struct Heard {
  std::size_t source;
  const char* frame;
  std::int64_t at_ms;
  bool first;                // expected
  std::size_t first_source;  // expected, for a duplicate
};

struct FilterCase {
  const char* name;
  std::vector<Heard> sequence;
  friend void PrintTo(const FilterCase& c, std::ostream* out) { *out << c.name; }
};

class DuplicateFilterRule : public testing::TestWithParam<FilterCase> {};

TEST_P(DuplicateFilterRule, LetsTheFirstCopyOnAndCountsTheOthers) {
  constexpr std::size_t kSources = 3;
  // The expected counters are tallied from each step's expected verdict, so the totals at the end
  // check the filter's counters against the whole sequence.
  sources::DuplicateFilter filter(kSources, 1000ms);
  std::vector<std::uint64_t> first(kSources, 0);
  std::vector<std::uint64_t> duplicates(kSources, 0);
  std::uint64_t unique = 0;
  for (std::size_t i = 0; i < GetParam().sequence.size(); ++i) {
    const Heard& heard = GetParam().sequence[i];
    const auto verdict = filter.Heard(heard.frame, heard.source, heard.at_ms);
    EXPECT_EQ(verdict.first, heard.first) << "step " << i;
    if (heard.first) {
      ++first[heard.source];
      ++unique;
    } else {
      EXPECT_EQ(verdict.first_source, heard.first_source) << "step " << i;
      ++duplicates[heard.source];
    }
  }
  EXPECT_EQ(filter.Unique(), unique);
  for (std::size_t s = 0; s < kSources; ++s) {
    EXPECT_EQ(filter.FirstFrom(s), first[s]) << "source " << s;
    EXPECT_EQ(filter.DuplicatesFrom(s), duplicates[s]) << "source " << s;
  }
}

// A copy from the source that last had the first copy counts as new and takes the frame over, so
// source 1 is credited at the end of ThirdCopyOfAnotherSourceAfterARepeat. A copy at 1000 ms is
// still a duplicate and one at 1001 ms is new: duplicates do not extend the window, but a
// same-source repeat at 900 ms restarts it.
const FilterCase kFilterCases[] = {
    {"DifferentFramesAllGoOn", {{0, "A", 0, true, 0}, {1, "B", 1, true, 0}, {2, "C", 2, true, 0}}},
    {"SecondAndThirdSourceAreDuplicates",
     {{1, "A", 0, true, 0}, {0, "A", 10, false, 1}, {2, "A", 20, false, 1}}},
    {"SameSourceAgainIsANewBeacon",
     {{0, "A", 0, true, 0}, {0, "A", 10, true, 0}, {1, "A", 20, false, 0}}},
    {"ThirdCopyOfAnotherSourceAfterARepeat",
     {{0, "A", 0, true, 0}, {1, "A", 5, false, 0}, {1, "A", 6, true, 0}, {0, "A", 7, false, 1}}},
    {"AfterTheWindowItIsANewBeacon",
     {{0, "A", 0, true, 0}, {1, "A", 1000, false, 0}, {2, "A", 1001, true, 0}}},
    {"OnlyTheWholeFrameMatches",
     {{0, "AB", 0, true, 0}, {1, "A", 1, true, 0}, {2, "ABC", 2, true, 0}, {2, "AB", 3, false, 0}}},
    {"ARepeatInTheSameMillisecondKeepsTheFrame",
     {{0, "A", 0, true, 0},
      {0, "A", 0, true, 0},
      {1, "B", 1001, true, 0},
      {1, "A", 1001, true, 0},
      {2, "A", 1002, false, 1}}},
    {"ARepeatKeepsTheFrameForItsOwnWindow",
     {{0, "A", 0, true, 0}, {0, "A", 900, true, 0}, {1, "A", 1500, false, 0}}},
};
INSTANTIATE_TEST_SUITE_P(Cases, DuplicateFilterRule, testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DuplicateFilterMemory, KeepsNoMoreThanItsLimitOfFrames) {
  sources::DuplicateFilter filter(2);
  const std::size_t flood = sources::DuplicateFilter::kMaxFrames + 10;
  // All frames differ and arrive at time 0, so only the frame limit, not the window, can drop any.
  for (std::size_t i = 0; i < flood; ++i) filter.Heard(std::to_string(i), 0, 0);
  // The oldest frames are forgotten: their copies count as new beacons, the newest as duplicates.
  EXPECT_TRUE(filter.Heard("0", 1, 1).first);
  EXPECT_FALSE(filter.Heard(std::to_string(flood - 1), 1, 1).first);
}

}  // namespace
