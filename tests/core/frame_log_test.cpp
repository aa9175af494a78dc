#include "core/frame_log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(FrameLog, SplitsLinesAtLineEndsWithoutTheirCr) {
  core::FrameLog log;
  log.Append("a | 00\r\nsecond\r\n");
  log.Append("\r\n");
  log.Append("open");
  ASSERT_EQ(log.LineCount(), 4u);
  EXPECT_EQ(log.Line(0), "a | 00");
  EXPECT_EQ(log.Line(1), "second");
  EXPECT_EQ(log.Line(2), "");
  EXPECT_EQ(log.Line(3), "open");
  EXPECT_EQ(log.Text(), "a | 00\r\nsecond\r\n\r\nopen");
  EXPECT_EQ(log.LongestLine(), 6u);
  EXPECT_EQ(log.Line(4), "");
}

TEST(FrameLog, LineCompletedAcrossAppends) {
  core::FrameLog log;
  log.Append("par");
  log.Append("tial\r\n");
  ASSERT_EQ(log.LineCount(), 1u);
  EXPECT_EQ(log.Line(0), "partial");
}

TEST(FrameLog, ClearEmptiesAndCountsAsChange) {
  core::FrameLog log;
  log.Append("x\r\n");
  const auto revision = log.Revision();
  log.Clear();
  EXPECT_EQ(log.LineCount(), 0u);
  EXPECT_EQ(log.Text(), "");
  EXPECT_GT(log.Revision(), revision);
  EXPECT_EQ(log.ClearCount(), 1u);
}

TEST(FrameLog, BareCrStaysInsideTheLine) {
  core::FrameLog log;
  log.Append("a\rb\r\n");
  EXPECT_EQ(log.Line(0), "a\rb");
}

}  // namespace

namespace {

TEST(FrameLog, EarlierLinesKeepTheirTextWhileTheLogGrows) {
  core::FrameLog log;
  const std::string line(540, 'A');
  log.Append("first\r\n");
  for (int i = 0; i < 10000; ++i) log.Append(line + "\r\n");  // several megabytes, many blocks
  EXPECT_EQ(log.Line(0), "first");
  EXPECT_EQ(log.LineCount(), 10001u);
  EXPECT_EQ(log.Line(10000), line);
  EXPECT_EQ(log.Text().size(), 7u + 10000u * 542u);
}

TEST(FrameLog, LineGrowingPastItsBlockStaysWhole) {
  core::FrameLog log;
  const std::string filler(1000, 'f');
  for (std::size_t bytes = 0; bytes < (std::size_t{1} << 20) - 600; bytes += filler.size() + 1) {
    log.Append(filler + "\n");
  }
  log.Append("start-");
  log.Append(std::string(2000, 'x'));  // no longer fits the block it began in
  log.Append("-end\r\n");
  const std::string last = log.Line(log.LineCount() - 1);
  EXPECT_EQ(last, "start-" + std::string(2000, 'x') + "-end");
  EXPECT_EQ(log.Text().substr(log.Text().size() - 2012),
            "start-" + std::string(2000, 'x') + "-end\r\n");
}

TEST(FrameLog, LineLongerThanABlockIsKept) {
  core::FrameLog log;
  const std::string huge(3u << 20, 'h');
  log.Append(huge + "\r\nnext\r\n");
  EXPECT_EQ(log.Line(0).size(), huge.size());
  EXPECT_EQ(log.Line(1), "next");
  EXPECT_EQ(log.LongestLine(), huge.size());
}

}  // namespace

namespace {

TEST(FrameLog, LogThatKeepsNoTextStillCountsChanges) {
  core::FrameLog log;
  log.SetKeepsText(false);
  const auto revision = log.Revision();
  log.Append("line\r\n");
  EXPECT_EQ(log.LineCount(), 0u);
  EXPECT_EQ(log.Text(), "");
  EXPECT_GT(log.Revision(), revision);
}

}  // namespace

