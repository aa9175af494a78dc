#include "tools/beacon_generator_files.hpp"

#include <gtest/gtest.h>

#include <set>

#include "sources/kiss_capture.hpp"
#include "sources/kiss_format.hpp"
#include "sources/satnogs_csv.hpp"
#include "tests/support/session_fixture.hpp"

namespace {

std::vector<std::string> RxTimes(const core::Session& session) {
  std::vector<std::string> times;
  for (int n = 1; n <= session.RecordCount(); ++n)
    times.push_back(session.records.Slot(n)->rx_time);
  return times;
}

struct CaptureCase {
  const char* name;
  friend void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }
  tools::TimestampStyle style;
  std::vector<std::size_t> rx_time_lengths;  // beacon after beacon, repeating
};

class GeneratedCaptureTest : public test_support::SessionFixture,
                             public testing::TestWithParam<CaptureCase> {};

TEST_P(GeneratedCaptureTest, EveryBeaconDecodesWithItsOwnTime) {
  tools::CaptureOptions options;
  options.beacons = 40;
  options.timestamps = GetParam().style;
  sources::ReadKissBytes(session, tools::MakeCapture(options));
  ASSERT_EQ(session.RecordCount(), 40);
  EXPECT_EQ(session.display.frame_log.LineCount(), 40u);
  const std::vector<std::string> times = RxTimes(session);
  const std::vector<std::size_t>& lengths = GetParam().rx_time_lengths;
  for (std::size_t k = 0; k < times.size(); ++k)
    EXPECT_EQ(times[k].size(), lengths[k % lengths.size()]) << k;
  if (lengths[0] > 0) {
    EXPECT_EQ(std::set<std::string>(times.begin(), times.end()).size(), times.size());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratedCaptureTest,
    // "2022-07-20 10:11:12.000 UTC" for text stamps, "07/20/22 10:11:12.000 UTC" for numeric ones.
    testing::Values(CaptureCase{"Text", tools::TimestampStyle::kText, {27}},
                    CaptureCase{"Numeric", tools::TimestampStyle::kNumeric, {25}},
                    CaptureCase{"Mixed", tools::TimestampStyle::kMixed, {27, 25}},
                    CaptureCase{"None", tools::TimestampStyle::kNone, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GeneratedCapture, TextStampsRiseAndSpecialBeaconsGoEscaped) {
  tools::CaptureOptions options;
  options.beacons = 8;
  options.special_every = 2;
  const std::string capture = tools::MakeCapture(options);
  const std::vector<std::string_view> pieces = sources::SplitKissPieces(capture);
  ASSERT_EQ(pieces.size(), 8u * 4u - 1u);  // stamp, beacon, and the empty runs between frames
  std::string previous;
  int escaped_beacons = 0;
  for (std::size_t k = 0; k < pieces.size(); k += 4) {
    const std::string stamp(pieces[k].substr(1));
    EXPECT_EQ(stamp.size(), 27u);
    EXPECT_GT(stamp, previous);
    previous = stamp;
    const std::string beacon = sources::KissUnescape(pieces[k + 2]);
    EXPECT_EQ(beacon.size(), 253u);
    if (beacon.find('\xC0') != std::string::npos && beacon.find('\xDB') != std::string::npos)
      ++escaped_beacons;
  }
  EXPECT_GE(escaped_beacons, 4);
}

TEST(GeneratedCapture, NumericStampsHoldTheReceptionMillis) {
  tools::CaptureOptions options;
  options.beacons = 3;
  options.timestamps = tools::TimestampStyle::kNumeric;
  options.start_utc_seconds = 1658311872;
  const std::string capture = tools::MakeCapture(options);
  const std::vector<std::string_view> pieces = sources::SplitKissPieces(capture);
  const auto first = sources::NumericTimestamp(sources::KissUnescape(pieces[0]));
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 1658311872000u);
}

TEST(GeneratedCapture, SameSeedSameBytesOtherSeedOtherBytes) {
  tools::CaptureOptions options;
  const std::string first = tools::MakeCapture(options);
  EXPECT_EQ(tools::MakeCapture(options), first);
  options.seed = 2;
  EXPECT_NE(tools::MakeCapture(options), first);
}

TEST(GeneratedCapture, BothSatellitesAppear) {
  test_support::SessionFixture fixture;
  tools::CaptureOptions options;
  options.beacons = 20;
  const std::string capture = tools::MakeCapture(options);
  const std::vector<std::string_view> pieces = sources::SplitKissPieces(capture);
  std::set<std::string> names;
  for (std::size_t k = 2; k < pieces.size(); k += 4) {
    sources::ReadKissBytes(fixture.session, "\xC0" + std::string(pieces[k]) + "\xC0");
  }
  // The window's label names the record it shows; each record knows its own sender.
  for (int n = 1; n <= fixture.session.RecordCount(); ++n) {
    names.insert(std::string(core::SatelliteText(fixture.session.records.Slot(n)->satellite)));
  }
  EXPECT_EQ(names, (std::set<std::string>{"ORVANIX", "PELIKO-5"}));
}

std::vector<std::string> Lines(const std::string& text, std::string_view line_end) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find(line_end, start);
    lines.push_back(text.substr(start, end - start));
    start = end + line_end.size();
  }
  return lines;
}

