#include "headless/batch_progress.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A clock that moves only when the test moves it.
struct FakeClock {
  steady_clock::time_point now{};
  headless::BatchProgress::Clock Reader() {
    return [this] { return now; };
  }
};

long CarriageReturns(const std::string& text) { return std::count(text.begin(), text.end(), '\r'); }

TEST(BatchProgress, RedrawsInPlaceAtMostOncePerIntervalAndWipesItselfAtTheEnd) {
  FakeClock clock;
  std::ostringstream terminal;
  headless::BatchProgress progress(terminal, true, 3, clock.Reader());

  progress.Read(2'500'000);
  EXPECT_EQ(terminal.str(), "\r0/3 files, 0 beacons, 2.5 MB read");
  for (int n = 0; n < 640; ++n) progress.Beacon();
  progress.FileDone();
  EXPECT_EQ(CarriageReturns(terminal.str()), 1);  // all within one interval: no redraw

  clock.now += headless::BatchProgress::kRedrawInterval;
  progress.FileDone();
  EXPECT_TRUE(terminal.str().ends_with("\r2/3 files, 640 beacons, 2.5 MB read")) << terminal.str();

  // The line is wiped with as many spaces as it took, and stays away after the end.
  const std::size_t width = progress.Text().size();
  progress.Finish();
  EXPECT_TRUE(terminal.str().ends_with("\r" + std::string(width, ' ') + "\r"));
  const std::string at_end = terminal.str();
  clock.now += milliseconds(10'000);
  progress.FileDone();
  EXPECT_EQ(terminal.str(), at_end);
}

TEST(BatchProgress, ShowsNothingWhereItIsNotShown) {
  FakeClock clock;
  std::ostringstream terminal;
  headless::BatchProgress progress(terminal, false, 2, clock.Reader());
  for (int n = 0; n < 5; ++n) {
    progress.Read(1 << 20);
    progress.Beacon();
    progress.FileDone();
    progress.Clear();
    clock.now += milliseconds(1000);
  }
  progress.Finish();
  EXPECT_EQ(terminal.str(), "");
}

struct ShownCase {
  const char* name;
  bool terminal;
  int files;
  bool stream;
  std::uint64_t bytes;
  bool shown;
};

class ProgressShown : public testing::TestWithParam<ShownCase> {};

TEST_P(ProgressShown, OnlyOnATerminalForALongerRun) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(headless::ShowsProgress(c.terminal, c.files, c.stream, c.bytes), c.shown);
}

constexpr std::uint64_t kLarge = headless::kLargeInputBytes + 1;

const ShownCase kShownCases[] = {
    {"OneSmallFile", true, 1, false, 1000, false},
    {"SeveralFiles", true, 2, false, 1000, true},
    {"OneLargeFile", true, 1, false, kLarge, true},
    {"AStream", true, 1, true, 0, true},
    {"SeveralFilesNotOnATerminal", false, 50, false, 1000, false},
    {"LargeStreamNotOnATerminal", false, 1, true, kLarge, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProgressShown, testing::ValuesIn(kShownCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
