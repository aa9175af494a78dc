#include "sources/live_stream_assembler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sources/capture_bytes.hpp"

namespace {

using namespace std::string_literals;
using sources::KissStreamAssembler;
using test_support::KissEncode;

std::vector<std::string> FeedAll(KissStreamAssembler& assembler,
                                 const std::vector<std::string>& reads) {
  std::vector<std::string> frames;
  for (const std::string& read : reads) assembler.Feed(read, frames);
  return frames;
}

struct AssemblyCase {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> frames;
  friend void PrintTo(const AssemblyCase& c, std::ostream* os) { *os << c.name; }
};

class StreamAssembly : public testing::TestWithParam<AssemblyCase> {};

TEST_P(StreamAssembly, YieldsEachCompleteFrameAsReceived) {
  KissStreamAssembler assembler;
  EXPECT_EQ(FeedAll(assembler, GetParam().reads), GetParam().frames);
}

const std::string kA = KissEncode(0x00, "AAAA");
const std::string kB = KissEncode(0x10,
                                  "B\xC0"
                                  "B\xDB");  // escapes travel as sent

INSTANTIATE_TEST_SUITE_P(
    Reads, StreamAssembly,
    testing::Values(AssemblyCase{"OneFrameOneRead", {kA}, {kA}},
                    AssemblyCase{"FrameOverTwoReads", {kA.substr(0, 3), kA.substr(3)}, {kA}},
                    AssemblyCase{"FrameOverManyReads",
                                 {"\xC0",
                                  "\x00"
                                  "A"s,
                                  "AA", "A", "\xC0"},
                                 {kA}},
                    AssemblyCase{"TwoFramesOneRead", {kA + kB}, {kA, kB}},
                    AssemblyCase{"FramesSharingOneFend",
                                 {"\xC0\x00"
                                  "AAAA\xC0\x00"
                                  "BB\xC0"s},
                                 {kA,
                                  "\xC0\x00"
                                  "BB\xC0"s}},
                    AssemblyCase{"SecondFrameStartsInFirstRead",
                                 {kA + kB.substr(0, 4), kB.substr(4)},
                                 {kA, kB}},
                    AssemblyCase{"BytesBeforeFirstFendDropped", {"noise" + kA}, {kA}},
                    AssemblyCase{"GarbageBetweenFramesIsItsOwnShortRun",
                                 {kA + "xy" + kB},
                                 {kA, "\xC0xy\xC0", kB}},
                    AssemblyCase{"FendRunsEncloseNothing", {"\xC0\xC0\xC0", kA, "\xC0\xC0"}, {kA}},
                    AssemblyCase{"UnfinishedFrameWaits",
                                 {kA,
                                  "\xC0\x00"
                                  "partial"s},
                                 {kA}},
                    AssemblyCase{"NoFendNoFrame", {"just bytes", "more"}, {}},
                    AssemblyCase{"EmptyReads", {"", kA, ""}, {kA}}),
    [](const testing::TestParamInfo<AssemblyCase>& info) { return std::string(info.param.name); });

TEST(StreamAssembler, FrameCutAtEveryPositionComesOutWhole) {
  const std::string stream = "junk" + kA + kB + kA;
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    KissStreamAssembler assembler;
    EXPECT_EQ(FeedAll(assembler, {stream.substr(0, cut), stream.substr(cut)}),
              (std::vector<std::string>{kA, kB, kA}))
        << "cut at " << cut;
  }
}

TEST(StreamAssembler, RunLongerThanLimitIsDiscardedAndStreamRecovers) {
  KissStreamAssembler assembler;
  const std::string flood(KissStreamAssembler::kMaxFrameRun + 1, 'x');
  std::vector<std::string> frames;
  assembler.Feed("\xC0" + flood.substr(0, 1000), frames);
  for (std::size_t i = 1000; i < flood.size(); i += 4096) {
    assembler.Feed(flood.substr(i, 4096), frames);
    EXPECT_LE(assembler.Pending(), KissStreamAssembler::kMaxFrameRun + 1);
  }
  assembler.Feed(std::string(5000, 'y'), frames);  // still the same run: dropped as it comes
  EXPECT_EQ(assembler.Pending(), 0U);
  assembler.Feed(kA, frames);
  EXPECT_EQ(frames, (std::vector<std::string>{kA}));
  EXPECT_EQ(assembler.DroppedBytes(), 1 + flood.size() + 5000);
}

TEST(StreamAssembler, RunOfExactlyTheLimitIsStillAFrame) {
  KissStreamAssembler assembler;
  const std::string frame = "\xC0" + std::string(KissStreamAssembler::kMaxFrameRun, 'x') + "\xC0";
  std::vector<std::string> frames;
  assembler.Feed(frame, frames);
  ASSERT_EQ(frames.size(), 1U);
  EXPECT_EQ(frames[0], frame);
}

TEST(StreamAssembler, ResetForgetsHalfReceivedFrame) {
  KissStreamAssembler assembler;
  std::vector<std::string> frames;
  assembler.Feed(
      "\xC0\x00"
      "from the old connection"s,
      frames);
  assembler.Reset();
  assembler.Feed("tail of nothing" + kA, frames);
  EXPECT_EQ(frames, (std::vector<std::string>{kA}));
}

}  // namespace
