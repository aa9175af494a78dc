// The texts of a SatNOGS DB fetch: its progress and its outcome.
#include "forwarding/satnogs_fetch_text.hpp"

#include <gtest/gtest.h>

namespace {

struct LineCase {
  const char* name;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
  forwarding::SatnogsFetchResult result;
  std::string line;
};

forwarding::SatnogsFetchResult Result(bool complete, std::uint64_t added, std::size_t files,
                                      std::uint64_t skipped = 0, std::string failure = "",
                                      std::string resume = "") {
  forwarding::SatnogsFetchResult result;
  result.complete = complete;
  result.counts.added = added;
  result.counts.skipped = skipped;
  result.files.assign(files, "f.csv");
  result.failure = std::move(failure);
  result.resume_text = std::move(resume);
  return result;
}

class SatnogsFetchLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(SatnogsFetchLineTest, SaysWhatTheRunDid) {
  EXPECT_EQ(forwarding::SatnogsFetchLine(99001, GetParam().result), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsFetchLineTest,
    testing::Values(
        LineCase{"Complete", Result(true, 117, 2), "SatNOGS DB: 99001 117 frames added, 2 files"},
        LineCase{"NothingNew", Result(true, 0, 0), "SatNOGS DB: 99001 0 frames added, 0 files"},
        LineCase{"MalformedEntriesCounted", Result(true, 5, 1, 3),
                 "SatNOGS DB: 99001 5 frames added, 1 file, 3 malformed entries skipped"},
        LineCase{"OneOfEach", Result(true, 1, 1, 1),
                 "SatNOGS DB: 99001 1 frame added, 1 file, 1 malformed entry skipped"},
        LineCase{"StoppedAtOnceSaysNoResume",
                 Result(false, 0, 0, 0, "SatNOGS DB refused the token (403 Forbidden)"),
                 "SatNOGS DB: 99001 stopped after 0 frames added, 0 files: SatNOGS DB refused "
                 "the token (403 Forbidden)"},
        LineCase{"StoppedSaysWhereTheNextGoesOn",
                 Result(false, 20, 1, 0, "503 Service Unavailable (tried 7 times)",
                        "2026-12-14T09:00:00Z"),
                 "SatNOGS DB: 99001 stopped after 20 frames added, 1 file: 503 Service "
                 "Unavailable (tried 7 times); the next sync goes on from 2026-12-14T09:00:00Z"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ProgressCase {
  const char* name;
  friend void PrintTo(const ProgressCase& c, std::ostream* os) { *os << c.name; }
  forwarding::SatnogsFetchProgress progress;
  std::string text;
};

class SatnogsProgressTextTest : public testing::TestWithParam<ProgressCase> {};

TEST_P(SatnogsProgressTextTest, CountsPagesFramesAndWaits) {
  EXPECT_EQ(forwarding::SatnogsProgressText(GetParam().progress), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsProgressTextTest,
    testing::Values(ProgressCase{"Start", {}, "0 pages, 0 frames, 0 new"},
                    ProgressCase{"OnePage", {1, 1, 1, 0, ""}, "1 page, 1 frame, 1 new"},
                    ProgressCase{"SkippedAndWaiting",
                                 {3, 300, 290, 2, "429: waiting 30 s as asked"},
                                 "3 pages, 300 frames, 290 new, 2 malformed skipped; 429: "
                                 "waiting 30 s as asked"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
