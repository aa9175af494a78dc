#include "sources/live_reconnect_wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "sources/live_pass.hpp"

namespace {

using std::chrono::milliseconds;

// A script of events: 'F' a failed attempt (its wait is recorded), 'C' a connection made.
struct WaitCase {
  const char* name;
  milliseconds first;
  milliseconds limit;
  std::string events;
  std::vector<milliseconds::rep> waits;
};

class ReconnectWait : public testing::TestWithParam<WaitCase> {};

TEST_P(ReconnectWait, DoublesUpToTheLimitAndStartsOverAfterAConnection) {
  const WaitCase& c = GetParam();
  sources::LiveReconnectWait wait(c.first, c.limit);
  std::vector<milliseconds::rep> waits;
  for (const char event : c.events) {
    if (event == 'C') {
      wait.Connected();
    } else {
      const milliseconds announced = wait.Next();
      const milliseconds given = wait.Failed();
      EXPECT_EQ(announced, given) << "Next names the wait the failure then gives";
      waits.push_back(given.count());
    }
  }
  EXPECT_EQ(waits, c.waits);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReconnectWait,
    testing::Values(WaitCase{"WindowRunToTheLimit",
                             milliseconds{2000},
                             milliseconds{60000},
                             "FFFFFFFF",
                             {2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}},
                    WaitCase{"ConnectionStartsOver",
                             milliseconds{2000},
                             milliseconds{60000},
                             "FFFCFFCCF",
                             {2000, 4000, 8000, 2000, 4000, 2000}},
                    WaitCase{"FixedWaitNeverGrows",
                             milliseconds{5000},
                             milliseconds{5000},
                             "FFFCF",
                             {5000, 5000, 5000, 5000}},
                    WaitCase{"LimitBelowFirstKeepsFirst",
                             milliseconds{3000},
                             milliseconds{1000},
                             "FF",
                             {3000, 3000}},
                    WaitCase{"LimitNotAPowerOfTwoOfFirst",
                             milliseconds{3},
                             milliseconds{10},
                             "FFFF",
                             {3, 6, 10, 10}},
                    WaitCase{"HugeLimitDoesNotOverflow", milliseconds{1}, milliseconds::max(),
                             std::string(70, 'F'),
                             [] {
                               std::vector<milliseconds::rep> waits;
                               milliseconds::rep wait = 1;
                               for (int i = 0; i < 70; ++i) {
                                 waits.push_back(wait);
                                 wait = wait > milliseconds::max().count() / 2
                                            ? milliseconds::max().count()
                                            : wait * 2;
                               }
                               return waits;
                             }()}),
    [](const testing::TestParamInfo<WaitCase>& info) { return info.param.name; });

struct PassCase {
  const char* name;
  std::int64_t connected_ms;
  std::uint64_t beacons;
  const char* text;
};

class PassText : public testing::TestWithParam<PassCase> {};

TEST_P(PassText, NamesTheConnectionTimeToTheSecondAndTheBeacons) {
  const PassCase& c = GetParam();
  EXPECT_EQ(sources::LivePassText(c.connected_ms, c.beacons), c.text);
}

// 1658311872005 is 2022-07-20 10:11:12.005 UTC.
INSTANTIATE_TEST_SUITE_P(
    Cases, PassText,
    testing::Values(
        PassCase{"NoBeaconYet", 1658311872005, 0, "since 2022-07-20 10:11:12 UTC, no beacons yet"},
        PassCase{"OneBeacon", 1658311872005, 1, "since 2022-07-20 10:11:12 UTC, 1 beacon"},
        PassCase{"ManyBeacons", 1658311872999, 1000000,
                 "since 2022-07-20 10:11:12 UTC, 1000000 beacons"}),
    [](const testing::TestParamInfo<PassCase>& info) { return info.param.name; });

}  // namespace
