#include "forwarding/sids_form.hpp"

#include <gtest/gtest.h>

namespace {

using namespace std::string_literals;

// 2026-12-13 10:11:12.005 UTC
constexpr std::int64_t kReceived = 1797156672005;

TEST(SidsForm, HoldsEveryFieldInOrderEncoded) {
  const forwarding::SidsStation station{"DL1ABC", "48.15N", "11.58E"};
  const std::string frame = "\x96\xA4\x00\xC0\xDB\x7F"s;
  EXPECT_EQ(forwarding::SidsForm(station, {99001, kReceived, frame}, "0.2"),
            "noradID=99001&source=DL1ABC&timestamp=2026-12-13T10%3A11%3A12.005Z"
            "&frame=96A400C0DB7F&locator=longLat&longitude=11.58E&latitude=48.15N&version=0.2");
}

TEST(SidsForm, TimestampIsUtcWithMilliseconds) {
  EXPECT_EQ(forwarding::SidsTimestamp(kReceived), "2026-12-13T10:11:12.005Z");
  EXPECT_EQ(forwarding::SidsTimestamp(0), "1970-01-01T00:00:00.000Z");
}

struct EncodingCase {
  const char* name;
  std::string value;
  std::string encoded;
  friend void PrintTo(const EncodingCase& c, std::ostream* out) { *out << c.name; }
};

class FormValues : public testing::TestWithParam<EncodingCase> {};

// The encoding is exact in both directions: what a server decodes is what was meant.
TEST_P(FormValues, EncodeAndDecodeBack) {
  std::string out;
  forwarding::AppendFormValue(out, GetParam().value);
  EXPECT_EQ(out, GetParam().encoded);
  EXPECT_EQ(forwarding::FormField("a=1&x=" + out + "&b=2", "x"), GetParam().value);
}

const EncodingCase kEncodings[] = {
    {"Plain", "DL1ABC-7.x_y*", "DL1ABC-7.x_y*"},
    {"Blank", "DL1 ABC", "DL1+ABC"},
    {"FormSyntax", "a&b=c+d%", "a%26b%3Dc%2Bd%25"},
    {"SlashAndColon", "DL1ABC/P 10:11", "DL1ABC%2FP+10%3A11"},
    {"HighAndZeroBytes", "\xC3\xA9\x00"s, "%C3%A9%00"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormValues, testing::ValuesIn(kEncodings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SidsForm, FieldMissingFromTheFormIsEmpty) {
  EXPECT_EQ(forwarding::FormField("noradID=1&frame=AB", "timestamp"), "");
  EXPECT_EQ(forwarding::FormField("", "frame"), "");
}

}  // namespace
