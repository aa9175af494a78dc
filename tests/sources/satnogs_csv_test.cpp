#include "sources/satnogs_csv.hpp"

#include <gtest/gtest.h>

#include "sources/batch_opening.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::Hex;

// "yyyy-MM-dd HH:mm:ss" for second `s` of 2022-07-20 10:00.
std::string Time(int s) {
  char text[24];
  std::snprintf(text, sizeof text, "2022-07-20 10:%02d:%02d", s / 60 % 60, s % 60);
  return text;
}

std::string Line(int s, std::string_view hex) { return Time(s) + "|" + std::string(hex); }

std::string BeaconHex(int channel_zero) {
  tools::BeaconFields fields;
  tools::SetChannel(fields, 0, channel_zero);
  return Hex(test_support::BeaconText(fields));
}

class SatnogsCsvTest : public test_support::SessionFixture, public testing::Test {
 protected:
  void Read(std::string_view text) { sources::ReadSatnogsText(session, text); }
  const core::FrameLog& Log() const { return session.display.frame_log; }
  // The log lines of the frames, after the two summaries and the empty line.
  std::vector<std::string> FrameLines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 3; i < Log().LineCount(); ++i) lines.emplace_back(Log().Line(i));
    return lines;
  }
};

struct SummaryCase {
  const char* name;
  friend void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }
  std::string text;
  std::string in_file;
  std::string kept;
  std::vector<std::string> times_taken;  // in the order taken
};

class SatnogsSummaryTest : public SatnogsCsvTest,
                           public testing::WithParamInterface<SummaryCase> {};

