// The window's frame log, whose capture lines are made again from the capture when shown,
// against the text the batch mode writes for the same files: line for line the same, and lines
// of a capture changed after the reading say so instead of showing other bytes.
#include "sources/capture_log_origin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "sources/batch_opening.hpp"
#include "sources/chunked_file.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/satnogs_stream_reader.hpp"
#include "sources/stream_log.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

using test_support::Bytes;
using test_support::KissEncode;
using test_support::TempFolder;

bool IsExport(const std::string& path) { return path.ends_with(".csv"); }

// The log as the batch mode writes it: every file streamed in turn into one text, over one
// session, so that a reception time carries from one capture into the next.
std::string BatchLog(const std::vector<std::string>& paths) {
  test_support::SessionFixture fixture;
  core::ResetRecords(fixture.session);
  std::string text;
  sources::StreamLog log([&text](std::string_view bytes) { text.append(bytes); });
  for (const std::string& path : paths) {
    sources::ChunkedFile file;
    EXPECT_EQ(file.Open(path), "");
    const sources::FileOutcome outcome =
        IsExport(path) ? sources::ReadSatnogsStream(fixture.session, file, log, [] {})
                       : sources::ReadKissStream(fixture.session, file, log, [] {});
    EXPECT_EQ(outcome.error, "");
    log.Flush();
  }
  return text;
}

std::vector<std::string> SplitCrLfLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
  }
  return lines;
}

std::string Capture(tools::TimestampStyle stamps, int beacons, int special_every) {
  tools::CaptureOptions options;
  options.timestamps = stamps;
  options.beacons = beacons;
  options.special_every = special_every;
  return tools::MakeCapture(options);
}

// A capture whose frames take the reception time of the one read before it: no timestamp, a
// timestamp frame that is neither numeric nor text, a frame too short to decode.
std::string CaptureWithoutOwnStamps() {
  return Capture(tools::TimestampStyle::kNone, 3, 2) + KissEncode(0x09, "no time here") +
         KissEncode(0x00, Bytes({0x01, 0xC0, 0xDB}));
}

// An archive of `count` small daily captures, named so that they sort by day; every fifth has
// no timestamps of its own and takes the reception time of the one before it.
std::vector<std::pair<std::string, std::string>> DailyCaptures(int count) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int day = 0; day < count; ++day) {
    tools::CaptureOptions options;
    options.beacons = 2;
    options.seed = static_cast<std::uint32_t>(day + 1);
    options.start_utc_seconds += std::int64_t{86400} * day;
    options.timestamps = day % 5 == 4 ? tools::TimestampStyle::kNone : tools::TimestampStyle::kText;
    char name[16];
    std::snprintf(name, sizeof name, "d%04d.kss", day);
    files.emplace_back(name, tools::MakeCapture(options));
  }
  return files;
}

// Descriptors the process holds open.
std::size_t OpenDescriptors() {
  const std::filesystem::directory_iterator fds("/proc/self/fd");
  return static_cast<std::size_t>(std::distance(begin(fds), end(fds)));
}

struct LogCase {
  const char* name;
  // Names and bytes of files to write; a name without bytes is a sample file of the repository.
  std::vector<std::pair<std::string, std::string>> files;
};

const LogCase kLogCases[] = {
    {"SampleCapture", {{"sample.kss", ""}}},
    {"SampleExport", {{"sample.csv", ""}}},
    {"TextStampsAndEscapes", {{"t.kss", Capture(tools::TimestampStyle::kText, 200, 2)}}},
    {"MixedStamps", {{"m.kss", Capture(tools::TimestampStyle::kMixed, 200, 3)}}},
    {"OneStampForManyFrames",
     {{"s.kss", test_support::TextStampFrame("2022-07-20 10:11:12.005 UTC") +
                    CaptureWithoutOwnStamps() + CaptureWithoutOwnStamps()}}},
    {"StampCarriedIntoNextCapture",
     {{"a.kss", Capture(tools::TimestampStyle::kNumeric, 5, 0)},
      {"b.kss", CaptureWithoutOwnStamps()}}},
    {"CaptureAndExport",
     {{"a.kss", Capture(tools::TimestampStyle::kText, 20, 4)},
      {"b.csv", tools::MakeExport(tools::ExportOptions{})}}},
    // More captures than the log holds open: the lines of the closed ones are read again by path.
    {"ThreeHundredCaptures", DailyCaptures(300)},
};

class WindowLogEqualsBatchLog : public testing::TestWithParam<LogCase> {};

