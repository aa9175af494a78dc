#include "sources/open_summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using sources::FileOutcome;
using sources::OpenOutcome;

FileOutcome Read(int n, long long beacons) {
  FileOutcome file;
  file.path = "/d/" + std::to_string(n) + ".kss";
  file.beacons = beacons;
  return file;
}
FileOutcome Unreadable(int n) {
  FileOutcome file;
  file.path = "/d/" + std::to_string(n) + ".kss";
  file.error = "Permission denied";
  return file;
}
// `count` files of 20 beacons each, of `given`, those numbered in `unreadable` refused.
OpenOutcome Archive(int count, std::size_t given, std::vector<int> unreadable = {},
                    bool cancelled = false) {
  OpenOutcome outcome;
  outcome.cancelled = cancelled;
  outcome.files_given = given;
  for (int n = 1; n <= count; ++n) {
    const bool refused = std::find(unreadable.begin(), unreadable.end(), n) != unreadable.end();
    outcome.files.push_back(refused ? Unreadable(n) : Read(n, 20));
  }
  return outcome;
}

struct SummaryCase {
  const char* name;
  friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
  OpenOutcome outcome;
  std::string status;   // its start, where the summary stands
  std::string subject;  // the title's
};

class OpenSummaryTest : public testing::TestWithParam<SummaryCase> {};

TEST_P(OpenSummaryTest, SummaryComesFirstAndTheTitleNamesWhatWasRead) {
  const SummaryCase& c = GetParam();
  const std::string status = sources::OpenSummaryText(c.outcome);
  EXPECT_TRUE(status.starts_with(c.status)) << status;
  EXPECT_EQ(sources::OpenedSubject(c.outcome), c.subject);
  // Every file still has its part in the line.
  for (const FileOutcome& file : c.outcome.files) {
    EXPECT_NE(status.find(sources::FileOutcomeText(file)), std::string::npos) << file.path;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenSummaryTest,
    testing::Values(
        SummaryCase{"OneFile", Archive(1, 1), "/d/1.kss: 20 beacons decoded, 0 frames skipped",
                    "1.kss"},
        SummaryCase{"Archive", Archive(365, 365),
                    "in all 7300 beacons decoded, 0 frames skipped; /d/1.kss: 20",
                    "1.kss and 364 more"},
        SummaryCase{"CancelledAfterTwoOfFive", Archive(2, 5, {}, true),
                    "cancelled after 2 of 5 files, the records read are kept; in all 40 beacons "
                    "decoded, 0 frames skipped; /d/1.kss",
                    "1.kss and 1 more (2 of 5 files)"},
        SummaryCase{"CancelledBeforeAny", Archive(0, 5, {}, true),
                    "cancelled after 0 of 5 files, the records read are kept", ""},
        SummaryCase{"FirstUnreadable", Archive(3, 3, {1}),
                    "in all 40 beacons decoded, 0 frames skipped; cannot read /d/1.kss",
                    "2.kss and 1 more (2 of 3 files)"},
        SummaryCase{"NothingReadable", Archive(1, 1, {1}),
                    "cannot read /d/1.kss: Permission denied", ""},
        SummaryCase{"NoFile", Archive(0, 0), "no file read", ""}),
    [](const testing::TestParamInfo<SummaryCase>& info) { return info.param.name; });

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  lines.push_back(text.substr(start));
  return lines;
}

TEST(OpenDetails, AYearOfFilesGivesAFewLinesWithTheEndsAndTheProblems) {
  const OpenOutcome year = Archive(365, 365, {100, 200, 250, 300, 301});
  const std::vector<std::string> lines = Lines(sources::OpenDetailsText(year));
  const std::vector<std::string> expected = {"in all 7200 beacons decoded, 0 frames skipped",
                                             "/d/1.kss: 20 beacons decoded, 0 frames skipped",
                                             "/d/2.kss: 20 beacons decoded, 0 frames skipped",
                                             "... 361 more files ...",
                                             "/d/364.kss: 20 beacons decoded, 0 frames skipped",
                                             "/d/365.kss: 20 beacons decoded, 0 frames skipped",
                                             "cannot read /d/100.kss: Permission denied",
                                             "cannot read /d/200.kss: Permission denied",
                                             "cannot read /d/250.kss: Permission denied",
                                             "and 2 more files that cannot be read"};
  EXPECT_EQ(lines, expected);
}

TEST(OpenDetails, AFewFilesAreAllNamedAfterTheSummary) {
  const std::vector<std::string> lines = Lines(sources::OpenDetailsText(Archive(2, 5, {2}, true)));
  const std::vector<std::string> expected = {
      "cancelled after 2 of 5 files, the records read are kept; in all 20 beacons decoded, 0 "
      "frames skipped",
      "/d/1.kss: 20 beacons decoded, 0 frames skipped", "cannot read /d/2.kss: Permission denied"};
  EXPECT_EQ(lines, expected);
}

TEST(OpenDetails, LinesAreBoundedWhateverTheNumberOfFiles) {
  const std::size_t bound = 1 + 2 * sources::kDetailEndFiles + 1 + sources::kDetailProblems + 1;
  for (int count : {1, 5, 6, 50, 5000}) {
    std::vector<int> every_other;
    for (int n = 1; n <= count; n += 2) every_other.push_back(n);
    const OpenOutcome outcome = Archive(count, static_cast<std::size_t>(count), every_other);
    EXPECT_LE(Lines(sources::OpenDetailsText(outcome)).size(), bound) << count;
  }
}

}  // namespace
