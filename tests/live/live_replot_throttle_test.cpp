#include "live/live_replot_throttle.hpp"

#include <gtest/gtest.h>

#include "tests/live/live_test_support.hpp"

namespace {

TEST(ReplotThrottle, BurstGivesOneReplotNowAndOneForTheRest) {
  live::ReplotThrottle throttle(std::chrono::milliseconds(50));
  int due = 0;
  QObject::connect(&throttle, &live::ReplotThrottle::Due, [&] { ++due; });
  for (int i = 0; i < 1000; ++i) throttle.Request();
  EXPECT_EQ(due, 1);
  ASSERT_TRUE(test_support::RunEventsUntil([&] { return due == 2; }));
  test_support::RunEventsFor(150);
  EXPECT_EQ(due, 2);
}

TEST(ReplotThrottle, LoneRequestIsAnsweredOnceAtOnce) {
  live::ReplotThrottle throttle(std::chrono::milliseconds(20));
  int due = 0;
  QObject::connect(&throttle, &live::ReplotThrottle::Due, [&] { ++due; });
  throttle.Request();
  EXPECT_EQ(due, 1);
  test_support::RunEventsFor(100);
  EXPECT_EQ(due, 1);
  throttle.Request();
  EXPECT_EQ(due, 2);
}

}  // namespace