TEST_P(WindowLogEqualsBatchLog, LineForLine) {
  TempFolder folder;
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : GetParam().files) {
    paths.push_back(bytes.empty() ? std::string(TLM_SAMPLES_DIR "/") + name
                                  : folder.Write(name, bytes));
  }
  const std::string expected = BatchLog(paths);
  ASSERT_FALSE(expected.empty());

  test_support::SessionFixture fixture;
  const std::size_t descriptors_before = OpenDescriptors();
  sources::OpenFiles(fixture.session, paths);
  const core::FrameLog& log = fixture.session.display.frame_log;
  EXPECT_LE(OpenDescriptors(), descriptors_before + core::FrameLog::kOpenOrigins);
  // Every capture's lines are read back from it, not kept as text.
  EXPECT_EQ(log.OriginCount(),
            static_cast<std::size_t>(std::count_if(paths.begin(), paths.end(),
                                                   [](const auto& p) { return !IsExport(p); })));
  const std::vector<std::string> lines = SplitCrLfLines(expected);
  ASSERT_EQ(log.LineCount(), lines.size());
  std::size_t longest = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(log.Line(i), lines[i]) << "line " << i;
    longest = std::max(longest, lines[i].size());
  }
  EXPECT_EQ(log.LongestLine(), longest);
  EXPECT_EQ(log.Text(), expected);
  EXPECT_LE(OpenDescriptors(), descriptors_before + core::FrameLog::kOpenOrigins);
}

INSTANTIATE_TEST_SUITE_P(Cases, WindowLogEqualsBatchLog, testing::ValuesIn(kLogCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A capture read into the window, then changed on disk.
class ChangedCaptureTest : public test_support::SessionFixture, public testing::Test {
 protected:
  void SetUp() override {
    bytes_ = Capture(tools::TimestampStyle::kText, 10, 0);
    path_ = folder_.Write("c.kss", bytes_);
    sources::OpenFiles(session, {path_});
    for (std::size_t i = 0; i < Log().LineCount(); ++i) before_.push_back(Log().Line(i));
    ASSERT_EQ(before_.size(), 10u);
  }
  const core::FrameLog& Log() const { return session.display.frame_log; }

  TempFolder folder_;
  std::string bytes_;
  std::string path_;
  std::vector<std::string> before_;
};

TEST_F(ChangedCaptureTest, PathReplacedByAnotherFileKeepsTheLinesRead) {
  const std::string other =
      folder_.Write("other.kss", Capture(tools::TimestampStyle::kText, 10, 3));
  std::filesystem::rename(other, path_);
  for (std::size_t i = 0; i < before_.size(); ++i) EXPECT_EQ(Log().Line(i), before_[i]);
}

TEST_F(ChangedCaptureTest, ShortenedCaptureSaysSoForTheFramesItLost) {
  std::filesystem::resize_file(path_, bytes_.size() / 2);
  EXPECT_EQ(Log().Line(0), before_[0]);
  const std::string last = Log().Line(9);
  EXPECT_NE(last, before_[9]);
  EXPECT_NE(last.find(path_ + " can no longer be read: the file is shorter now"), std::string::npos)
      << last;
}

TEST_F(ChangedCaptureTest, OverwrittenCaptureSaysItChanged) {
  test_support::WriteBytes(path_, std::string(bytes_.size(), '\x41'));
  for (std::size_t i = 0; i < before_.size(); ++i) {
    EXPECT_NE(Log().Line(i).find("can no longer be read: the file has changed"), std::string::npos)
        << Log().Line(i);
  }
}

// A capture whose descriptor the log let go of, because more captures than it holds open were
// read after it: its lines are read again from its path, but only from the same file.
class ClosedCaptureTest : public test_support::SessionFixture, public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> paths = {
        folder_.Write("a.kss", Capture(tools::TimestampStyle::kText, 3, 0))};
    for (const auto& [name, bytes] :
         DailyCaptures(static_cast<int>(core::FrameLog::kOpenOrigins))) {
      paths.push_back(folder_.Write(name, bytes));
    }
    sources::OpenFiles(session, paths);
    path_ = paths.front();
  }
  const core::FrameLog& Log() const { return session.display.frame_log; }

  TempFolder folder_;
  std::string path_;
};

TEST_F(ClosedCaptureTest, SameFileIsReadAgain) {
  const std::string expected = BatchLog({path_});
  EXPECT_EQ(Log().Line(0) + "\r\n", expected.substr(0, expected.find("\r\n") + 2));
}

TEST_F(ClosedCaptureTest, AnotherFileAtItsPathSaysSo) {
  const std::string other = folder_.Write("other.kss", Capture(tools::TimestampStyle::kText, 3, 0));
  std::filesystem::rename(other, path_);
  EXPECT_EQ(Log().Line(0), "(frame at byte 31 of " + path_ +
                               " can no longer be read: another file is at its path now)");
}

TEST_F(ClosedCaptureTest, RemovedCaptureGivesTheSystemsReason) {
  std::filesystem::remove(path_);
  EXPECT_NE(Log().Line(0).find(path_ + " can no longer be read: No such file or directory"),
            std::string::npos)
      << Log().Line(0);
}

}  // namespace
