// The streaming readers of the batch mode against the whole-file readers of the window: for
// every input and every chunk size, the same log, the same records in the same order, the same
// counts and the same last-beacon texts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/channel_selection.hpp"
#include "sources/byte_file.hpp"
#include "sources/chunked_file.hpp"
#include "sources/kiss_capture.hpp"
#include "sources/satnogs_csv.hpp"
#include "sources/satnogs_stream_reader.hpp"
#include "sources/stream_log.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::Bytes;
using test_support::Hex;
using test_support::KissEncode;
using test_support::TempFolder;

// What a reading leaves behind that an output shows.
struct Reading {
  std::string log;
  std::vector<std::string> records;  // in the order decoded
  long long beacons = 0;
  long long skipped = 0;
  long long too_long = 0;
  std::string error;
  std::string rx_time;
  std::string message;
  std::string satellite;
};

void ExpectSame(const Reading& streamed, const Reading& whole) {
  EXPECT_EQ(streamed.log, whole.log);
  EXPECT_EQ(streamed.records, whole.records);
  EXPECT_EQ(streamed.beacons, whole.beacons);
  EXPECT_EQ(streamed.skipped, whole.skipped);
  EXPECT_EQ(streamed.too_long, whole.too_long);
  EXPECT_EQ(streamed.error, whole.error);
  EXPECT_EQ(streamed.rx_time, whole.rx_time);
  EXPECT_EQ(streamed.message, whole.message);
  EXPECT_EQ(streamed.satellite, whole.satellite);
}

std::string RecordText(const core::TelemetryRecord& record) {
  std::string text(record.rx_time.view());
  text += '|' + std::to_string(record.obc_time.seconds);
  text += "|receiver " + std::to_string(record.receiver);
  for (const double value : record.values) text += '|' + std::to_string(value);
  return text;
}

void TakeTexts(const core::Session& session, const sources::FileOutcome& outcome,
               Reading& reading) {
  reading.beacons = outcome.beacons;
  reading.skipped = outcome.skipped;
  reading.too_long = outcome.too_long;
  reading.error = outcome.error;
  reading.rx_time = session.current_rx_time;
  reading.message = session.display.message_text;
  reading.satellite = session.display.satellite_name;
}

enum class Kind { kKiss, kSatnogs };

Reading ReadWhole(Kind kind, const std::string& bytes) {
  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  const sources::FileOutcome outcome = kind == Kind::kKiss
                                           ? sources::ReadKissBytes(session, bytes)
                                           : sources::ReadSatnogsText(session, bytes);
  Reading reading;
  reading.log = session.display.frame_log.Text();
  for (int n = 1; n <= session.RecordCount(); ++n) {
    reading.records.push_back(RecordText(*session.records.Slot(n)));
  }
  TakeTexts(session, outcome, reading);
  return reading;
}

// As the batch mode reads: the file in chunks of `chunk_bytes`, each record taken out of the
// store as soon as it is decoded.
Reading ReadStreamed(Kind kind, const std::string& bytes, std::size_t chunk_bytes) {
  TempFolder folder;
  const std::string path = folder.File("input");
  test_support::WriteBytes(path, bytes);
  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  Reading reading;
  // The batch keeps the first record (and its texts) to show it after the last file.
  std::optional<core::TelemetryRecord> first;
  core::RecordTexts first_texts;
  const auto take_record = [&] {
    const int n = session.RecordCount();
    reading.records.push_back(RecordText(*session.records.Slot(n)));
    if (!first) {
      first.emplace(*session.records.Slot(n));
      if (const core::RecordTexts* texts = session.record_texts.For(n)) first_texts = *texts;
    }
    session.records.Clear();
  };
  sources::FileOutcome outcome;
  {
    sources::StreamLog log([&reading](std::string_view text) { reading.log.append(text); });
    sources::ChunkedFile file(chunk_bytes);
    EXPECT_EQ(file.Open(path), "");
    outcome = kind == Kind::kKiss ? sources::ReadKissStream(session, file, log, take_record)
                                  : sources::ReadSatnogsStream(session, file, log, take_record);
  }
  // As the batch ends: record 1 back in the store, shown as after opening the file whole.
  if (first) {
    session.records.AppendSlot() = *first;
    session.record_texts.Keep(1, first_texts.destination, first_texts.message);
  }
  core::ShowChannelZeroAfterFile(session);
  TakeTexts(session, outcome, reading);
  return reading;
}

