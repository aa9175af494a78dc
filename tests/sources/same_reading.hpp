#pragma once
// Whether two sessions read the same input the same way: the same records in the same order
// (reception time, values, on-board time, sender, satellite, destination and message), the same
// texts of the last beacon, and the same frame log, line for line.

#include <gtest/gtest.h>

#include "core/session.hpp"

namespace test_support {

inline void ExpectSameReading(const core::Session& got, const core::Session& expected) {
  ASSERT_EQ(got.RecordCount(), expected.RecordCount());
  for (int n = 1; n <= expected.RecordCount(); ++n) {
    const core::TelemetryRecord& a = *got.records.Slot(n);
    const core::TelemetryRecord& b = *expected.records.Slot(n);
    ASSERT_EQ(a.rx_time, b.rx_time) << "record " << n;
    ASSERT_EQ(a.values, b.values) << "record " << n;
    ASSERT_EQ(a.sender, b.sender) << "record " << n;
    ASSERT_EQ(a.obc_time, b.obc_time) << "record " << n;
    ASSERT_EQ(a.satellite, b.satellite) << "record " << n;
    const core::RecordTexts* texts = got.record_texts.For(n);
    const core::RecordTexts* expected_texts = expected.record_texts.For(n);
    ASSERT_EQ(texts == nullptr, expected_texts == nullptr) << "record " << n;
    if (texts != nullptr) {
      ASSERT_EQ(texts->destination, expected_texts->destination) << "record " << n;
      ASSERT_EQ(texts->message, expected_texts->message) << "record " << n;
    }
  }
  EXPECT_EQ(got.display.address_text, expected.display.address_text);
  EXPECT_EQ(got.display.satellite_name, expected.display.satellite_name);
  EXPECT_EQ(got.display.message_text, expected.display.message_text);
  const core::FrameLog& log = got.display.frame_log;
  ASSERT_EQ(log.LineCount(), expected.display.frame_log.LineCount());
  for (std::size_t i = 0; i < log.LineCount(); ++i) {
    ASSERT_EQ(log.Line(i), expected.display.frame_log.Line(i)) << "line " << i;
  }
}

}  // namespace test_support