struct ExportCase {
  const char* name;
  friend void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }
  bool four_fields;
  bool crlf;
  bool header;
};

class GeneratedExportTest : public test_support::SessionFixture,
                            public testing::TestWithParam<ExportCase> {};

TEST_P(GeneratedExportTest, NewestFirstWithRepeatsAndTheChosenFields) {
  tools::ExportOptions options;
  options.lines = 60;
  options.repeat_percent = 25;
  options.four_fields = GetParam().four_fields;
  options.crlf = GetParam().crlf;
  options.header = GetParam().header;
  const std::string text = tools::MakeExport(options);
  EXPECT_EQ(text.find("\r\n") != std::string::npos, GetParam().crlf);
  std::vector<std::string> lines = Lines(text, GetParam().crlf ? "\r\n" : "\n");
  if (GetParam().header) {
    EXPECT_EQ(lines.front().substr(0, 9), "timestamp");
    lines.erase(lines.begin());
  }
  ASSERT_EQ(lines.size(), 60u);
  std::size_t repeats = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    EXPECT_TRUE(sources::StartsWithSatnogsTime(line)) << line;
    EXPECT_EQ(sources::SatnogsHexField(line).size(), 504u);
    EXPECT_EQ(std::count(line.begin(), line.end(), '|'), GetParam().four_fields ? 3 : 1);
    if (i > 0) {
      EXPECT_LE(line.substr(0, 19), lines[i - 1].substr(0, 19));
      repeats += line == lines[i - 1];
    }
  }
  EXPECT_GT(repeats, 0u);

  std::string crlf_text;
  for (const std::string& line : lines) crlf_text += line + "\r\n";
  sources::ReadSatnogsText(session, crlf_text);
  EXPECT_EQ(session.RecordCount(), static_cast<int>(lines.size() - repeats));
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratedExportTest,
                         testing::Values(ExportCase{"TwoFieldsLf", false, false, false},
                                         ExportCase{"FourFieldsCrLf", true, true, false},
                                         ExportCase{"FourFieldsHeader", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Beacons worked out by hand: the builder writes each kind of field where and how the decoder
// reads it (FrameBuffer index i is frame byte i - 1).
struct BuiltFieldCase {
  const char* name;
  int channel;
  double value;
  std::vector<std::pair<int, std::uint8_t>> bytes;  // FrameBuffer index, byte
  friend void PrintTo(const BuiltFieldCase& c, std::ostream* out) { *out << c.name; }
};

class BuiltBeacon : public testing::TestWithParam<BuiltFieldCase> {};

TEST_P(BuiltBeacon, PutsTheChannelIntoItsFieldBytes) {
  tools::BeaconFields fields;
  tools::SetChannel(fields, GetParam().channel, GetParam().value);
  const std::vector<std::uint8_t> frame = tools::MakeBeacon(fields);
  ASSERT_EQ(frame.size(), 252u);
  for (auto [index, byte] : GetParam().bytes) {
    EXPECT_EQ(frame[static_cast<std::size_t>(index - 1)], byte) << "index " << index;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuiltBeacon,
    testing::Values(BuiltFieldCase{"SignedTwoBytes", 0, -2, {{27, 0xFE}, {28, 0xFF}}},
                    BuiltFieldCase{"FourBytesLittleEndian",
                                   3,
                                   0x12345678,
                                   {{31, 0x78}, {32, 0x56}, {33, 0x34}, {34, 0x12}}},
                    BuiltFieldCase{"TwentyMillivoltSteps", 7, 4000, {{40, 200}}},
                    BuiltFieldCase{"SignedByteTimesSeventeen", 31, -34, {{69, 0xFE}}},
                    BuiltFieldCase{"RssiMagnitude", 30, -90, {{68, 90}}},
                    BuiltFieldCase{"MessageRssiApartFromTheOthers", 33, -255, {{119, 0xFF}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuiltBeacon, OnBoardTimeAndMessageSitBetweenTheFields) {
  tools::BeaconFields fields;
  fields.obc_time = 0x62D7D4C0;
  fields.message = "AB";
  const std::vector<std::uint8_t> frame = tools::MakeBeacon(fields);
  EXPECT_EQ(std::vector<std::uint8_t>(frame.begin() + 22, frame.begin() + 26),
            (std::vector<std::uint8_t>{0xC0, 0xD4, 0xD7, 0x62}));
  EXPECT_EQ(frame[119], 'A');
  EXPECT_EQ(frame[120], 'B');
  EXPECT_EQ(frame[121], 0);
  EXPECT_EQ(frame[251], 0);
}

}  // namespace
