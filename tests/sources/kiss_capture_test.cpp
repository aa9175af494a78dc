/*
 * Checks reading KISS captures into a session. Frames are split at FEND bytes and unescaped. A
 * 0x09 timestamp frame, in text or as eight count bytes, sets the session's current receive time.
 * Each data frame is logged as that time, " | " and its hex bytes, copied into the frame buffer,
 * and decoded into a record when it carries a 252-byte beacon. ReadKissBytes reads memory,
 * ReadKissFile a file, and ReadKissStream a ChunkedFile through a StreamLog. WriteKissTimestamp
 * writes the current UTC stamp as a timestamp frame. The big-capture tests require all three
 * readers to agree.
 */
#include "sources/kiss_capture.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "sources/chunked_file.hpp"
#include "sources/clock.hpp"
#include "sources/stream_log.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/sources/same_reading.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

using test_support::BeaconText;
using test_support::Bytes;
using test_support::Hex;
using test_support::KissEncode;
using test_support::NumericStampFrame;
using test_support::TextStampFrame;

// 27 characters: the 23-character stamp plus " UTC"; the length checks below count on it.
const std::string kStamp = "2022-07-20 10:11:12.005 UTC";

class KissCaptureTest : public test_support::SessionFixture, public testing::Test {
 protected:
  void Read(std::string_view bytes) { sources::ReadKissBytes(session, bytes); }
  const core::FrameLog& Log() const { return session.display.frame_log; }
  // Records are numbered from 1.
  const core::TelemetryRecord& Record(int n) const { return *session.records.Slot(n); }
  // Puts a mark into the fields the end-of-file actions rewrite.
  void MarkEndOfFileFields() {
    session.display.checked_button = 5;
    session.selected_channel = 5;
    session.display.record_counter = "unchanged";
    platform.busy_pointer = true;
  }
  // After any read these fields must show the end-of-file values: button and channel 0, counter
  // rewritten, busy pointer off.
  void ExpectEndOfFileActionsRan() {
    EXPECT_EQ(session.display.checked_button, 0);
    EXPECT_EQ(session.selected_channel, 0);
    EXPECT_NE(session.display.record_counter, "unchanged");
    EXPECT_FALSE(platform.busy_pointer);
  }
};

TEST_F(KissCaptureTest, TimestampThenBeaconGivesOneLogLineAndOneRecord) {
  tools::BeaconFields fields;
  tools::SetChannel(fields, 7, 4000);
  const std::string beacon = BeaconText(fields);
  Read(TextStampFrame(kStamp) + KissEncode(0x00, beacon));

  ASSERT_EQ(Log().LineCount(), 1u);
  EXPECT_EQ(Log().Line(0), kStamp + " | " + Hex(beacon));
  // Stamp 27 + separator 3 + two hex digits for each of 252 beacon bytes = 534.
  EXPECT_EQ(Log().Line(0).size(), 27u + 3u + 504u);
  EXPECT_EQ(Log().Text().substr(Log().Text().size() - 2), "\r\n");
  ASSERT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(Record(1).rx_time, kStamp);
  EXPECT_EQ(Record(1).values[7], 4000);
  // The frame buffer holds the command byte at index 0 and the payload after it.
  EXPECT_EQ(session.frame_buffer.At(0), 0x00);
  EXPECT_EQ(session.frame_buffer.At(1), static_cast<std::uint8_t>(beacon[0]));
}

TEST_F(KissCaptureTest, BeaconHoldingFendAndFescBytesStillDecodes) {
  const std::string beacon = BeaconText(test_support::BeaconWithSpecialBytes());
  const std::string frame = KissEncode(0x00, beacon);
  // Unescaped, the frame would be 252 beacon bytes + command byte + two FENDs = 255; a longer
  // frame shows escapes were written.
  ASSERT_GT(frame.size(), 253u + 2u);
  Read(TextStampFrame(kStamp) + frame);
  EXPECT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(Log().Line(0), kStamp + " | " + Hex(beacon));
  // The buffer holds unescaped bytes, so raw FEND and FESC values appear in it.
  EXPECT_EQ(session.frame_buffer.At(71), 0xC0);
  EXPECT_EQ(session.frame_buffer.At(72), 0xDB);
}

