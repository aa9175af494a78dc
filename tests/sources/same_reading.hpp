#pragma once
// Whether two sessions read the same input the same way: the same records in the same order
// (reception time, values, sender) and the same frame log, line for line.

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
  }
  const core::FrameLog& log = got.display.frame_log;
  ASSERT_EQ(log.LineCount(), expected.display.frame_log.LineCount());
  for (std::size_t i = 0; i < log.LineCount(); ++i) {
    ASSERT_EQ(log.Line(i), expected.display.frame_log.Line(i)) << "line " << i;
  }
}

}  // namespace test_support
