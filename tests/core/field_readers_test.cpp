#include "core/field_readers.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fake_platform.hpp"

namespace {

using core::FrameBuffer;

FrameBuffer BufferWith(int index, std::vector<std::uint8_t> bytes) {
  FrameBuffer fb;
  for (std::size_t k = 0; k < bytes.size(); ++k) fb.Set(index + static_cast<int>(k), bytes[k]);
  return fb;
}

struct ReaderCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  double (*read)(const FrameBuffer&, std::int16_t);
  double expected;
};

double ReadU8(const FrameBuffer& fb, std::int16_t i) { return core::U8(fb, i); }
double ReadS8(const FrameBuffer& fb, std::int16_t i) { return core::S8(fb, i); }

class FrameBufferReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(FrameBufferReaders, ReadLittleEndianValues) {
  const ReaderCase& c = GetParam();
  for (int index : {1, 27, 252}) {
    const FrameBuffer fb = BufferWith(index, c.bytes);
    EXPECT_EQ(c.read(fb, static_cast<std::int16_t>(index)), c.expected) << "at index " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameBufferReaders,
    ::testing::Values(ReaderCase{"U16_4660", {0x34, 0x12}, core::U16LE, 4660},
                      ReaderCase{"S16_minus2", {0xFE, 0xFF}, core::S16LE, -2},
                      ReaderCase{"U16_65534", {0xFE, 0xFF}, core::U16LE, 65534},
                      ReaderCase{"S16_min", {0x00, 0x80}, core::S16LE, -32768},
                      ReaderCase{"S16_max", {0xFF, 0x7F}, core::S16LE, 32767},
                      ReaderCase{"U32_max", {0xFF, 0xFF, 0xFF, 0xFF}, core::U32LE, 4294967295.0},
                      ReaderCase{"U32_order", {0x01, 0x02, 0x03, 0x04}, core::U32LE, 67305985},
                      ReaderCase{"S8_0x80", {0x80}, ReadS8, -128},
                      ReaderCase{"S8_0x7F", {0x7F}, ReadS8, 127},
                      ReaderCase{"S8_0xFF", {0xFF}, ReadS8, -1},
                      ReaderCase{"U8_0xFF", {0xFF}, ReadU8, 255}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameBufferReaders, IndexOutsideBufferFailsWithoutReading) {
  const FrameBuffer fb;
  EXPECT_THROW(core::U8(fb, 256), core::FrameIndexError);
  EXPECT_THROW(core::S8(fb, -1), core::FrameIndexError);
  EXPECT_THROW(core::U16LE(fb, 255), core::FrameIndexError);  // second byte beyond the end
  EXPECT_THROW(core::U32LE(fb, 253), core::FrameIndexError);
  EXPECT_THROW(core::S16LE(fb, -32768), core::FrameIndexError);
  EXPECT_NO_THROW(core::U32LE(fb, 252));
}

struct ReadBytesCase {
  const char* name;
  std::vector<std::uint8_t> bytes;  // indexed from 1
  int first;
  int last;
  bool is_unsigned;
  double expected;
  bool shows_message;
};

class ReadBytesRule : public ::testing::TestWithParam<ReadBytesCase> {};

TEST_P(ReadBytesRule, AssemblesRunOrFails) {
  const ReadBytesCase& c = GetParam();
  test_support::FakePlatform platform;
  EXPECT_EQ(core::ReadBytes(c.bytes, 1, c.first, c.last, c.is_unsigned, platform), c.expected);
  ASSERT_EQ(platform.messages.size(), c.shows_message ? 1u : 0u);
  if (c.shows_message) {
    EXPECT_EQ(platform.messages[0].text, "Start record can not be greater then End record...!");
    EXPECT_EQ(platform.messages[0].icon, core::MessageIcon::kInformation);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadBytesRule,
    ::testing::Values(
        ReadBytesCase{"SingleByteIsUnsignedWhateverTheFlag", {0xFF}, 1, 1, false, 255, false},
        ReadBytesCase{"LastZeroReadsToTheEnd", {1, 0, 0, 1}, 1, 0, true, 16777217, false},
        ReadBytesCase{"NegativeLastReadsToTheEnd", {0xFF, 0xFF}, 1, -5, false, -1, false},
        ReadBytesCase{"FirstAboveLastShowsMessage", {1, 2, 3, 4}, 3, 2, true, -1, true},
        ReadBytesCase{"NegativeFirstShowsMessage", {1, 2}, -1, 2, true, -1, true},
        ReadBytesCase{"FirstBelowArrayGivesZero", {1, 2}, 0, 2, true, 0, false},
        ReadBytesCase{"LastBeyondArrayGivesZero", {1, 2}, 1, 3, true, 0, false},
        ReadBytesCase{"SignOnlyFromTopByte", {0x80, 0x01}, 1, 2, false, 384, false},
        ReadBytesCase{"SignedThreeBytes", {0x00, 0x00, 0x80}, 1, 3, false, -8388608, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HexByte, AlwaysTwoUpperCaseDigits) {
  EXPECT_EQ(core::HexByte(0), "00");
  EXPECT_EQ(core::HexByte(5), "05");
  EXPECT_EQ(core::HexByte(10), "0A");
  EXPECT_EQ(core::HexByte(171), "AB");
  EXPECT_EQ(core::HexByte(255), "FF");
}

struct HexCase {
  const char* text;
  std::int32_t expected;
};

class HexToLongRule : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexToLongRule, ReadsLeadingHexDigits) {
  EXPECT_EQ(core::HexToLong(GetParam().text), GetParam().expected) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, HexToLongRule,
                         ::testing::Values(HexCase{"0x1F", 31}, HexCase{"&H1F", 31},
                                           HexCase{"1F", 31}, HexCase{"&h1f", 31},
                                           HexCase{"0X1f", 31}, HexCase{"ZZ", 0}, HexCase{"", 0},
                                           HexCase{"F", 15}, HexCase{"3G", 3}, HexCase{"G3", 0},
                                           HexCase{"0x", 0}, HexCase{"FFFFFFFF", -1},
                                           HexCase{"7FFFFFFF", 2147483647}));

}  // namespace

namespace {

TEST(AppendHexDump, JoinsHexByteOfEveryByteWithoutSeparators) {
  std::string dump = "log: ";
  core::AppendHexDump(dump, std::string_view("\x00\x0A\xC0\xDB\xFF", 5));
  EXPECT_EQ(dump, "log: 000AC0DBFF");
  for (int b = 0; b < 256; ++b) {
    std::string one;
    const char c = static_cast<char>(b);
    core::AppendHexDump(one, std::string_view(&c, 1));
    EXPECT_EQ(one, core::HexByte(static_cast<std::uint8_t>(b)));
  }
}

}  // namespace
