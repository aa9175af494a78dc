#include "sources/recent_entries.hpp"

#include <gtest/gtest.h>

namespace {

using sources::FileOutcome;

struct RecentCase {
  const char* name;
  friend void PrintTo(const RecentCase& c, std::ostream* os) { *os << c.name; }
  std::vector<std::string> named;
  std::vector<FileOutcome> files;
  std::vector<std::string> entries;
};

class RecentEntriesTest : public testing::TestWithParam<RecentCase> {};

TEST_P(RecentEntriesTest, KeepsWhatTheOperatorNamedAndWasRead) {
  const RecentCase& c = GetParam();
  sources::OpenOutcome outcome;
  outcome.files = c.files;
  outcome.files_given = c.files.size();
  EXPECT_EQ(sources::RecentEntries(c.named, outcome), c.entries);
}

FileOutcome Read(const char* path) {
  FileOutcome file;
  file.path = path;
  file.beacons = 3;
  return file;
}

const FileOutcome kA = Read("/arch/2026-12-01.kss");
const FileOutcome kB = Read("/arch/2026-12-02.kss");
const FileOutcome kX = Read("/d/x.kss");
const FileOutcome kMissing{.path = "/d/gone.kss",
                           .beacons = 0,
                           .skipped = 0,
                           .too_long = 0,
                           .error = "No such file or directory"};
const FileOutcome kArchiveLike = Read("/archive/z.kss");

INSTANTIATE_TEST_SUITE_P(
    Cases, RecentEntriesTest,
    testing::Values(
        RecentCase{"FolderIsOneEntry", {"/arch"}, {kA, kB}, {"/arch"}},
        RecentCase{"FolderWithSlash", {"/arch/"}, {kA, kB}, {"/arch/"}},
        RecentCase{
            "FolderAndFileInOrder", {"/arch", "/d/x.kss"}, {kA, kB, kX}, {"/arch", "/d/x.kss"}},
        RecentCase{
            "FileNotReadIsNotKept", {"/d/gone.kss", "/d/x.kss"}, {kMissing, kX}, {"/d/x.kss"}},
        RecentCase{"FolderWithNothingReadIsNotKept", {"/arch"}, {}, {}},
        RecentCase{"NamePrefixIsNotAFolder", {"/arch"}, {kArchiveLike}, {}},
        RecentCase{"DialogKeepsEveryFileRead", {}, {kA, kMissing, kX}, {kA.path, kX.path}}),
    [](const testing::TestParamInfo<RecentCase>& info) { return info.param.name; });

}  // namespace
