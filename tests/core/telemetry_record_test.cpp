#include "core/telemetry_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

using core::ChannelValues;
using core::ShortText;

// Texts around the room kept in place: empty, short, the usual stamps, the last that fits and
// the first that does not, and one far longer.
class ShortTexts : public testing::TestWithParam<std::size_t> {
 protected:
  static std::string Text(std::size_t length, char first) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(first + i % 26);
    return text;
  }
};

TEST_P(ShortTexts, HoldTheirCharactersThroughCopiesAndReassignment) {
  const std::string text = Text(GetParam(), 'a');
  ShortText kept(text);
  EXPECT_EQ(kept.view(), text);
  EXPECT_EQ(kept.size(), text.size());
  EXPECT_EQ(kept.empty(), text.empty());

  ShortText copy = kept;
  kept = Text(40, 'A');  // the copy owns its own characters
  EXPECT_EQ(copy, text);
  EXPECT_EQ(std::string(copy), text);

  for (std::size_t other : {std::size_t{0}, std::size_t{5}, std::size_t{31}, std::size_t{90}}) {
    copy = Text(other, 'k');
    EXPECT_EQ(copy.view(), Text(other, 'k'));
  }
  copy = text;
  const std::string_view own = copy.view();
  copy = own.substr(own.size() / 2);  // from its own characters
  EXPECT_EQ(copy.view(), text.substr(text.size() / 2));
  copy = copy;  // NOLINT(clang-diagnostic-self-assign-overloaded)
  EXPECT_EQ(copy.view(), text.substr(text.size() / 2));
}

INSTANTIATE_TEST_SUITE_P(Lengths, ShortTexts, testing::Values(0, 1, 15, 25, 27, 31, 32, 300));

TEST(ShortText, ReadsLikeTheStringItReplaces) {
  ShortText text;
  text = std::string("2022-07-20 10:11:12.345");
  EXPECT_EQ(text + " UTC", "2022-07-20 10:11:12.345 UTC");
  EXPECT_EQ("RX: " + text, "RX: 2022-07-20 10:11:12.345");
  std::string line = "a;";
  line += text;
  EXPECT_EQ(line, "a;2022-07-20 10:11:12.345");
  EXPECT_TRUE(text == std::string_view("2022-07-20 10:11:12.345"));
  EXPECT_FALSE(text == "2022-07-20 10:11:12.346");
}

TEST(ChannelValues, StartAtZeroAndReadEveryChannelInOrder) {
  const ChannelValues values;
  int count = 0;
  for (const double value : values) {
    EXPECT_EQ(value, 0) << count;
    ++count;
  }
  EXPECT_EQ(count, core::kChannelCount);
}

// Values the beacon's fields can hold are kept in them; any other value is kept exactly all the
// same, and the channels around it keep theirs.
struct WriteCase {
  const char* name;
  int channel;
  double value;
  bool in_field;
};

class ChannelValueWrites : public testing::TestWithParam<WriteCase> {};

// Channel k starts with its field holding k + 1.
double Initial(int k) {
  return core::FieldValue(core::kFieldTable[static_cast<std::size_t>(k)], k + 1);
}

TEST_P(ChannelValueWrites, ReadBackExactly) {
  const WriteCase& c = GetParam();
  ChannelValues values;
  for (int k = 0; k < core::kChannelCount; ++k) values[static_cast<std::size_t>(k)] = Initial(k);
  const ChannelValues before = values;
  values[static_cast<std::size_t>(c.channel)] = c.value;

  const double read = std::as_const(values)[static_cast<std::size_t>(c.channel)];
  EXPECT_EQ(read, c.value);
  EXPECT_EQ(std::signbit(read), std::signbit(c.value));
  for (int k = 0; k < core::kChannelCount; ++k) {
    if (k != c.channel) {
      EXPECT_EQ(std::as_const(values)[static_cast<std::size_t>(k)], Initial(k)) << k;
    }
  }
  if (c.in_field) {
    const core::Field& field = core::kFieldTable[static_cast<std::size_t>(c.channel)];
    EXPECT_EQ(core::FieldValue(field, values.FieldBits(c.channel)), c.value);
  } else {
    EXPECT_EQ(values.FieldBits(c.channel), before.FieldBits(c.channel));
  }
}

const WriteCase kWrites[] = {
    {"SignedFieldNegative", 0, -90, true},
    {"ScaledFieldStep", 7, 4000, true},
    {"WholeUnsignedRange", 3, 4294967295.0, true},
    {"NegatedField", 30, -255, true},
    {"NegativeZeroOfTheNegatedField", 33, -0.0, true},
    {"PositiveZeroOfTheNegatedField", 33, 0.0, false},
    {"BetweenScaleSteps", 7, 4010, false},
    {"BeyondTheField", 0, 4294967295.0, false},
    {"BelowAnUnsignedField", 1, -1, false},
    {"Fraction", 5, 0.5, false},
    {"Huge", 3, 1e300, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ChannelValueWrites, testing::ValuesIn(kWrites),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChannelValues, EqualWhenEveryChannelReadsTheSameHoweverKept) {
  ChannelValues in_fields;
  ChannelValues with_odd;
  in_fields[7] = 4000;
  with_odd[7] = 4000;
  with_odd[5] = 0.5;  // moves every value of this one to its side array
  EXPECT_NE(in_fields, with_odd);
  with_odd[5] = 0;
  EXPECT_EQ(in_fields, with_odd);
  const ChannelValues copy = with_odd;
  EXPECT_EQ(copy, in_fields);
  with_odd[5] = 3;
  EXPECT_EQ(std::as_const(copy)[5], 0);  // copies do not share the side array
}

// Reading all channels at once gives what reading them one by one gives, for fields with every
// bit pattern (signs, widths, negative scales) and for values kept in the side array.
TEST(ChannelValues, ReadAllReadsEveryChannelAsOneByOne) {
  std::mt19937 rng(17);
  for (int round = 0; round < 200; ++round) {
    ChannelValues values;
    for (int c = 0; c < core::kChannelCount; ++c) values.SetFieldBits(c, rng());
    if (round % 50 == 0) values[3] = 0.25;  // fits no field
    std::array<double, core::kChannelCount> all{};
    values.ReadAll(all);
    for (std::size_t c = 0; c < all.size(); ++c) {
      ASSERT_EQ(all[c], std::as_const(values)[c]) << "channel " << c << " round " << round;
    }
  }
}

TEST(ObcTimeText, RegionalTextOfTheOnBoardSecondsAndNothingForAnEmptySlot) {
  const core::RegionalDateFormat format("C");
  core::TelemetryRecord record;
  EXPECT_EQ(core::ObcTimeText(record, format), "");
  record.obc_time = {1658311872, true};
  EXPECT_EQ(core::ObcTimeText(record, format), "07/20/22 10:11:12");
  record.obc_time = {std::numeric_limits<std::uint32_t>::max(), true};
  EXPECT_EQ(core::ObcTimeText(record, format), "02/07/06 06:28:15");
}

}  // namespace