namespace {

TEST(FrameLog, KeptFrameIsShownAsPrefixSeparatorAndHexDump) {
  core::FrameLog log;
  log.Append("summary\r\n");
  log.AppendKeptFrame("2022-07-20 10:11:12.005", std::string("\x96\xA4\x00\xC0", 4));
  log.Append("notice\r\n");
  ASSERT_EQ(log.LineCount(), 3u);
  EXPECT_EQ(log.Line(1), "2022-07-20 10:11:12.005 | 96A400C0");
  EXPECT_EQ(log.LongestLine(), 23u + 3u + 8u);
  EXPECT_EQ(log.Text(), "summary\r\n2022-07-20 10:11:12.005 | 96A400C0\r\nnotice\r\n");
}

TEST(FrameLog, OldestKeptFramesReadAsDroppedOnceTheBoundIsPassed) {
  core::FrameLog log;
  const std::string frame(252, '\x5A');
  const std::size_t frames = core::FrameLog::kKeptFrameBytes / (frame.size() + 1) + 20000;
  for (std::size_t i = 0; i < frames; ++i) log.AppendKeptFrame(std::to_string(i), frame);
  ASSERT_EQ(log.LineCount(), frames);
  EXPECT_EQ(log.Line(0), core::FrameLog::kDroppedFrameLine);
  std::string hex;
  for (std::size_t k = 0; k < frame.size(); ++k) hex += "5A";
  EXPECT_EQ(log.Line(frames - 1), std::to_string(frames - 1) + " | " + hex);
  // The dropped ones are the oldest, and what stays is about the bound's worth of frames.
  std::size_t dropped = 0;
  while (log.Line(dropped) == core::FrameLog::kDroppedFrameLine) ++dropped;
  EXPECT_EQ(log.Line(dropped), std::to_string(dropped) + " | " + hex);
  EXPECT_GE((frames - dropped) * frame.size(), core::FrameLog::kKeptFrameBytes - (2u << 20));
  EXPECT_LE((frames - dropped) * frame.size(), core::FrameLog::kKeptFrameBytes);
}

// Lines of a file stand for what their origin makes of the reference.
class EchoOrigin final : public core::FrameLogOrigin {
 public:
  void AppendLine(const core::FileFrameRef& ref, std::string& out) const override {
    out += std::to_string(ref.offset) + "/" + std::to_string(ref.length) + "/" +
           std::to_string(ref.stamp);
  }
};

TEST(FrameLog, FileFrameLinesComeFromTheirOriginUntilClear) {
  core::FrameLog log;
  const std::uint32_t origin = log.AddOrigin(std::make_shared<EchoOrigin>());
  log.Append("records\r\n");
  log.AppendFileFrame(origin, {4096, 255, 7}, 40);
  EXPECT_EQ(log.Line(1), "4096/255/7");
  EXPECT_EQ(log.LongestLine(), 40u);
  EXPECT_EQ(log.Text(), "records\r\n4096/255/7\r\n");
  log.Clear();
  EXPECT_EQ(log.OriginCount(), 0u);
  EXPECT_EQ(log.LineCount(), 0u);
}

// An origin that counts how many of its kind are open: added or shown opens it, Close closes it.
class CountingOrigin final : public core::FrameLogOrigin {
 public:
  explicit CountingOrigin(int& open) : open_(open) { Open(); }
  void AppendLine(const core::FileFrameRef& ref, std::string& out) const override {
    Open();
    out += std::to_string(ref.offset);
  }
  void Close() const override {
    if (is_open_) --open_;
    is_open_ = false;
  }
  bool IsOpen() const { return is_open_; }

 private:
  void Open() const {
    if (!is_open_) ++open_;
    is_open_ = true;
  }
  int& open_;
  mutable bool is_open_ = false;
};

TEST(FrameLog, HoldsOnlyTheOriginsUsedLastOpen) {
  int open = 0;
  core::FrameLog log;
  std::vector<std::shared_ptr<CountingOrigin>> origins;
  const auto count = static_cast<std::uint32_t>(core::FrameLog::kOpenOrigins + 10);
  for (std::uint32_t n = 0; n < count; ++n) {
    origins.push_back(std::make_shared<CountingOrigin>(open));
    log.AppendFileFrame(log.AddOrigin(origins.back()), {n, 1, 0}, 4);
  }
  EXPECT_EQ(open, static_cast<int>(core::FrameLog::kOpenOrigins));
  EXPECT_FALSE(origins.front()->IsOpen());
  EXPECT_TRUE(origins.back()->IsOpen());
  // Showing a closed origin's line opens it again and closes the one used longest ago instead.
  EXPECT_EQ(log.Line(0), "0");
  EXPECT_TRUE(origins.front()->IsOpen());
  EXPECT_FALSE(origins[10]->IsOpen());
  EXPECT_EQ(open, static_cast<int>(core::FrameLog::kOpenOrigins));
  // Every line reads, and the bound holds while a view goes through all of them.
  for (std::uint32_t n = 0; n < count; ++n) EXPECT_EQ(log.Line(n), std::to_string(n));
  EXPECT_EQ(open, static_cast<int>(core::FrameLog::kOpenOrigins));
}

}  // namespace
