#include "sources/live_frame_handler.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/channel_selection.hpp"
#include "sources/kiss_capture.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::string_literals;
using test_support::BeaconText;
using test_support::Bytes;
using test_support::Hex;
using test_support::KissEncode;
using test_support::NumericStampFrame;
using test_support::TempFolder;
using test_support::TextStampFrame;

// The fake clock reads 2022-07-20 10:11:12.005 local in a zone without offset.
constexpr const char* kStamp = "2022-07-20 10:11:12.005";
const std::string kTimestampFrame = "\xC0\x09"s + kStamp + " UTC\xC0";

// A beacon without a byte that needs escaping (the default on-board time holds a 0xC0), so
// that its KISS frame is exactly 255 bytes long.
tools::BeaconFields PlainBeaconFields() {
  tools::BeaconFields fields;
  fields.obc_time = 1658311873;
  return fields;
}

// A frame of `length` bytes after the command byte that is not a beacon (no special bytes).
std::string PlainFrame(std::size_t length) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

struct FrameTextCase {
  const char* name;
  std::string raw;
  std::string text;
  friend void PrintTo(const FrameTextCase& c, std::ostream* os) { *os << c.name; }
};

class LiveFrameText : public testing::TestWithParam<FrameTextCase> {};

TEST_P(LiveFrameText, RemovesFendsUndoesEscapesDropsCommandByte) {
  EXPECT_EQ(Hex(sources::LiveFrameText(GetParam().raw)), Hex(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveFrameText,
    testing::Values(
        FrameTextCase{"Plain",
                      "\xC0\x00"
                      "AB\xC0"s,
                      "AB"},
        FrameTextCase{"EscapedFend", Bytes({0xC0, 0x00, 0x41, 0xDB, 0xDC, 0x42, 0xC0}),
                      Bytes({0x41, 0xC0, 0x42})},
        FrameTextCase{"EscapedFesc", Bytes({0xC0, 0x00, 0xDB, 0xDD, 0xC0}), Bytes({0xDB})},
        // Content 219 220 is sent as 219 221 220; the first pass finds no 219 220 in it.
        FrameTextCase{"FescThenTfendContent", Bytes({0xC0, 0x00, 0xDB, 0xDD, 0xDC, 0xC0}),
                      Bytes({0xDB, 0xDC})},
        FrameTextCase{"LoneFescStays", Bytes({0xC0, 0x00, 0xDB, 0x41, 0xC0}), Bytes({0xDB, 0x41})},
        FrameTextCase{"PortOneCommand",
                      "\xC0\x10"
                      "AB\xC0"s,
                      "AB"},
        FrameTextCase{"OnlyCommandByte", "\xC0\x00\xC0"s, ""},
        FrameTextCase{"Empty", "\xC0\xC0", ""}),
    [](const testing::TestParamInfo<FrameTextCase>& info) { return std::string(info.param.name); });

struct PathCase {
  const char* folder;
  const char* satellite;
  const char* path;
  friend void PrintTo(const PathCase& c, std::ostream* os) { *os << c.path; }
};

class LiveCapturePath : public testing::TestWithParam<PathCase> {};

TEST_P(LiveCapturePath, JoinsFolderUtcDateAndSatellite) {
  EXPECT_EQ(
      sources::LiveCapturePath(GetParam().folder, "2022-07-20 23:59:59.999", GetParam().satellite),
      GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LiveCapturePath,
    testing::Values(PathCase{"/opt/tlm", "PELIKO-5", "/opt/tlm/2022-07-20_PELIKO-5.kss"},
                    PathCase{"/opt/tlm/", "ORVANIX", "/opt/tlm/2022-07-20_ORVANIX.kss"},
                    PathCase{"/opt/tlm", "", "/opt/tlm/2022-07-20_.kss"}));

class LiveFrameHandling : public testing::Test {
 protected:
  sources::LiveFrameOutcome Handle(const std::string& raw) {
    return sources::HandleLiveFrame(session, raw, folder.Folder());
  }

  test_support::SessionFixture fixture;
  core::Session& session = fixture.session;
  TempFolder folder;
};

TEST_F(LiveFrameHandling, BeaconIsLoggedDecodedAndCapturedBehindTimestamp) {
  tools::BeaconFields fields = PlainBeaconFields();
  fields.source = "TK9WMB";
  tools::SetChannel(fields, 7, 4000);
  const std::string beacon = BeaconText(fields);
  const std::string raw = KissEncode(0x00, beacon);
  ASSERT_EQ(raw.size(), 255U);

  const sources::LiveFrameOutcome outcome = Handle(raw);

  EXPECT_TRUE(outcome.handled && outcome.decoded && outcome.captured);
  const std::string path = folder.Folder() + "/2022-07-20_ORVANIX.kss";
  EXPECT_EQ(outcome.capture_path, path);
  EXPECT_EQ(session.display.frame_log.Text(), std::string(kStamp) + " | " + Hex(beacon) + "\r\n");
  EXPECT_EQ(Hex(beacon).size(), 504U);
  ASSERT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(session.records.Slot(1)->values[7], 4000);
  EXPECT_EQ(session.records.Slot(1)->rx_time, kStamp);
  EXPECT_EQ(TempFolder::Read(path), kTimestampFrame + raw);
  EXPECT_EQ(session.display.status_line, "255 bytes have been added to " + path);
  // The timestamp frame leaves its text behind, as it does for the capture reader.
  EXPECT_EQ(session.current_rx_time, std::string(kStamp) + " UTC");
}

struct LengthCase {
  std::size_t length;
  bool handled;
  bool decoded;
  friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << "length " << c.length; }
};

class LiveFrameLength : public LiveFrameHandling, public testing::WithParamInterface<LengthCase> {};

TEST_P(LiveFrameLength, GateLogsFromTwoFiftyAndDecodesOnlyBeaconLength) {
  // A beacon's head, so that a decode of any of these lengths would find a satellite name.
  std::string text = BeaconText(tools::BeaconFields());
  text.resize(GetParam().length, 'x');
  session.display.status_line = "before";

  const sources::LiveFrameOutcome outcome = Handle(KissEncode(0x00, text));

  EXPECT_EQ(outcome.handled, GetParam().handled);
  EXPECT_EQ(session.RecordCount(), GetParam().decoded ? 1 : 0);
  EXPECT_EQ(session.display.frame_log.LineCount(), GetParam().handled ? 1U : 0U);
  EXPECT_EQ(std::filesystem::is_empty(folder.Folder()), !GetParam().handled);
  if (!GetParam().handled) {
    EXPECT_EQ(session.display.status_line, "before");
    EXPECT_EQ(session.current_rx_time, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LiveFrameLength,
                         testing::Values(LengthCase{0, false, false}, LengthCase{28, false, false},
                                         LengthCase{249, false, false},
                                         LengthCase{250, true, false}, LengthCase{251, true, false},
                                         LengthCase{252, true, true}, LengthCase{253, true, false},
                                         LengthCase{400, true, false}));

TEST_F(LiveFrameHandling, EscapedBytesReachFrameBufferUnescapedAndCaptureAsSent) {
  const std::string beacon = BeaconText(test_support::BeaconWithSpecialBytes());
  const std::string raw = KissEncode(0x00, beacon);
  ASSERT_GT(raw.size(), 255U);

  Handle(raw);

  EXPECT_EQ(session.frame_buffer.At(71), 0xC0);
  EXPECT_EQ(session.frame_buffer.At(72), 0xDB);
  EXPECT_EQ(session.frame_buffer.At(73), 0xDC);
  EXPECT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(TempFolder::Read(folder.Folder() + "/2022-07-20_PELIKO-5.kss"), kTimestampFrame + raw);
  EXPECT_EQ(session.display.status_line, std::to_string(raw.size()) + " bytes have been added to " +
                                             folder.Folder() + "/2022-07-20_PELIKO-5.kss");
}

TEST_F(LiveFrameHandling, LongFrameFillsFrameBufferToIndex255AndLogsEverything) {
  session.frame_buffer.Set(0, 0x77);
  const std::string text = PlainFrame(300);

  Handle(KissEncode(0x00, text));

  EXPECT_EQ(session.frame_buffer.At(0), 0x77);
  EXPECT_EQ(session.frame_buffer.At(1), 'A');
  EXPECT_EQ(session.frame_buffer.At(255), static_cast<std::uint8_t>(text[254]));
  EXPECT_EQ(session.display.frame_log.Line(0), std::string(kStamp) + " | " + Hex(text));
}

TEST_F(LiveFrameHandling, ShortFrameKeepsFrameBufferBeyondItsLength) {
  session.frame_buffer.Set(252, 0x55);
  Handle(KissEncode(0x00, PlainFrame(250)));
  EXPECT_EQ(session.frame_buffer.At(250), static_cast<std::uint8_t>(PlainFrame(250)[249]));
  EXPECT_EQ(session.frame_buffer.At(252), 0x55);
}

TEST_F(LiveFrameHandling, CaptureIsAppendedNeverTruncated) {
  const std::string path = folder.Folder() + "/2022-07-20_PELIKO-5.kss";
  const std::string earlier = KissEncode(0x00, "earlier frame");
  folder.Write("2022-07-20_PELIKO-5.kss", earlier);
  const std::string raw = KissEncode(0x00, BeaconText(tools::BeaconFields()));

  Handle(raw);
  Handle(raw);

  EXPECT_EQ(TempFolder::Read(path), earlier + kTimestampFrame + raw + kTimestampFrame + raw);
}

TEST_F(LiveFrameHandling, BeforeAnySatelliteIsNamedCaptureNameHasNoSatellite) {
  const sources::LiveFrameOutcome outcome = Handle(KissEncode(0x00, PlainFrame(250)));
  EXPECT_EQ(outcome.capture_path, folder.Folder() + "/2022-07-20_.kss");
  EXPECT_TRUE(std::filesystem::exists(outcome.capture_path));
}

TEST_F(LiveFrameHandling, CaptureNameTakesUtcDateNotLocalDate) {
  fixture.platform.local_millis = 1658365200000;  // 2022-07-21 01:00:00 local
  fixture.platform.time_zone.bias = -120;         // two hours east of Greenwich
  const sources::LiveFrameOutcome outcome =
      Handle(KissEncode(0x00, BeaconText(tools::BeaconFields())));
  EXPECT_EQ(outcome.capture_path, folder.Folder() + "/2022-07-20_PELIKO-5.kss");
  EXPECT_EQ(session.records.Slot(1)->rx_time, "2022-07-20 23:00:00.000");
}

// What forwarding takes from the outcome: the frame as decoded, the UTC reception time in
// milliseconds (the same instant the stamp shows) and which satellite's beacon it was, if any.
TEST_F(LiveFrameHandling, OutcomeNamesTheFrameItsUtcTimeAndItsSatellite) {
  fixture.platform.local_millis = 1658365200005;  // 2022-07-21 01:00:00.005 local
  fixture.platform.time_zone.bias = -120;         // two hours east of Greenwich
  struct {
    const char* source;
    std::size_t length;
    const char* satellite;
  } const cases[] = {
      {"TK9WMA", 252, "PELIKO-5"},
      {"TK9WMB", 252, "ORVANIX"},
      {"DL1ABC", 252, ""},
      {"TK9WMB", 253, ""},  // logged, never decoded
  };
  for (const auto& c : cases) {
    tools::BeaconFields fields;
    fields.source = c.source;
    std::string frame = BeaconText(fields);
    frame.resize(c.length, '\x55');
    const sources::LiveFrameOutcome outcome = Handle(KissEncode(0x00, frame));
    EXPECT_EQ(outcome.satellite, c.satellite) << c.source << " " << c.length;
    EXPECT_EQ(outcome.frame, frame);
    EXPECT_EQ(outcome.reception_unix_ms, 1658358000005);  // 2022-07-20 23:00:00.005 UTC
  }
  EXPECT_EQ(session.records.Slot(1)->rx_time, "2022-07-20 23:00:00.005");
}

TEST_F(LiveFrameHandling, UnwritableCaptureIsReportedAndEverythingElseHappens) {
  // A folder below a regular file cannot exist, whoever runs the test.
  const std::string blocker = folder.Write("not-a-folder", "x");
  const std::string raw = KissEncode(0x00, BeaconText(PlainBeaconFields()));

  const sources::LiveFrameOutcome outcome = sources::HandleLiveFrame(session, raw, blocker);

  EXPECT_TRUE(outcome.handled);
  EXPECT_FALSE(outcome.captured);
  const std::string path = blocker + "/2022-07-20_PELIKO-5.kss";
  EXPECT_EQ(session.display.status_line,
            "255 bytes could not be added to " + path + ": Not a directory");
  EXPECT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(session.display.frame_log.LineCount(), 1U);
  EXPECT_EQ(session.current_rx_time, std::string(kStamp) + " UTC");
  EXPECT_EQ(TempFolder::Read(blocker), "x");
}

TEST_F(LiveFrameHandling, SelectedChannelIsRedrawnAfterEveryFrame) {
  session.selected_channel = 7;
  tools::BeaconFields fields;
  tools::SetChannel(fields, 7, 3600);
  Handle(KissEncode(0x00, BeaconText(fields)));
  tools::SetChannel(fields, 7, 3800);
  Handle(KissEncode(0x00, BeaconText(fields)));

  const core::ChartDescription& chart = session.display.chart;
  ASSERT_EQ(chart.row_count, 2);
  EXPECT_EQ(chart.Value(0, 0), 3600);
  EXPECT_EQ(chart.Value(1, 0), 3800);
  EXPECT_EQ(session.display.chart_frame_caption, "Battery Volt (mV)");
  EXPECT_EQ(session.display.record_counter, "#1 / 2");
}

TEST_F(LiveFrameHandling, NonBeaconFrameStillRedrawsSelectedChannel) {
  session.selected_channel = 3;
  Handle(KissEncode(0x00, PlainFrame(250)));
  EXPECT_EQ(session.display.value_backgrounds[3], core::kSelectedField);
  EXPECT_EQ(session.display.chart_frame_caption.rfind(session.display.channel_buttons[3], 0), 0U);
}

TEST_F(LiveFrameHandling, CaptureReadsBackIntoTheSameRecords) {
  std::mt19937 rng(7);
  std::string raw_stream;
  for (int i = 0; i < 5; ++i) {
    const std::string raw =
        KissEncode(0x00, BeaconText(tools::RandomBeaconFields(rng, 1658311872 + i)));
    Handle(raw);
  }
  ASSERT_EQ(session.RecordCount(), 5);

  test_support::SessionFixture reread;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Folder())) {
    sources::ReadKissFile(reread.session, entry.path().string());
  }
  ASSERT_EQ(reread.session.RecordCount(), 5);
  // The two satellites' beacons went to two files; match records by on-board time.
  for (int i = 1; i <= 5; ++i) {
    const core::TelemetryRecord& live = *session.records.Slot(i);
    bool found = false;
    for (int j = 1; j <= 5; ++j) {
      const core::TelemetryRecord& back = *reread.session.records.Slot(j);
      if (back.obc_time != live.obc_time) continue;
      found = true;
      EXPECT_EQ(back.values, live.values);
      EXPECT_EQ(back.rx_time, live.rx_time + " UTC");
    }
    EXPECT_TRUE(found) << "record " << i;
  }
}

// A stream of frames handled one after the other, as the live client does.
class LiveStream : public LiveFrameHandling {
 protected:
  sources::LiveFrameOutcome Handle(const std::string& raw) {
    return sources::HandleLiveFrame(session, raw, folder.Folder(), stream);
  }

  sources::LiveStreamState stream;
};

TEST_F(LiveStream, CaptureKeptOpenHoldsTheSameBytesAsOneOpenPerFrame) {
  std::mt19937 rng(3);
  std::vector<std::string> frames;
  for (int i = 0; i < 6; ++i) {
    frames.push_back(KissEncode(0x00, BeaconText(tools::RandomBeaconFields(rng, 1658311872 + i))));
  }
  frames.push_back(KissEncode(0x00, PlainFrame(260)));
  frames.push_back(KissEncode(0x00, BeaconText(test_support::BeaconWithSpecialBytes())));

  test_support::SessionFixture each_fixture;
  TempFolder each_folder;
  for (const std::string& raw : frames) {
    Handle(raw);
    sources::HandleLiveFrame(each_fixture.session, raw, each_folder.Folder());
    std::string status = each_fixture.session.display.status_line;
    status.replace(status.find(each_folder.Folder()), each_folder.Folder().size(), folder.Folder());
    EXPECT_EQ(session.display.status_line, status);
  }

  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(each_folder.Folder())) {
    ++files;
    const std::string kept = folder.File(entry.path().filename().string());
    EXPECT_EQ(Hex(TempFolder::Read(kept)), Hex(TempFolder::Read(entry.path().string()))) << kept;
  }
  EXPECT_GE(files, 2U);  // both satellites' files and the other frame's
  EXPECT_EQ(session.display.frame_log.Text(), each_fixture.session.display.frame_log.Text());
  EXPECT_EQ(session.current_rx_time, each_fixture.session.current_rx_time);
}

TEST_F(LiveStream, NewUtcDayGoesToTheNewDaysFile) {
  const std::string raw = KissEncode(0x00, BeaconText(PlainBeaconFields()));
  Handle(raw);
  fixture.platform.local_millis += 24 * 3600 * 1000;
  const sources::LiveFrameOutcome outcome = Handle(raw);

  EXPECT_EQ(outcome.capture_path, folder.File("2022-07-21_PELIKO-5.kss"));
  EXPECT_EQ(TempFolder::Read(folder.File("2022-07-20_PELIKO-5.kss")), kTimestampFrame + raw);
  EXPECT_EQ(TempFolder::Read(outcome.capture_path),
            "\xC0\x09"
            "2022-07-21 10:11:12.005 UTC\xC0"s +
                raw);
}

struct BehindOurBackCase {
  const char* name;
  void (*act)(const std::string& path);  // done to the capture between two frames
  std::string at_path_before;            // what the path then holds before the second frame
  std::string first_frame_moved_to;      // where the first frame then is, besides nowhere
  friend void PrintTo(const BehindOurBackCase& c, std::ostream* os) { *os << c.name; }
};

class CaptureChangedBehindOurBack : public LiveStream,
                                    public testing::WithParamInterface<BehindOurBackCase> {};

TEST_P(CaptureChangedBehindOurBack, NextFrameLandsInTheFileAtThePath) {
  const std::string raw = KissEncode(0x00, BeaconText(PlainBeaconFields()));
  const std::string path = folder.File("2022-07-20_PELIKO-5.kss");
  Handle(raw);
  GetParam().act(path);

  const sources::LiveFrameOutcome outcome = Handle(raw);

  EXPECT_TRUE(outcome.captured);
  EXPECT_EQ(TempFolder::Read(path), GetParam().at_path_before + kTimestampFrame + raw);
  if (!GetParam().first_frame_moved_to.empty()) {
    EXPECT_EQ(TempFolder::Read(path + GetParam().first_frame_moved_to), kTimestampFrame + raw);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CaptureChangedBehindOurBack,
    testing::Values(
        BehindOurBackCase{"Deleted", [](const std::string& path) { std::filesystem::remove(path); },
                          "", ""},
        BehindOurBackCase{
            "RenamedAway",
            [](const std::string& path) { std::filesystem::rename(path, path + ".1"); }, "", ".1"},
        BehindOurBackCase{"ReplacedByAnotherFile",
                          [](const std::string& path) {
                            test_support::WriteBytes(path + ".new", "replacement");
                            std::filesystem::rename(path + ".new", path);
                          },
                          "replacement", ""},
        BehindOurBackCase{"FolderDeleted",
                          [](const std::string& path) {
                            std::filesystem::remove_all(std::filesystem::path(path).parent_path());
                          },
                          "", ""}),
    [](const testing::TestParamInfo<BehindOurBackCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(LiveStream, FailedWriteIsReportedWithItsReasonAndTheNextFrameIsTried) {
  const std::string path = folder.File("2022-07-20_PELIKO-5.kss");
  // Every write to /dev/full fails for want of space, as on a full disk.
  std::filesystem::create_symlink("/dev/full", path);
  const std::string raw = KissEncode(0x00, BeaconText(PlainBeaconFields()));

  const sources::LiveFrameOutcome failed = Handle(raw);

  EXPECT_FALSE(failed.captured);
  EXPECT_EQ(session.display.status_line,
            "255 bytes could not be added to " + path + ": No space left on device");
  EXPECT_EQ(session.current_rx_time, std::string(kStamp) + " UTC");

  std::filesystem::remove(path);
  const sources::LiveFrameOutcome next = Handle(raw);

  EXPECT_TRUE(next.captured);
  EXPECT_EQ(session.display.status_line, "255 bytes have been added to " + path);
  EXPECT_EQ(TempFolder::Read(path), kTimestampFrame + raw);
}

// The server's time for the frames of these cases: the next day, so that the capture's day file
// shows whose time it took as well.
constexpr std::int64_t kSenderMillis = 1658372645678;
constexpr const char* kSenderStamp = "2022-07-21 03:04:05.678";
constexpr std::int64_t kArrivalMillis = 1658311872005;  // the fake clock, kStamp

struct SenderTimeCase {
  const char* name;
  std::vector<std::string> before;  // frames the server sent before the beacon
  bool sender_time;                 // the beacon carries kSenderStamp, else its arrival time
  friend void PrintTo(const SenderTimeCase& c, std::ostream* os) { *os << c.name; }
};

class SenderTimestamps : public LiveStream, public testing::WithParamInterface<SenderTimeCase> {};

TEST_P(SenderTimestamps, TimestampRightBeforeTheFrameIsItsReceptionTime) {
  for (const std::string& frame : GetParam().before) Handle(frame);
  const std::string beacon = BeaconText(PlainBeaconFields());
  const std::string raw = KissEncode(0x00, beacon);

  const sources::LiveFrameOutcome outcome = Handle(raw);

  const std::string stamp = GetParam().sender_time ? kSenderStamp : kStamp;
  ASSERT_TRUE(outcome.handled);
  EXPECT_EQ(outcome.reception_unix_ms, GetParam().sender_time ? kSenderMillis : kArrivalMillis);
  const core::FrameLog& log = session.display.frame_log;
  EXPECT_EQ(log.Line(log.LineCount() - 1), stamp + " | " + Hex(beacon));
  EXPECT_EQ(session.records.Slot(session.RecordCount())->rx_time, stamp);
  EXPECT_EQ(session.current_rx_time, stamp + " UTC");
  const std::string path = folder.File(stamp.substr(0, 10) + "_PELIKO-5.kss");
  EXPECT_EQ(outcome.capture_path, path);
  const std::string capture = TempFolder::Read(path);
  const std::string expected_tail = TextStampFrame(stamp + " UTC") + raw;
  ASSERT_GE(capture.size(), expected_tail.size());
  EXPECT_EQ(capture.substr(capture.size() - expected_tail.size()), expected_tail);
  EXPECT_EQ(session.display.status_line, "255 bytes have been added to " + path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SenderTimestamps,
    testing::Values(
        SenderTimeCase{"NumericTimestamp", {NumericStampFrame(kSenderMillis)}, true},
        SenderTimeCase{"TextTimestamp", {TextStampFrame("2022-07-21 03:04:05.678 UTC")}, true},
        SenderTimeCase{"LastOfTwoTimestamps",
                       {NumericStampFrame(kArrivalMillis - 5000), NumericStampFrame(kSenderMillis)},
                       true},
        SenderTimeCase{"NoTimestamp", {}, false},
        SenderTimeCase{"TimestampThenShortFrame",
                       {NumericStampFrame(kSenderMillis), KissEncode(0x00, PlainFrame(40))},
                       false},
        SenderTimeCase{"TimestampUsedByTheFrameBefore",
                       {NumericStampFrame(kSenderMillis), KissEncode(0x00, PlainFrame(260))},
                       false},
        SenderTimeCase{"LongFrameOnTimestampCommandIsAFrame",
                       {NumericStampFrame(kSenderMillis), KissEncode(0x09, PlainFrame(260))},
                       false},
        SenderTimeCase{
            "TextWithImpossibleTime", {TextStampFrame("2022-07-21 25:04:05.678 UTC")}, false},
        SenderTimeCase{"TextWithoutDigits", {TextStampFrame("yyyy-MM-dd HH:mm:ss.fff UTC")}, false},
        SenderTimeCase{"TextTooShort", {TextStampFrame("03:04:05 UTC")}, false},
        SenderTimeCase{"NumericBeyondYear9999", {NumericStampFrame(~std::uint64_t{0})}, false},
        SenderTimeCase{"MalformedAfterValid",
                       {NumericStampFrame(kSenderMillis), TextStampFrame("no time UTC")},
                       false}),
    [](const testing::TestParamInfo<SenderTimeCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace

namespace {

// A level change is a line of the frame log right after its frame, and in the outcome for the
// recorder; the recorder's store, which keeps the newest record only, is followed the same way.
class LiveAlarms : public LiveFrameHandling, public testing::WithParamInterface<bool> {};

TEST_P(LiveAlarms, EachLevelChangeIsALineAfterItsFrame) {
  if (GetParam()) session.records.KeepNewestOnly();
  core::LimitTable limits{};
  limits[7] = core::ChannelLimits{std::nullopt, std::nullopt, 4100, 4300, 1};  // Battery Volt
  session.alarms.SetLimits(limits);
  std::vector<std::vector<std::string>> alarms;
  for (const int millivolts : {4000, 4200, 4200, 4000}) {
    tools::BeaconFields fields = PlainBeaconFields();
    tools::SetChannel(fields, 7, millivolts);
    alarms.push_back(Handle(KissEncode(0x00, BeaconText(fields))).alarms);
  }
  const std::string at = std::string(kStamp) + " UTC";
  EXPECT_EQ(alarms, (std::vector<std::vector<std::string>>{
                        {},
                        {"ALARM " + at + " PELIKO-5 Battery Volt 4200: normal -> yellow"},
                        {},
                        {"ALARM " + at + " PELIKO-5 Battery Volt 4000: yellow -> normal"}}));
  const core::FrameLog& log = session.display.frame_log;
  ASSERT_EQ(log.LineCount(), 6U);
  EXPECT_EQ(log.Line(2), alarms[1][0]);
  EXPECT_NE(log.Line(1).find(" | "), std::string::npos);  // the frame before it
  EXPECT_EQ(log.Line(5), alarms[3][0]);
}

INSTANTIATE_TEST_SUITE_P(Stores, LiveAlarms, testing::Bool(),
                         [](const auto& info) { return info.param ? "NewestOnly" : "Whole"; });

}  // namespace
