// The capture guard on a capture folder whose free space the fake platform makes up.

#include "sources/capture_guard.hpp"

#include <gtest/gtest.h>

#include "sources/live_frame_handler.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using sources::kMegabyte;

struct Step {
  std::uint64_t free_mb;
  const char* day;
  bool foreign;
  std::size_t bytes;
  bool stored;
  const char* notice_start;  // "" when nothing is said
};

struct GuardCase {
  const char* name;
  std::vector<Step> steps;
  friend void PrintTo(const GuardCase& c, std::ostream* os) { *os << c.name; }
};

class CaptureGuardRule : public testing::TestWithParam<GuardCase> {};

// Limits of 512 MB free and 1 MB of other stations' frames a day.
TEST_P(CaptureGuardRule, StoresWhatTheLimitsAllowAndSaysEachChangeOnce) {
  test_support::FakePlatform platform;
  sources::CaptureGuard guard({512 * kMegabyte, 1 * kMegabyte});
  int n = 0;
  for (const Step& step : GetParam().steps) {
    platform.free_bytes = step.free_mb * kMegabyte;
    const auto verdict = guard.Check(platform, "/caps/", step.day, step.foreign, step.bytes);
    EXPECT_EQ(verdict.store, step.stored) << "step " << n;
    EXPECT_TRUE(verdict.notice.starts_with(step.notice_start))
        << "step " << n << ": " << verdict.notice;
    EXPECT_EQ(verdict.notice.empty(), std::string_view(step.notice_start).empty()) << "step " << n;
    EXPECT_EQ(verdict.store, verdict.reason.empty()) << "step " << n;
    ++n;
  }
}

constexpr std::size_t kFrame = 257;
constexpr std::size_t kHalfMb = 512 * 1024;

const GuardCase kGuardCases[] = {
    {"PlentyOfSpace", {{4096, "2022-07-20", false, kFrame, true, ""}}},
    {"LowSpacePausesOnceAndResumesByItself",
     {{600, "2022-07-20", false, kFrame, true, ""},
      {511, "2022-07-20", false, kFrame, false, "capturing paused: /caps/ has 511 MB free"},
      {100, "2022-07-20", false, kFrame, false, ""},
      {2048, "2022-07-20", false, kFrame, true, "capturing resumed: /caps/ has 2048 MB free"},
      {2048, "2022-07-20", false, kFrame, true, ""}}},
    {"ForeignFramesCappedPerDay",
     {{4096, "2022-07-20", true, kHalfMb, true, ""},
      {4096, "2022-07-20", true, kHalfMb, true, ""},
      {4096, "2022-07-20", true, kFrame, false,
       "frames of other stations are no longer captured today: 1 MB stored"},
      {4096, "2022-07-20", true, kFrame, false, ""},
      {4096, "2022-07-20", false, kFrame, true, ""},   // beacons still go in
      {4096, "2022-07-21", true, kFrame, true, ""}}},  // a new day, a new allowance
};

INSTANTIATE_TEST_SUITE_P(Cases, CaptureGuardRule, testing::ValuesIn(kGuardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// MIN_FREE_MB=0 is no floor: a frame goes in however little space the folder reports, and
// nothing says "0 MB free, less than 0 MB".
TEST(CaptureGuard, FloorOfZeroNeverPauses) {
  test_support::FakePlatform platform;
  sources::CaptureGuard guard({0, 1 * kMegabyte});
  for (const std::uint64_t free : {std::uint64_t{0}, std::uint64_t{100}, 4096 * kMegabyte}) {
    platform.free_bytes = free;
    const auto verdict = guard.Check(platform, "/caps/", "2022-07-20", false, kFrame);
    EXPECT_TRUE(verdict.store) << free;
    EXPECT_EQ(verdict.notice, "") << free;
  }
}

// The live path with the guard: nothing is written while space is short, the log says so once
// and StatusLine gives the reason, and the next frame after space returned is captured.
TEST(CaptureGuard, LiveFramesAreNotCapturedWhileSpaceIsShort) {
  test_support::SessionFixture f;
  test_support::TempFolder folder;
  sources::CaptureGuard guard;
  const std::string frame = test_support::KissEncode(0x00, test_support::BeaconText({}));
  f.platform.free_bytes = 100 * kMegabyte;
  for (int i = 0; i < 2; ++i) {
    const auto outcome = sources::HandleLiveFrame(f.session, frame, folder.Folder(), &guard);
    EXPECT_TRUE(outcome.decoded);
    EXPECT_FALSE(outcome.captured);
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
  EXPECT_NE(f.session.display.status_line.find("could not be added"), std::string::npos);
  EXPECT_NE(f.session.display.status_line.find("capturing paused"), std::string::npos);
  EXPECT_EQ(f.session.RecordCount(), 2);

  f.platform.free_bytes = 4096 * kMegabyte;
  const auto outcome = sources::HandleLiveFrame(f.session, frame, folder.Folder(), &guard);
  EXPECT_TRUE(outcome.captured);
  EXPECT_FALSE(std::filesystem::is_empty(folder.Path()));
  std::size_t notices = 0;
  for (std::size_t l = 0; l < f.session.display.frame_log.LineCount(); ++l) {
    notices += f.session.display.frame_log.Line(l).starts_with("capturing ");
  }
  EXPECT_EQ(notices, 2u);  // paused once, resumed once
}

}  // namespace
