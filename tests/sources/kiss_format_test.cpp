#include "sources/kiss_format.hpp"

#include <gtest/gtest.h>

#include <random>

#include "tests/sources/capture_bytes.hpp"

namespace {

using test_support::Bytes;

struct SplitCase {
  const char* name;
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
  std::string bytes;
  std::vector<std::string> pieces;
};

class SplitKissPiecesTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitKissPiecesTest, GivesTheRunsBetweenFends) {
  const SplitCase& c = GetParam();
  const std::vector<std::string_view> pieces = sources::SplitKissPieces(c.bytes);
  EXPECT_EQ(std::vector<std::string>(pieces.begin(), pieces.end()), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitKissPiecesTest,
    testing::Values(
        SplitCase{"Empty", "", {}}, SplitCase{"NoFend", "abc", {}},
        SplitCase{"OneFend", Bytes({'a', 0xC0, 'b'}), {}},
        SplitCase{"OneFrame", Bytes({0xC0, 'a', 'b', 0xC0}), {"ab"}},
        SplitCase{"BytesOutsideIgnored", Bytes({'x', 0xC0, 'a', 0xC0, 'y'}), {"a"}},
        SplitCase{"SharedFend", Bytes({0xC0, 'a', 0xC0, 'b', 0xC0}), {"a", "b"}},
        SplitCase{
            "RunOfFendsGivesEmptyPieces", Bytes({0xC0, 0xC0, 0xC0, 'a', 0xC0}), {"", "", "a"}},
        SplitCase{"UnclosedLastFrame", Bytes({0xC0, 'a', 0xC0, 0xC0, 'b', 'c'}), {"a", ""}}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnescapeCase {
  const char* name;
  friend void PrintTo(const UnescapeCase& c, std::ostream* os) { *os << c.name; }
  std::string escaped;
  std::string content;
};

class KissUnescapeTest : public testing::TestWithParam<UnescapeCase> {};

TEST_P(KissUnescapeTest, UndoesEscapesInTwoPasses) {
  EXPECT_EQ(sources::KissUnescape(GetParam().escaped), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KissUnescapeTest,
    testing::Values(
        UnescapeCase{"Plain", "abc", "abc"},
        UnescapeCase{"Tfend", Bytes({0xDB, 0xDC}), Bytes({0xC0})},
        UnescapeCase{"Tfesc", Bytes({0xDB, 0xDD}), Bytes({0xDB})},
        UnescapeCase{"EscapedFescBeforeTfendStaysTwoBytes", Bytes({0xDB, 0xDD, 0xDC}),
                     Bytes({0xDB, 0xDC})},
        UnescapeCase{"FescBeforeOtherByteStays", Bytes({0xDB, 0x41}), Bytes({0xDB, 0x41})},
        UnescapeCase{"LoneFescAtEnd", Bytes({'a', 0xDB}), Bytes({'a', 0xDB})},
        UnescapeCase{"DoubleFescThenTfend", Bytes({0xDB, 0xDB, 0xDC}), Bytes({0xDB, 0xC0})},
        UnescapeCase{"DoubleFescThenTfesc", Bytes({0xDB, 0xDB, 0xDD}), Bytes({0xDB, 0xDB})},
        UnescapeCase{"Mixed", Bytes({'a', 0xDB, 0xDC, 'b', 0xDB, 0xDD, 'c'}),
                     Bytes({'a', 0xC0, 'b', 0xDB, 'c'})}),
    [](const auto& info) { return std::string(info.param.name); });

// The rule written as its two passes, to hold the one-pass implementation against.
std::string ReplacePairs(const std::string& text, char first, char second, char by) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == first && i + 1 < text.size() && text[i + 1] == second) {
      out += by;
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(KissUnescape, MatchesTheTwoPassRuleOnRandomEscapeHeavyBytes) {
  std::mt19937 rng(7);
  const char alphabet[] = {'\xDB', '\xDC', '\xDD', 'a'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < length; ++i)
      text += alphabet[std::uniform_int_distribution<int>(0, 3)(rng)];
    const std::string two_pass =
        ReplacePairs(ReplacePairs(text, '\xDB', '\xDC', '\xC0'), '\xDB', '\xDD', '\xDB');
    ASSERT_EQ(sources::KissUnescape(text), two_pass) << test_support::Hex(text);
  }
}

TEST(KissEscape, EscapesOnlyFendAndFescAndRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string escaped = sources::KissEscape(all);
  EXPECT_EQ(escaped, test_support::Escaped(all));
  EXPECT_EQ(escaped.find('\xC0'), std::string::npos);
  EXPECT_EQ(sources::KissUnescape(escaped), all);
}

TEST(AppendKissFrame, WrapsCommandAndEscapedPayloadInFends) {
  std::string out = "x";
  sources::AppendKissFrame(out, 0x00, Bytes({'A', 0xC0, 0xDB}));
  EXPECT_EQ(out, "x" + test_support::KissEncode(0x00, Bytes({'A', 0xC0, 0xDB})));
}

TEST(AppendNumericTimestampFrame, WritesEightBigEndianBytesEscaped) {
  std::string out;
  sources::AppendNumericTimestampFrame(out, 0x000001821B170E05ULL);
  EXPECT_EQ(out, Bytes({0xC0, 0x09, 0x00, 0x00, 0x01, 0x82, 0x1B, 0x17, 0x0E, 0x05, 0xC0}));
  out.clear();
  sources::AppendNumericTimestampFrame(out, 0xC0DB);
  EXPECT_EQ(out, test_support::NumericStampFrame(0xC0DB));
  EXPECT_EQ(out.size(), 13u);
}

struct TimestampCase {
  const char* name;
  friend void PrintTo(const TimestampCase& c, std::ostream* os) { *os << c.name; }
  std::string frame;
  std::optional<std::uint64_t> numeric;
  std::optional<std::string> text;
};

class TimestampFrameTest : public testing::TestWithParam<TimestampCase> {};

TEST_P(TimestampFrameTest, ReadsTheKindTheLengthDecides) {
  const TimestampCase& c = GetParam();
  EXPECT_TRUE(sources::IsTimestampFrame(c.frame));
  EXPECT_EQ(sources::NumericTimestamp(c.frame), c.numeric);
  const auto text = sources::TextTimestamp(c.frame);
  EXPECT_EQ(text ? std::optional<std::string>(std::string(*text)) : std::nullopt, c.text);
}

const std::string kStamp = "2022-07-20 10:11:12.005 UTC";

INSTANTIATE_TEST_SUITE_P(
    Cases, TimestampFrameTest,
    testing::Values(TimestampCase{"NumericBigEndian",
                                  Bytes({0x09, 0, 0, 1, 0x82, 0x1B, 0x17, 0x0E, 0x05}),
                                  1658311872005ULL, std::nullopt},
                    TimestampCase{"EightPrintableBytesAreStillNumeric",
                                  "\x09"
                                  "ABCDEFGH",
                                  0x4142434445464748ULL, std::nullopt},
                    TimestampCase{"WrittenStamp", "\x09" + kStamp, std::nullopt, kStamp},
                    TimestampCase{"TextWithoutUtc",
                                  "\x09"
                                  "2022-07-20 10:11:12.005 GMT",
                                  std::nullopt, std::nullopt},
                    TimestampCase{"TooFewBytesBeforeUtc",
                                  "\x09"
                                  "10:11:12.005 UTC",
                                  std::nullopt, std::nullopt},
                    TimestampCase{"CommandByteCountsAmongTheTwentyFour",
                                  "\x09"
                                  "022-07-20 10:11:12.005 UTC",
                                  std::nullopt,
                                  "\x09"
                                  "022-07-20 10:11:12.005 UTC"},
                    TimestampCase{"OnlyTheFirstUtcCounts",
                                  "\x09"
                                  "UTC" +
                                      kStamp,
                                  std::nullopt, std::nullopt},
                    TimestampCase{"TakesTheTwentyFourBytesBeforeUtc",
                                  "\x09"
                                  "xxxx" +
                                      kStamp + " tail",
                                  std::nullopt, kStamp}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsTimestampFrame, ComparesTheWholeCommandByte) {
  EXPECT_FALSE(sources::IsTimestampFrame(""));
  EXPECT_FALSE(sources::IsTimestampFrame(Bytes({0x19, 0, 0, 0, 0, 0, 0, 0, 0})));
  EXPECT_FALSE(sources::IsTimestampFrame(Bytes({0x00})));
}

}  // namespace