TEST_F(KissCaptureTest, NumericTimestampSetsDateTextWithMillis) {
  Read(Bytes({0xC0, 0x09, 0x00, 0x00, 0x01, 0x82, 0x1B, 0x17, 0x0E, 0x05, 0xC0}) +
       KissEncode(0x00, BeaconText({})));
  EXPECT_EQ(session.current_rx_time, "07/20/22 10:11:12.005 UTC");
  ASSERT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(Record(1).rx_time, "07/20/22 10:11:12.005 UTC");
}

// gr-satellites writes C0 09 <8 count bytes, escaped> C0 before every C0 00 <frame> C0.
std::string GrSatellitesCapture(const std::vector<std::pair<std::uint64_t, std::string>>& frames) {
  std::string capture;
  for (const auto& [millis, frame] : frames)
    capture += NumericStampFrame(millis) + KissEncode(0x00, frame);
  return capture;
}

TEST_F(KissCaptureTest, GrSatellitesCaptureReadsEveryFrameWithItsTime) {
  // 0x0000017FC0DB0000: two count bytes that need escaping.
  const std::uint64_t escaped_millis = 0x0000017FC0DB0000ULL;
  const std::uint64_t plain_millis = 1658311872005ULL;
  // Without escapes a numeric stamp frame is 2 + 8 + 1 = 11 bytes.
  ASSERT_NE(NumericStampFrame(escaped_millis).size(), 11u);
  tools::BeaconFields first;
  tools::SetChannel(first, 0, 21);
  tools::BeaconFields second = test_support::BeaconWithSpecialBytes();
  tools::SetChannel(second, 0, -7);
  Read(GrSatellitesCapture(
      {{escaped_millis, BeaconText(first)}, {plain_millis, BeaconText(second)}}));

  const core::RegionalDateFormat c_locale("C");
  // That date text is built with UnixMillisText under the C locale.
  const std::string escaped_time = sources::UnixMillisText(escaped_millis, c_locale) + " UTC";
  ASSERT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(Record(1).rx_time, escaped_time);
  EXPECT_EQ(Record(1).values[0], 21);
  EXPECT_EQ(Record(2).rx_time, "07/20/22 10:11:12.005 UTC");
  EXPECT_EQ(Record(2).values[0], -7);
  ASSERT_EQ(Log().LineCount(), 2u);
  EXPECT_EQ(Log().Line(0).substr(0, escaped_time.size() + 3), escaped_time + " | ");
}

struct CaptureCase {
  const char* name;
  friend void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }
  std::string bytes;
  std::size_t log_lines;
  int records;
};

class KissCaptureCaseTest : public KissCaptureTest,
                            public testing::WithParamInterface<CaptureCase> {};

TEST_P(KissCaptureCaseTest, LogsDataFramesAndDecodesOnlyBeacons) {
  MarkEndOfFileFields();
  Read(GetParam().bytes);
  EXPECT_EQ(Log().LineCount(), GetParam().log_lines);
  EXPECT_EQ(session.RecordCount(), GetParam().records);
  ExpectEndOfFileActionsRan();
}

const std::string kBeacon = BeaconText({});

