// The stale badge's wording: the time since the last beacon in its largest whole unit.

#include "core/stale_badge.hpp"

#include <gtest/gtest.h>

namespace {

struct BadgeCase {
  double seconds;
  const char* text;
};

class StaleBadge : public testing::TestWithParam<BadgeCase> {};

TEST_P(StaleBadge, NamesTheSilenceInItsLargestWholeUnit) {
  EXPECT_EQ(core::StaleBadgeText(GetParam().seconds), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Silences, StaleBadge,
                         testing::Values(BadgeCase{-3, "STALE, last heard 0 s ago"},
                                         BadgeCase{45.9, "STALE, last heard 45 s ago"},
                                         BadgeCase{59.99, "STALE, last heard 59 s ago"},
                                         BadgeCase{60, "STALE, last heard 1 min ago"},
                                         BadgeCase{150, "STALE, last heard 2 min ago"},
                                         BadgeCase{3599, "STALE, last heard 59 min ago"},
                                         BadgeCase{3600, "STALE, last heard 1 hour ago"},
                                         BadgeCase{7300, "STALE, last heard 2 hours ago"},
                                         BadgeCase{86399, "STALE, last heard 23 hours ago"},
                                         BadgeCase{86400, "STALE, last heard 1 day ago"},
                                         BadgeCase{3 * 86400 + 7200,
                                                   "STALE, last heard 3 days ago"}));

}  // namespace
