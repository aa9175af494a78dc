#include "core/frame_log.hpp"

#include <gtest/gtest.h>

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