TEST_P(SatnogsSummaryTest, CountsLinesAndTakesThemOldestFirst) {
  const SummaryCase& c = GetParam();
  Read(c.text);
  ASSERT_GE(Log().LineCount(), 3u);
  EXPECT_EQ(Log().Line(0), "records from SatNOGS: " + c.in_file);
  EXPECT_EQ(Log().Line(1), "after removing duplicates: " + c.kept);
  EXPECT_EQ(Log().Line(2), "");
  std::vector<std::string> times;
  for (const std::string& line : FrameLines()) times.push_back(line.substr(0, line.find(" | ")));
  EXPECT_EQ(times, c.times_taken);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsSummaryTest,
    testing::Values(
        SummaryCase{"ThreeLinesAllTaken",
                    Line(3, "41") + "\r\n" + Line(2, "42") + "\r\n" + Line(1, "43") + "\r\n",
                    "3",
                    "3",
                    {Time(1), Time(2), Time(3)}},
        SummaryCase{"OneLine", Line(1, "41") + "\r\n", "1", "1", {Time(1)}},
        SummaryCase{"OneLineWithoutLineEnd", Line(1, "41"), "1", "1", {Time(1)}},
        SummaryCase{"LastLineWithoutLineEndTaken",
                    Line(2, "41") + "\r\n" + Line(1, "42"),
                    "2",
                    "2",
                    {Time(1), Time(2)}},
        SummaryCase{"EmptyFile", "", "0", "0", {}},
        SummaryCase{"HeaderNotCounted",
                    "timestamp|frame|observation_id|station\r\n" + Line(1, "41") + "\r\n",
                    "1",
                    "1",
                    {Time(1)}},
        SummaryCase{"HeaderAlone", "timestamp|frame\r\n", "0", "0", {}},
        SummaryCase{"RepeatInARowTakenOnce",
                    Line(2, "41") + "\r\n" + Line(1, "42") + "\r\n" + Line(1, "42") + "\r\n",
                    "3",
                    "2",
                    {Time(1), Time(2)}},
        SummaryCase{"RepeatApartTakenTwice",
                    Line(1, "41") + "\r\n" + Line(2, "42") + "\r\n" + Line(1, "41") + "\r\n",
                    "3",
                    "3",
                    {Time(1), Time(2), Time(1)}},
        SummaryCase{"LfEndsLinesToo",
                    Line(2, "41") + "\n" + Line(1, "42") + "\n",
                    "2",
                    "2",
                    {Time(1), Time(2)}},
        SummaryCase{"OldestFirstTakenFromTheStart",
                    Line(1, "41") + "\n" + Line(2, "42") + "\n" + Line(3, "43") + "\n",
                    "3",
                    "3",
                    {Time(1), Time(2), Time(3)}},
        SummaryCase{"OldestFirstWithHeaderRepeatAndACutLastLine",
                    "timestamp|frame|observation_id|observer\n" + Line(1, "41") + "\n" +
                        Line(2, "42") + "\n" + Line(2, "42") + "\n" + "2022-07-20 10:0",
                    "4",
                    "3",
                    {Time(1), Time(2), "2022-07-20 10:0"}},
        SummaryCase{"SameTimeFirstAndLastKeepsTheExportOrder",
                    Line(1, "41") + "\n" + Line(0, "42") + "\n" + Line(1, "43") + "\n",
                    "3",
                    "3",
                    {Time(1), Time(0), Time(1)}},
        SummaryCase{"BlankLinesCount",
                    Line(2, "41") + "\n\n" + Line(1, "42") + "\r",
                    "3",
                    "3",
                    {Time(1), "", Time(2)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SatnogsCsvTest, UnreadableFileLogsMinusOneAndTakesNothing) {
  test_support::TempFolder folder;
  platform.busy_pointer = false;
  session.display.checked_button = 4;
  sources::ReadSatnogsCsv(session, folder.File("missing.csv"));
  ASSERT_EQ(Log().LineCount(), 3u);
  EXPECT_EQ(Log().Line(0), "records from SatNOGS: -1");
  EXPECT_EQ(Log().Line(1), "after removing duplicates: -1");
  EXPECT_EQ(session.display.checked_button, 0);
  EXPECT_FALSE(platform.busy_pointer);
  EXPECT_EQ(platform.yields, 1);
}

TEST_F(SatnogsCsvTest, EmptyFileHasNoLines) {
  test_support::TempFolder folder;
  session.display.checked_button = 4;
  sources::ReadSatnogsCsv(session, folder.Write("empty.csv", ""));
  EXPECT_EQ(Log().Text(), "records from SatNOGS: 0\r\nafter removing duplicates: 0\r\n\r\n");
  EXPECT_EQ(session.display.checked_button, 0);
}

TEST_F(SatnogsCsvTest, BeaconLineBecomesARecordWithTheLineTime) {
  Read(Line(5, BeaconHex(33)) + "\r\n");
  ASSERT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(session.records.Slot(1)->rx_time, Time(5));
  EXPECT_EQ(session.records.Slot(1)->values[0], 33);
  const int byte17 = session.frame_buffer.At(17);
  EXPECT_EQ(FrameLines(),
            std::vector<std::string>{Time(5) + " | 252 -> " + std::to_string(byte17)});
  EXPECT_EQ(session.current_rx_time, Time(5));
}

TEST_F(SatnogsCsvTest, FourFieldLineDecodesItsHexField) {
  Read(Line(5, BeaconHex(12)) + "|4123456|DL0ABC\r\n" + Line(4, BeaconHex(11)) + "||\r\n");
  ASSERT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(session.records.Slot(1)->values[0], 11);
  EXPECT_EQ(session.records.Slot(2)->values[0], 12);
}

TEST_F(SatnogsCsvTest, ObserverOfTheFourFieldFormNamesTheReceiver) {
  Read(Line(4, BeaconHex(14)) + "|4124|OK1XYZ\n" + Line(3, BeaconHex(13)) + "\n" +
       Line(2, BeaconHex(12)) + "||\n" + Line(1, BeaconHex(11)) + "|4123|DL0ABC-7\n" +
       Line(0, BeaconHex(10)) + "|4123|OK1XYZ\n");
  ASSERT_EQ(session.RecordCount(), 5);
  std::vector<std::string> receivers;
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(session.records.Slot(n)->values[0], 9 + n);
    receivers.emplace_back(session.receivers.Name(session.records.Slot(n)->receiver));
  }
  EXPECT_EQ(receivers, (std::vector<std::string>{"satnogs:OK1XYZ", "satnogs:DL0ABC-7", "", "",
                                                 "satnogs:OK1XYZ"}));
  // What follows a file's reading is no frame of a receiver.
  EXPECT_EQ(session.current_receiver, 0);
}

// Hundreds of observers do not take every receiver number: past the SatNOGS share they are one
// receiver, those named before keep their names, and a live receiver still gets a name of its own.
TEST_F(SatnogsCsvTest, ObserversBeyondTheirShareOfReceiverNamesAreOne) {
  std::string text;
  const int observers = static_cast<int>(sources::kSatnogsReceiverNames) + 40;
  for (int s = observers; s >= 1; --s) {
    text += Line(s, BeaconHex(s % 100)) + "|1|GS-" + std::to_string(s) + "\n";
  }
  text = Line(observers + 1, BeaconHex(1)) + "|1|GS-1\n" + text;  // the first observer again
  Read(text);
  ASSERT_EQ(session.RecordCount(), observers + 1);
  const auto receiver = [&](int n) {
    return std::string(session.receivers.Name(session.records.Slot(n)->receiver));
  };
  EXPECT_EQ(receiver(1), "satnogs:GS-1");
  EXPECT_EQ(receiver(static_cast<int>(sources::kSatnogsReceiverNames)),
            "satnogs:GS-" + std::to_string(sources::kSatnogsReceiverNames));
  EXPECT_EQ(receiver(static_cast<int>(sources::kSatnogsReceiverNames) + 1),
            "satnogs:(other stations)");
  EXPECT_EQ(receiver(observers), "satnogs:(other stations)");
  EXPECT_EQ(receiver(observers + 1), "satnogs:GS-1");
  EXPECT_EQ(session.receivers.Name(session.receivers.Id("127.0.0.1:8001")), "127.0.0.1:8001");
}

struct FrameCase {
  const char* name;
  friend void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }
  std::string hex;
  std::size_t length;
  std::vector<int> frame_bytes;  // FrameBuffer from index 1 on
  int records;
};

class SatnogsFrameTest : public SatnogsCsvTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(SatnogsFrameTest, BuildsTheFrameFromHexPairs) {
  const FrameCase& c = GetParam();
  session.frame_buffer.Set(17, 99);
  Read(Line(1, c.hex) + "\r\n");
  for (std::size_t j = 0; j < c.frame_bytes.size(); ++j) {
    EXPECT_EQ(session.frame_buffer.At(static_cast<int>(j + 1)), c.frame_bytes[j]) << j;
  }
  const std::string tail = " -> " + std::to_string(session.frame_buffer.At(17));
  EXPECT_EQ(FrameLines(),
            std::vector<std::string>{Time(1) + " | " + std::to_string(c.length) + tail});
  EXPECT_EQ(session.RecordCount(), c.records);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsFrameTest,
    testing::Values(FrameCase{"OddHexLastDigitAlone", "ABC", 2, {0xAB, 0x0C}, 0},
                    FrameCase{"LowerCaseHex", "abff", 2, {0xAB, 0xFF}, 0},
                    FrameCase{"NonHexPairCountsAsZero", "ZZ41", 2, {0x00, 0x41}, 0},
                    FrameCase{"HexDigitBeforeNonHexCounts", "4Z", 1, {0x04}, 0},
                    FrameCase{"NoHex", "", 0, {}, 0},
                    FrameCase{"Frame251NotDecoded", BeaconHex(1).substr(0, 502), 251, {}, 0},
                    FrameCase{"Frame253NotDecoded", BeaconHex(1) + "00", 253, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SatnogsCsvTest, ShortLineLogsLengthZeroAndTheEarlierByte17) {
  session.frame_buffer.Set(17, 99);
  Read(Line(1, "") + "\r\n" + "2022-07-20 10:00\r\n");
  EXPECT_EQ(FrameLines(),
            (std::vector<std::string>{"2022-07-20 10:00 | 0 -> 99", Time(1) + " | 0 -> 99"}));
}

TEST_F(SatnogsCsvTest, YieldsAtTheStartAndAtEveryHundredthLine) {
  std::string text;
  for (int s = 1000; s >= 1; --s) text += Line(s, "41") + "\r\n";
  std::vector<std::string> counters;
  std::vector<std::size_t> logged;
  platform.on_yield = [&] {
    counters.push_back(session.display.record_counter);
    logged.push_back(Log().LineCount());
  };
  session.display.record_counter = "start";
  Read(text);
  const std::vector<std::string> expected = {"start", "1000", "900", "800", "700", "600",
                                             "500",   "400",  "300", "200", "100"};
  EXPECT_EQ(counters, expected);
  // Lines taken before a yield are in FrameLog when other handlers run.
  EXPECT_EQ(logged[2], 3u + 100u);
  EXPECT_EQ(Log().LineCount(), 3u + 1000u);
  EXPECT_EQ(FrameLines().front().substr(0, 19), Time(1));
}

TEST(RemoveRepeats, KeepsPositionsOneOnWithoutConsecutiveRepeats) {
  core::DisplayModel display;
  const std::vector<std::string_view> lines = {"header", "a", "a", "b", "a", "a"};
  const auto kept = sources::RemoveRepeats(lines, display);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (std::vector<std::string_view>{"a", "b", "a"}));
  EXPECT_EQ(display.record_counter, "5");
}

TEST(RemoveRepeats, FailsBelowOneLine) {
  core::DisplayModel display;
  const std::vector<std::string_view> only_header = {"header"};
  EXPECT_FALSE(sources::RemoveRepeats(only_header, display));
  EXPECT_FALSE(sources::RemoveRepeats({}, display));
}

TEST(RemoveRepeats, ComparesExactly) {
  core::DisplayModel display;
  const std::vector<std::string_view> lines = {"", "ab", "AB", "ab "};
  EXPECT_EQ(sources::RemoveRepeats(lines, display)->size(), 3u);
}

struct TimeCase {
  std::string line;
  bool starts_with_time;
  friend void PrintTo(const TimeCase& c, std::ostream* os) { *os << c.line; }
};

class StartsWithSatnogsTimeTest : public testing::TestWithParam<TimeCase> {};

TEST_P(StartsWithSatnogsTimeTest, RecognisesTheTimestampForm) {
  EXPECT_EQ(sources::StartsWithSatnogsTime(GetParam().line), GetParam().starts_with_time)
      << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartsWithSatnogsTimeTest,
                         testing::Values(TimeCase{"2021-03-31 23:18:23|6F", true},
                                         TimeCase{"2021-03-31 23:18:23", true},
                                         TimeCase{"2021-03-31 23:18:2", false},
                                         TimeCase{"2021-03-31T23:18:23|6F", false},
                                         TimeCase{"timestamp|frame", false},
                                         TimeCase{"\xEF\xBB\xBF"
                                                  "2021-03-31 23:18:23|6F",
                                                  false},
                                         TimeCase{"", false}));

// The export as the repository keeps it: LF line ends, newest first, 4,425 lines.
class RealExportTest : public SatnogsCsvTest {
 protected:
  static std::string ExportText() {
    return test_support::TempFolder::Read(std::string(TLM_TEST_DATA_DIR) +
                                          "/satnogs/44420-266-20210409T074243Z-all.csv");
  }
};

TEST_F(RealExportTest, IsTakenWholeWithItsLfLineEnds) {
  const std::string original = ExportText();
  ASSERT_FALSE(original.empty());
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < original.size();) {
    const std::size_t end = original.find('\n', start);
    lines.push_back(original.substr(start, end - start));
    start = end + 1;
  }
  std::size_t distinct_in_a_row = 0;
  for (std::size_t i = 0; i < lines.size(); ++i)
    distinct_in_a_row += i == 0 || lines[i] != lines[i - 1];

  test_support::TempFolder folder;
  const std::string path = folder.Write("export.csv", original);
  const sources::FileOutcome outcome = sources::ReadSatnogsCsv(session, path);
  EXPECT_EQ(test_support::TempFolder::Read(path), original);
  EXPECT_TRUE(outcome.Read());
  EXPECT_EQ(outcome.beacons + outcome.skipped, static_cast<long long>(lines.size()));

  EXPECT_EQ(Log().Line(0), "records from SatNOGS: " + std::to_string(lines.size()));
  EXPECT_EQ(lines.size(), 4425u);
  EXPECT_EQ(Log().Line(1), "after removing duplicates: " + std::to_string(distinct_in_a_row));
  const std::vector<std::string> frames = FrameLines();
  ASSERT_EQ(frames.size(), distinct_in_a_row);
  // Oldest first: the file's last line comes first, its first line (the newest) last.
  const auto expected_line = [](const std::string& line) {
    const std::size_t hex_digits = line.size() - 20;
    return line.substr(0, 19) + " | " + std::to_string((hex_digits + 1) / 2) + " -> ";
  };
  EXPECT_EQ(frames.front().substr(0, expected_line(lines.back()).size()),
            expected_line(lines.back()));
  EXPECT_EQ(frames.back().substr(0, expected_line(lines.front()).size()),
            expected_line(lines.front()));
  EXPECT_EQ(session.current_rx_time, lines.front().substr(0, 19));
  EXPECT_EQ(session.RecordCount(), 0);
}

}  // namespace