// OneFend keeps 254 bytes, dropping the closing FEND, so no frame ends. FramesSharingAFend drops
// the second opening FEND, so one FEND ends one frame and starts the next. Payloads of 251 or 253
// bytes are logged without a record. Empty frames between FENDs give nothing, but a lone command
// byte logs an empty data frame.
INSTANTIATE_TEST_SUITE_P(
    Cases, KissCaptureCaseTest,
    testing::Values(
        CaptureCase{"Empty", "", 0, 0},
        CaptureCase{"OneFend", KissEncode(0x00, kBeacon).substr(0, 254), 0, 0},
        CaptureCase{"TruncatedLastFrameIgnored",
                    KissEncode(0x00, kBeacon) + KissEncode(0x00, kBeacon).substr(0, 200), 1, 1},
        CaptureCase{"BytesBeforeFirstFendIgnored", "junk" + KissEncode(0x00, kBeacon), 1, 1},
        CaptureCase{"FramesSharingAFend",
                    KissEncode(0x00, kBeacon) + KissEncode(0x00, kBeacon).substr(1), 2, 2},
        CaptureCase{"RunsOfFendsGiveNothing", Bytes({0xC0, 0xC0, 0xC0, 0xC0}), 0, 0},
        CaptureCase{"FrameOf252IsLoggedNotDecoded", KissEncode(0x00, kBeacon.substr(0, 251)), 1, 0},
        CaptureCase{"FrameOf254IsLoggedNotDecoded", KissEncode(0x00, kBeacon + "x"), 1, 0},
        CaptureCase{"PortOneDataFrameDecodes", KissEncode(0x10, kBeacon), 1, 1},
        CaptureCase{"OnlyTimestampsLogNothing", TextStampFrame(kStamp) + NumericStampFrame(5), 0,
                    0},
        CaptureCase{"CommandByteAloneIsAnEmptyDataFrame", Bytes({0xC0, 0x00, 0xC0}), 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KissCaptureTest, DataFrameBeforeAnyTimestampKeepsTheEarlierTime) {
  session.current_rx_time = "left by the last source";
  Read(KissEncode(0x00, "AB"));
  // With no timestamp read, the line starts with whatever time the session already held; 4142 is
  // the hex of AB.
  EXPECT_EQ(Log().Line(0), "left by the last source | 4142");
}

TEST_F(KissCaptureTest, TimestampWithoutUsableUtcLeavesTheTimeUnchanged) {
  session.current_rx_time = "before";
  // A stamp without a date and one without " UTC" are both left unused.
  Read(TextStampFrame("10:11:12 UTC") + TextStampFrame("2022-07-20 10:11:12.005") +
       KissEncode(0x00, "A"));
  EXPECT_EQ(Log().Line(0), "before | 41");
}

TEST_F(KissCaptureTest, LongFrameIsLoggedWholeAndFillsFrameBufferToTheEnd) {
  std::string payload;
  for (int i = 0; i < 300; ++i) payload += static_cast<char>(i % 200 + 1);
  Read(KissEncode(0x00, payload));
  EXPECT_EQ(Log().Line(0), " | " + Hex(payload));
  // Index 255 holds payload byte 254 because index 0 holds the command byte; a 300-byte frame is
  // not a beacon, so no record is made.
  EXPECT_EQ(session.frame_buffer.At(255), static_cast<std::uint8_t>(payload[254]));
  EXPECT_EQ(session.RecordCount(), 0);
}

TEST_F(KissCaptureTest, ShortFrameLeavesTheRestOfFrameBufferAlone) {
  session.frame_buffer.Set(3, 0x77);
  Read(KissEncode(0x05, "A"));
  EXPECT_EQ(session.frame_buffer.At(0), 0x05);
  EXPECT_EQ(session.frame_buffer.At(1), 'A');
  // A one-byte payload writes only indexes 0 and 1.
  EXPECT_EQ(session.frame_buffer.At(3), 0x77);
}

TEST_F(KissCaptureTest, UnreadableFileGivesNoFramesButEndsLikeAnyFile) {
  MarkEndOfFileFields();
  test_support::TempFolder folder;
  sources::ReadKissFile(session, folder.File("missing.kss"));
  // A missing path and a folder both give no frames, yet the end-of-file actions still run.
  sources::ReadKissFile(session, folder.Folder());
  EXPECT_EQ(Log().LineCount(), 0u);
  ExpectEndOfFileActionsRan();
}

TEST_F(KissCaptureTest, EmptyFileGivesNoFramesButEndsLikeAnyFile) {
  MarkEndOfFileFields();
  test_support::TempFolder folder;
  sources::ReadKissFile(session, folder.Write("empty.kss", ""));
  EXPECT_EQ(Log().LineCount(), 0u);
  EXPECT_EQ(session.RecordCount(), 0);
  ExpectEndOfFileActionsRan();
}

TEST_F(KissCaptureTest, FileIsReadWhole) {
  test_support::TempFolder folder;
  std::string capture;
  for (int i = 0; i < 50; ++i) capture += TextStampFrame(kStamp) + KissEncode(0x00, kBeacon);
  sources::ReadKissFile(session, folder.Write("a.kss", capture));
  EXPECT_EQ(session.RecordCount(), 50);
  EXPECT_EQ(Log().LineCount(), 50u);
}

TEST_F(KissCaptureTest, WrittenTimestampReadsBackAsTheSameTime) {
  platform.local_millis = 1658318400250;  // local 12:00:00.250 at +120
  platform.time_zone = {-60, 0, -60, true};
  std::ostringstream out;
  // The stamp is UTC from the platform clock: local 12:00:00.250 minus 120 minutes.
  ASSERT_TRUE(sources::WriteKissTimestamp(session, out));
  const std::string written = out.str();
  EXPECT_EQ(written,
            "\xC0\x09"
            "2022-07-20 10:00:00.250 UTC\xC0");
  EXPECT_EQ(session.current_rx_time, "2022-07-20 10:00:00.250 UTC");

  // Cleared so the record's time can only come from the written frame.
  session.current_rx_time.clear();
  Read(written + KissEncode(0x00, kBeacon));
  ASSERT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(Record(1).rx_time, "2022-07-20 10:00:00.250 UTC");
}

TEST_F(KissCaptureTest, WriteKissTimestampReportsAFailedWrite) {
  std::ostringstream out;
  out.setstate(std::ios::badbit);
  EXPECT_FALSE(sources::WriteKissTimestamp(session, out));
  // The session time is set even when the write fails.
  EXPECT_EQ(session.current_rx_time.size(), 27u);
}

// A stream over a fixed array: whatever does not fit fails.
class FixedBuffer final : public std::streambuf {
 public:
  // The put area is the whole array; streambuf's default overflow fails, so a write past the end
  // fails instead of growing the buffer.
  FixedBuffer(char* data, std::size_t size) { setp(data, data + size); }
  std::size_t Written() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

TEST_F(KissCaptureTest, WriteKissTimestampStopsAtTheFirstFailedWrite) {
  char room[10] = {};
  FixedBuffer buffer(room, sizeof room);
  std::ostream out(&buffer);
  EXPECT_FALSE(sources::WriteKissTimestamp(session, out));
  // Ten bytes hold C0 09 and the first eight stamp characters; the closing FEND never fits.
  EXPECT_EQ(std::string(room, 2), "\xC0\x09");
  EXPECT_EQ(buffer.Written(), sizeof room);
  EXPECT_EQ(std::string(room + 2, 8), session.current_rx_time.substr(0, 8));
}

// A capture of megabytes is read on a second thread in batches while its beacons are decoded.
// Whatever its timestamps, and with damaged frames among the beacons (also right at the edges
// of the chunks the file is read in), it gives what reading the same bytes whole on one thread
// gives: the same records in file order, the same log lines, the same counts.
struct BigCaptureCase {
  const char* name;
  tools::TimestampStyle timestamps;
  bool damaged;
};

class BigCaptureTest : public testing::TestWithParam<BigCaptureCase> {
 protected:
  // Some 1.7 MB, several chunks, with the case's timestamps and damage.
  std::string Capture() const;

  static constexpr int kBeacons = 6000;
};

// `capture` with damaged frames put in between two frames near every `every` bytes: a short
// frame, a frame ending in a lone FESC, and one more byte than a beacon.
std::string WithDamagedFrames(std::string capture, std::size_t every) {
  const std::string damage = KissEncode(0x00, std::string("\x01\x02", 2)) +
                             std::string("\xC0\x00\xDB\xC0", 4) +
                             KissEncode(0x00, BeaconText(tools::BeaconFields{}) + "x");
  // Walks from the last multiple of `every` down to `every`, so each insertion lies after every
  // offset still to be searched.
  for (std::size_t at = capture.size() / every * every; at >= every; at -= every) {
    const std::size_t seam = capture.find("\xC0\xC0", at);  // a frame's end, the next one's start
    // Inserting after the first FEND of the pair puts the damage, with its own FENDs, between the
    // two frames; with no seam at or after `at`, nothing is added.
    if (seam != std::string::npos) capture.insert(seam + 1, damage);
  }
  return capture;
}

std::string BigCaptureTest::Capture() const {
  tools::CaptureOptions options;
  options.beacons = kBeacons;
  options.timestamps = GetParam().timestamps;
  const std::string capture = tools::MakeCapture(options);
  // 256 KiB spacing over some 1.7 MB gives six insertion points.
  return GetParam().damaged ? WithDamagedFrames(capture, 256 * 1024) : capture;
}

TEST_P(BigCaptureTest, ReadsAsTheSameBytesReadWholeOnOneThread) {
  const std::string capture = Capture();
  test_support::TempFolder folder;
  test_support::SessionFixture by_file;
  test_support::SessionFixture whole;
  const sources::FileOutcome read =
      sources::ReadKissFile(by_file.session, folder.Write("big.kss", capture));
  const sources::FileOutcome expected = sources::ReadKissBytes(whole.session, capture);

  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.beacons, kBeacons);
  EXPECT_EQ(read.beacons, expected.beacons);
  EXPECT_EQ(read.skipped, expected.skipped);
  EXPECT_EQ(read.skipped, GetParam().damaged ? 18 : 0);  // three damaged frames at six seams
  test_support::ExpectSameReading(by_file.session, whole.session);
  EXPECT_EQ(by_file.session.current_rx_time, whole.session.current_rx_time);
  EXPECT_EQ(by_file.session.frame_buffer.Bytes(), whole.session.frame_buffer.Bytes());
}

// The batch mode reads a capture as a stream of records: a big one is read ahead the same way,
// and its progress is told for every byte, on the thread that reads the records.
TEST_P(BigCaptureTest, StreamedReadsAsTheSameBytesReadWhole) {
  const std::string capture = Capture();
  test_support::TempFolder folder;
  test_support::SessionFixture streamed;
  test_support::SessionFixture whole;
  sources::ChunkedFile file;
  ASSERT_EQ(file.Open(folder.Write("big.kss", capture)), "");
  std::size_t told = 0;
  bool told_elsewhere = false;
  const std::thread::id reader = std::this_thread::get_id();
  // Adds up the byte counts reported and notes whether any report came from another thread.
  file.on_read = [&](std::size_t bytes) {
    told += bytes;
    told_elsewhere = told_elsewhere || std::this_thread::get_id() != reader;
  };
  int beacons_seen = 0;
  sources::FileOutcome read;
  {
    // The block ends the StreamLog's life before the log is compared.
    sources::StreamLog log(sources::FrameLogSink(streamed.session.display.frame_log));
    // The callback counts beacons as they are decoded.
    read = sources::ReadKissStream(streamed.session, file, log, [&] { ++beacons_seen; });
  }
  const sources::FileOutcome expected = sources::ReadKissBytes(whole.session, capture);

  EXPECT_EQ(read.error, "");
  EXPECT_EQ(read.beacons, expected.beacons);
  EXPECT_EQ(read.skipped, expected.skipped);
  EXPECT_EQ(beacons_seen, expected.beacons);
  // The reported byte counts must add up to the capture's size.
  EXPECT_EQ(told, capture.size());
  EXPECT_FALSE(told_elsewhere);
  test_support::ExpectSameReading(streamed.session, whole.session);
  EXPECT_EQ(streamed.session.current_rx_time, whole.session.current_rx_time);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BigCaptureTest,
    testing::Values(BigCaptureCase{"TextStamps", tools::TimestampStyle::kText, false},
                    BigCaptureCase{"MixedStamps", tools::TimestampStyle::kMixed, false},
                    BigCaptureCase{"NoStamps", tools::TimestampStyle::kNone, false},
                    BigCaptureCase{"DamagedFramesAtChunkEdges", tools::TimestampStyle::kText,
                                   true}),
    [](const testing::TestParamInfo<BigCaptureCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
