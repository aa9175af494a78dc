#include "core/receiver_names.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReceiverNames, EachNameKeepsItsNumberAndNoNameIsZero) {
  core::ReceiverNames names;
  EXPECT_EQ(names.Id(""), 0);
  EXPECT_EQ(names.Id("127.0.0.1:8001"), 1);
  EXPECT_EQ(names.Id("/dev/ttyUSB0"), 2);
  EXPECT_EQ(names.Id("127.0.0.1:8001"), 1);
  EXPECT_EQ(names.Name(1), "127.0.0.1:8001");
  EXPECT_EQ(names.Name(2), "/dev/ttyUSB0");
  EXPECT_EQ(names.Name(0), "");
  EXPECT_EQ(names.Name(3), "");
  EXPECT_EQ(names.Count(), 2u);
}

// The number is one byte of every record: more receivers than it can count share its last value
// under a name that says so, and the names before keep theirs.
TEST(ReceiverNames, ReceiversBeyondTheByteShareOneNumber) {
  core::ReceiverNames names;
  for (int i = 1; i < 254; ++i) ASSERT_EQ(names.Id("r" + std::to_string(i)), i);
  EXPECT_EQ(names.Id("r254"), 254);
  EXPECT_EQ(names.Id("r255"), 255);
  EXPECT_EQ(names.Id("r256"), 255);
  EXPECT_EQ(names.Name(255), core::ReceiverNames::kOthers);
  EXPECT_EQ(names.Id("r254"), 254);
  EXPECT_EQ(names.Name(254), "r254");
}

}  // namespace