struct StreamCase {
  const char* name;
  Kind kind;
  std::string (*bytes)();
};

constexpr std::size_t kChunkSizes[] = {1, 2, 3, 5, 7, 64, std::size_t{1} << 20};

class StreamEqualsWholeFile : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamEqualsWholeFile, ForEveryChunkSize) {
  const std::string bytes = GetParam().bytes();
  const Reading whole = ReadWhole(GetParam().kind, bytes);
  for (const std::size_t chunk : kChunkSizes) {
    SCOPED_TRACE("chunks of " + std::to_string(chunk));
    ExpectSame(ReadStreamed(GetParam().kind, bytes, chunk), whole);
  }
}

std::string Beacon(int channel_zero, const char* source = "TK9WMA") {
  tools::BeaconFields fields = test_support::BeaconWithSpecialBytes();
  tools::SetChannel(fields, 0, channel_zero);
  fields.source = source;
  return test_support::BeaconText(fields);
}

std::string SatnogsLine(int second, std::string_view frame) {
  return "2022-07-20 10:11:" + std::to_string(10 + second) + "|" + Hex(frame) + "|4123|DL0ABC";
}

const StreamCase kStreamCases[] = {
    {"KissStampsAndEscapesOfEveryKind", Kind::kKiss,
     [] {
       // The count 0x...C0DB... travels escaped, so a chunk may end between FESC and TFEND.
       return test_support::TextStampFrame("2022-07-20 10:11:12.005 UTC") +
              KissEncode(0x00, Beacon(1)) + test_support::NumericStampFrame(0x0182C0DB1234ULL) +
              KissEncode(0x00, Beacon(2, "TK9WMB")) + KissEncode(0x00, Beacon(3));
     }},
    {"KissBytesOutsideFramesAndACutOffLastFrame", Kind::kKiss,
     [] {
       const std::string last = KissEncode(0x00, Beacon(5));
       return "noise" + KissEncode(0x00, Beacon(4)) + last.substr(0, last.size() / 2);
     }},
    {"KissShortLongAndOddlyEscapedFrames", Kind::kKiss,
     [] {
       return KissEncode(0x00, "AB") + Bytes({0xC0, 0x00, 0x41, 0xDB, 0xC0}) +
              Bytes({0xC0, 0x00, 0xDB, 0xDD, 0xDC, 0xDB, 0x41, 0xC0}) +
              KissEncode(0x00, std::string(400, '\x7E')) + KissEncode(0x00, Beacon(6));
     }},
    {"KissOnlyFends", Kind::kKiss,
     [] {
       return Bytes({0xC0, 0xC0, 0xC0});
     }},
    {"KissEmpty", Kind::kKiss, [] { return std::string(); }},
    {"SatnogsLfWithHeaderAndRepeats", Kind::kSatnogs,
     [] {
       return "timestamp|frame|observation_id|observer\n" + SatnogsLine(3, Beacon(3)) + "\n" +
              SatnogsLine(2, Beacon(2)) + "\n" + SatnogsLine(2, Beacon(2)) + "\n" +
              SatnogsLine(2, Beacon(2)) + "\n" + SatnogsLine(1, Beacon(1, "TK9WMB")) + "\n";
     }},
    {"SatnogsCrLfWithoutHeader", Kind::kSatnogs,
     [] {
       return SatnogsLine(2, Beacon(2)) + "\r\n" + SatnogsLine(1, Beacon(1)) + "\r\n" +
              SatnogsLine(1, Beacon(1)) + "\r\n";
     }},
    {"SatnogsCrOnlyWithoutLastLineEnd", Kind::kSatnogs,
     [] { return SatnogsLine(2, Beacon(2)) + "\r" + SatnogsLine(1, Beacon(1)); }},
    {"SatnogsMixedLineEndsAndEmptyLines", Kind::kSatnogs,
     [] {
       return SatnogsLine(4, Beacon(4)) + "\n\r" + SatnogsLine(3, Beacon(3)) + "\r\r\n" +
              SatnogsLine(2, "\x96\xA4") + "\n\n" + SatnogsLine(1, Beacon(1)) + "\r\n\n\r";
     }},
    {"SatnogsShortFramesKeepTheBufferOfTheFrameBefore", Kind::kSatnogs,
     [] {
       return SatnogsLine(3, "\x01\x02\x03") + "\n" + "2022-07-20 10:11:12|ABC\n" +
              "2022-07-20 10:11:11|zz12\n" + SatnogsLine(1, Beacon(1)) + "\n";
     }},
    {"SatnogsEmptyFirstLineIsTheHeader", Kind::kSatnogs,
     [] { return "\n" + SatnogsLine(1, Beacon(1)) + "\n"; }},
    {"SatnogsOldestFirstAsTheMirrorWrites", Kind::kSatnogs,
     [] {
       return SatnogsLine(1, Beacon(1)) + "\n" + SatnogsLine(2, Beacon(2)) + "|4124|OK1XYZ\n" +
              SatnogsLine(2, Beacon(2)) + "|4124|OK1XYZ\n" + SatnogsLine(3, Beacon(3)) + "\n";
     }},
    {"SatnogsOldestFirstWithHeaderLongLineAndACutLastLine", Kind::kSatnogs,
     [] {
       return "timestamp|frame|observation_id|observer\r\n" + SatnogsLine(1, Beacon(1)) + "\n" +
              std::string(sources::kSatnogsLineLimit + 1, 'x') + "\n" + SatnogsLine(3, Beacon(3)) +
              "\n" + SatnogsLine(4, Beacon(4)).substr(0, 100);
     }},
    {"SatnogsHeaderOnly", Kind::kSatnogs, [] { return std::string("timestamp|frame\r\n"); }},
    {"SatnogsOnlyLineEnds", Kind::kSatnogs, [] { return std::string("\r\n\n"); }},
    {"SatnogsEmpty", Kind::kSatnogs, [] { return std::string(); }},
    {"SatnogsLinesOverTheLimitAmongBeacons", Kind::kSatnogs,
     [] {
       // Two equal long lines in a row are two lines: a repeat is never looked for in them.
       const std::string long_line = SatnogsLine(3, std::string(sources::kSatnogsLineLimit, 'x'));
       return std::string(sources::kSatnogsLineLimit + 1, 'h') + "\n" + SatnogsLine(4, Beacon(4)) +
              "\n" + long_line + "\r\n" + long_line + "\r" + SatnogsLine(2, Beacon(2)) + "\n" +
              SatnogsLine(2, Beacon(2)).append(sources::kSatnogsLineLimit, '|') + "\n" +
              SatnogsLine(1, Beacon(1));
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, StreamEqualsWholeFile, testing::ValuesIn(kStreamCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A line of any length costs the streaming reader no more memory than the line limit: both
// passes keep at most that much of it, whatever the chunk size, and hand over its length.
TEST(LongExportLine, IsNeverHeldWholeAndIsSkippedWithItsLength) {
  constexpr std::uint64_t kLength = 16 * sources::kSatnogsLineLimit + 5;
  const std::string chunk(4096, '0');
  const std::string first = "2022-07-20 10:11:12|";
  sources::ExportLineCounter counter;
  std::vector<std::uint64_t> lengths;
  sources::ReverseExportLines reverse([&](std::string_view line, bool, std::uint64_t length) {
    lengths.push_back(length);
    EXPECT_LE(line.size(), sources::kSatnogsLineLimit);
  });
  std::size_t most_held = 0;
  const auto feed = [&](std::string_view piece) {
    counter.Feed(piece);
    most_held = std::max({most_held, counter.HeldBytes(), reverse.HeldBytes()});
  };
  // Forward: "ab\n" then the long line; backward the same bytes from the end.
  feed("ab\n");
  feed(first);
  std::uint64_t fed = 3 + first.size();
  while (fed + chunk.size() <= kLength + 3) {
    feed(chunk);
    fed += chunk.size();
  }
  feed(std::string(kLength + 3 - fed, '0'));
  counter.Finish();
  EXPECT_TRUE(counter.HasHeader());
  EXPECT_EQ(counter.Lines(), 1);
  EXPECT_EQ(counter.Kept(), 1);
  std::uint64_t left = kLength - first.size();
  while (left > 0) {
    const std::size_t take = std::min<std::uint64_t>(left, chunk.size());
    reverse.FeedPreceding(std::string_view(chunk).substr(0, take));
    most_held = std::max(most_held, reverse.HeldBytes());
    left -= take;
  }
  reverse.FeedPreceding("ab\n" + first);
  reverse.Finish();
  EXPECT_EQ(lengths, (std::vector<std::uint64_t>{kLength, 2}));
  EXPECT_LE(most_held, sources::kSatnogsLineLimit + 1);
}

TEST(LongExportLine, IsNamedInTheLogAndInTheOutcome) {
  test_support::SessionFixture fixture;
  const std::string text = SatnogsLine(2, Beacon(2)) + "\n" +
                           SatnogsLine(1, std::string(sources::kSatnogsLineLimit, 'A'));
  const sources::FileOutcome outcome = sources::ReadSatnogsText(fixture.session, text);
  const std::string length =
      std::to_string(SatnogsLine(1, "").size() + 2 * sources::kSatnogsLineLimit);
  EXPECT_NE(fixture.session.display.frame_log.Text().find("line of " + length +
                                                          " characters skipped: over 65536\r\n"),
            std::string::npos);
  EXPECT_EQ(outcome.beacons, 1);
  EXPECT_EQ(outcome.skipped, 1);
  EXPECT_EQ(outcome.too_long, 1);
  sources::FileOutcome named = outcome;
  named.path = "x.csv";
  EXPECT_EQ(sources::FileOutcomeText(named),
            "x.csv: 1 beacon decoded, 1 frame skipped (1 line over 65536 characters)");
}

// The batch tells an unreadable input by these reasons before it reads anything, and they must
// be the reasons the readers give.
TEST(ChunkedFile, RefusesWhatTheWholeFileReaderRefusesWithTheSameReason) {
  TempFolder folder;
  test_support::WriteBytes(folder.File("a.kss"), "x");
  ASSERT_EQ(::mkfifo(folder.File("fifo").c_str(), 0600), 0);
  for (const std::string& path : {folder.File("a.kss"), folder.File("missing.kss"),
                                  folder.Path().string(), folder.File("fifo")}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(sources::UnreadableReason(path), sources::ReadByteFile(path).error);
  }
  EXPECT_EQ(sources::UnreadableReason(folder.File("fifo")), "not a regular file");
}

TEST(ChunkedFile, ChunksCoverTheFileFromEitherEnd) {
  TempFolder folder;
  test_support::WriteBytes(folder.File("f"), "abcdefghij");
  sources::ChunkedFile file(4);
  ASSERT_EQ(file.Open(folder.File("f")), "");
  std::vector<std::string> forward, backward;
  EXPECT_EQ(file.ReadForward([&](std::string_view c) { forward.emplace_back(c); }), "");
  EXPECT_EQ(file.ReadBackward([&](std::string_view c) { backward.emplace_back(c); }), "");
  EXPECT_EQ(forward, (std::vector<std::string>{"abcd", "efgh", "ij"}));
  EXPECT_EQ(backward, (std::vector<std::string>{"ghij", "cdef", "ab"}));
}

}  // namespace
