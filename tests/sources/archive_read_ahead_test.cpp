#include "sources/archive_read_ahead.hpp"

#include <gtest/gtest.h>

#include "sources/batch_opening.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/satnogs_csv.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/sources/same_reading.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

using sources::FileKind;
using test_support::TempFolder;

std::string SmallCapture(std::uint32_t seed, tools::TimestampStyle timestamps) {
  tools::CaptureOptions options;
  options.beacons = 40;
  options.seed = seed;
  options.timestamps = timestamps;
  options.start_utc_seconds += seed * 86400;
  return tools::MakeCapture(options);
}

sources::ArchiveReadAhead::ReadAs AsKiss() {
  return [](const std::string&, std::optional<FileKind> found) {
    return found.value_or(FileKind::kKiss);
  };
}

// An archive of small daily captures, with a big capture, an export, a missing file and a
// capture with damaged frames among them, opened as one list: every file gives what reading it
// alone after the ones before gives (records, log lines, counts, reasons).
TEST(ArchiveReadAhead, ListReadsAsEachFileReadAloneInTurn) {
  TempFolder folder;
  std::vector<std::string> paths;
  for (std::uint32_t day = 1; day <= 12; ++day) {
    const auto style = day % 3 == 0 ? tools::TimestampStyle::kMixed : tools::TimestampStyle::kText;
    paths.push_back(
        folder.Write("2022-07-" + std::to_string(10 + day) + ".kss", SmallCapture(day, style)));
  }
  tools::CaptureOptions big;
  big.beacons = 5000;  // over a megabyte: a read-ahead of its own
  paths.push_back(folder.Write("2022-07-23.kss", tools::MakeCapture(big)));
  std::string damaged = SmallCapture(30, tools::TimestampStyle::kNone);
  damaged += test_support::KissEncode(0x00, "short") + std::string("\xC0\x00\xDB\xC0", 4);
  paths.push_back(folder.Write("2022-07-24.kss", damaged));
  tools::ExportOptions export_options;
  export_options.lines = 20;
  paths.push_back(folder.Write("2022-07-25.csv", tools::MakeExport(export_options)));
  paths.push_back(folder.File("2022-07-26.kss"));  // missing
  paths.push_back(folder.Write("2022-07-27.kss", SmallCapture(31, tools::TimestampStyle::kText)));

  test_support::SessionFixture listed;
  const sources::OpenOutcome outcome = sources::OpenFiles(listed.session, paths);
  test_support::SessionFixture alone;
  std::vector<sources::FileOutcome> expected;
  for (const std::string& path : paths) {
    expected.push_back(path.ends_with(".csv") ? sources::ReadSatnogsCsv(alone.session, path)
                                              : sources::ReadKissFile(alone.session, path));
  }

  ASSERT_EQ(outcome.files.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(outcome.files[i].path, expected[i].path);
    EXPECT_EQ(outcome.files[i].beacons, expected[i].beacons) << paths[i];
    EXPECT_EQ(outcome.files[i].skipped, expected[i].skipped) << paths[i];
    EXPECT_EQ(outcome.files[i].error, expected[i].error) << paths[i];
  }
  EXPECT_EQ(outcome.files[15].error, "No such file or directory");
  EXPECT_EQ(outcome.files[13].skipped, 2);
  test_support::ExpectSameReading(listed.session, alone.session);
}

// What the reading thread leaves of each kind of file.
TEST(ArchiveReadAhead, ReadsSmallCapturesWholeAndLeavesTheRestToTheirReaders) {
  TempFolder folder;
  const std::string small = SmallCapture(1, tools::TimestampStyle::kText);
  tools::CaptureOptions big_options;
  big_options.beacons = 5000;
  const std::vector<std::string> paths{
      folder.Write("a.kss", small), folder.Write("b.kss", tools::MakeCapture(big_options)),
      folder.Write("c.csv", tools::MakeExport({})), folder.File("missing.kss")};
  const auto read_as = [](const std::string& path, std::optional<FileKind> found) {
    return found.value_or(path.ends_with(".csv") ? FileKind::kSatnogs : FileKind::kKiss);
  };
  sources::ArchiveReadAhead ahead(paths, read_as);

  const std::unique_ptr<sources::PreparedFile> a = ahead.Next();
  EXPECT_EQ(a->found, FileKind::kKiss);
  ASSERT_TRUE(a->read);
  ASSERT_NE(a->file, nullptr);
  EXPECT_TRUE(a->frames.last);
  EXPECT_EQ(a->frames.error, "");
  // The frames are the pieces between FENDs, unescaped, at their places in the file.
  std::vector<std::pair<std::string, std::uint64_t>> pieces;
  sources::ForEachKissPiece(small, [&](std::string_view piece) {
    if (piece.empty()) return;
    std::string frame;
    sources::KissUnescapeAppend(piece, frame);
    pieces.emplace_back(frame, static_cast<std::uint64_t>(piece.data() - small.data()));
  });
  ASSERT_EQ(a->frames.frames.size(), pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(a->frames.FrameBytes(i), pieces[i].first) << i;
    EXPECT_EQ(a->frames.frames[i].offset, pieces[i].second) << i;
  }

  const std::unique_ptr<sources::PreparedFile> b = ahead.Next();
  EXPECT_EQ(b->found, FileKind::kKiss);
  EXPECT_FALSE(b->read);  // big: read while it is decoded
  const std::unique_ptr<sources::PreparedFile> c = ahead.Next();
  EXPECT_EQ(c->found, FileKind::kSatnogs);
  EXPECT_FALSE(c->read);
  const std::unique_ptr<sources::PreparedFile> missing = ahead.Next();
  EXPECT_EQ(missing->found, std::nullopt);
  EXPECT_TRUE(missing->read);
  EXPECT_EQ(missing->file, nullptr);
  EXPECT_EQ(missing->open_error, "No such file or directory");
}

// A cancelled open drops the reader with files still queued and more to read: it stops.
TEST(ArchiveReadAhead, StopsWhenDroppedPartWay) {
  TempFolder folder;
  std::vector<std::string> paths;
  const std::string capture = SmallCapture(2, tools::TimestampStyle::kText);
  for (int i = 0; i < 50; ++i) paths.push_back(folder.Write(std::to_string(i) + ".kss", capture));
  sources::ArchiveReadAhead ahead(paths, AsKiss());
  EXPECT_TRUE(ahead.Next()->read);
}

}  // namespace
