/*
 * Checks the JSON Lines export from decoded beacon to text. DecodeBeacon feeds built fields
 * through the decoder into a session, and JsonLines renders each exported record with the format's
 * append_record. The tests then compare whole lines, the part before "values", or single
 * fragments. Parameterised suites fix how AppendJsonString escapes bytes and which receive stamps
 * JsonTime turns into UTC. The last tests check that IsJsonLinesLine recognises the export's own
 * first line and that WriteJsonlFile reports a folder it cannot write through the status line.
 */
#include "exports/jsonl_export.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "exports/csv_export.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::SessionFixture;
using test_support::TempFolder;

// Decodes `fields` as a source would, received at `rx_time`.
void DecodeBeacon(SessionFixture& f, const tools::BeaconFields& fields, const char* rx_time) {
  // The frame is loaded and the time set before DecodeFrame runs, since DecodeFrame is given only
  // the session and must find both there.
  f.Load(fields);
  f.session.current_rx_time = rx_time;
  core::DecodeFrame(f.session);
}

// Slots are numbered from 1, so the loop runs 1..ExportedRecordCount inclusive, and Slot(n) is
// dereferenced unchecked, so the count must not exceed the stored slots. No head is added, so the
// result is the record lines alone, and an empty session gives "".
std::string JsonLines(const core::Session& session) {
  const exports::RecordFormat format = exports::JsonLinesFormat(session);
  std::string text;
  for (int n = 1; n <= exports::ExportedRecordCount(session); ++n) {
    format.append_record(text, *session.records.Slot(n));
  }
  return text;
}

TEST(JsonLines, OneKnownOrvanixBeaconGivesTheHandCheckedObject) {
  SessionFixture f;
  tools::BeaconFields b;
  b.source = "TK9WMB";
  // One value per channel in channel order; a coded channel holds its code, e.g. channel 1 holds
  // 6, which the expected line shows as "TRANSMIT" under values and as 6 under codes.
  const double values[core::kChannelCount] = {
      -14,   6,     0x77, 4294967295, 35, 0,   0x55, 4000, -5,  3780, 3960, 3880,
      336,   876,   -20,  29,         64, 102, 110,  71,   360, 0x11, 97,   0,
      61225, 47195, 6,    209,        86, -3,  -90,  -68,  17,  -79};
  for (int c = 0; c < core::kChannelCount; ++c) tools::SetChannel(b, c, values[c]);
  DecodeBeacon(f, b, "2022-07-20 10:11:12.005 UTC");

  // 4294967295 must come out as a plain integer, not in exponent form, and a reset cause of 0 that
  // names nothing shows as "UNKNOWN (0)" while codes still gives 0.
  EXPECT_EQ(
      JsonLines(f.session),
      R"({"time": "2022-07-20T10:11:12.005Z", "satellite": "ORVANIX", "source": "TK9WMB", )"
      R"("values": {"OBDH Temperature": -14, "Satellite Mode": "TRANSMIT", )"
      R"("OBDH Mode": "SILENT", "TX Bytes": 4294967295, "Number Resets": 35, )"
      R"("Number Errors": 0, "EPS Mode": "MISSION", "Battery Volt": 4000, "Battery Temp": -5, )"
      R"("Min Bat Volt": 3780, "Max Bat Volt": 3960, "Avg Bat Volt": 3880, )"
      R"("Avg Chrg Curr": 336, "Max Chrg Curr": 876, "Temp -Z": -20, "OBDH Curr": 29, )"
      R"("EPS Curr": 64, "TTC MC Curr": 102, "TTC PA Curr": 110, "DOSI Curr": 71, )"
      R"("Charge Curr": 360, "TTC Mode": "BEACON", "TTC Resets": 97, )"
      R"x("Last Reset Cause": "UNKNOWN (0)", )x"
      R"("valid RX Packets": 61225, "TX Packets": 47195, "TX Power": 6, )"
      R"("Last Error Code": "TTC RESET REQ", "Power Conf": 86, "PA Temp": -3, "RSSI": -90, )"
      R"("Freq Dev last RX": -68, "Beacon Period": 17, "Message RSSI": -79}, )"
      R"("codes": {"Satellite Mode": 6, "OBDH Mode": 119, "EPS Mode": 85, "TTC Mode": 17, )"
      R"("Last Reset Cause": 0, "Last Error Code": 209}})"
      "\n");
}

// Each line of `text` up to its "values": the time, satellite, sender and receiver keys.
std::vector<std::string> LineHeads(const std::string& text) {
  // Every line must end in '\n': the step sets start just past the next newline, which after the
  // last line equals text.size() and ends the loop.
  std::vector<std::string> heads;
  for (std::size_t start = 0; start < text.size(); start = text.find('\n', start) + 1) {
    heads.push_back(text.substr(start, text.find(", \"values\"", start) - start));
  }
  return heads;
}

// The label names the last beacon only; every line names its own sender, and an unknown one
// belongs to no satellite, even though the label still shows the satellite before it.
TEST(JsonLines, EveryLineNamesItsOwnSender) {
  SessionFixture f;
  tools::BeaconFields peliko;
  tools::BeaconFields stranger;
  stranger.source = "DL0ABC";
  stranger.source_ssid = 7;
  tools::BeaconFields orvanix;
  orvanix.source = "TK9WMB";
  orvanix.source_ssid = 1;
  // Default fields give the sender and satellite the first expected line shows; the other two
  // senders carry an SSID, which the lines append after a hyphen, as in "DL0ABC-7".
  DecodeBeacon(f, peliko, "2022-07-20 10:11:12.005 UTC");
  DecodeBeacon(f, stranger, "2022-07-20 10:11:13.005 UTC");
  DecodeBeacon(f, orvanix, "2022-07-20 10:11:14.005 UTC");
  // The label still holds the first beacon's satellite after two beacons that name none, while
  // their own lines give null.
  EXPECT_EQ(f.session.display.satellite_name, "PELIKO-5");

  EXPECT_EQ(
      LineHeads(JsonLines(f.session)),
      (std::vector<std::string>{R"({"time": "2022-07-20T10:11:12.005Z", "satellite": "PELIKO-5", )"
                                R"("source": "TK9WMA")",
                                R"({"time": "2022-07-20T10:11:13.005Z", "satellite": null, )"
                                R"("source": "DL0ABC-7")",
                                R"({"time": "2022-07-20T10:11:14.005Z", "satellite": null, )"
                                R"("source": "TK9WMB-1")"}));
}

// A beacon heard live names the receiver that heard it, between its sender and its values; one
// read from a file has no receiver key at all, so a file's lines are the same as ever.
TEST(JsonLines, LiveBeaconNamesItsReceiverAndAFileBeaconHasNoReceiverKey) {
  SessionFixture f;
  tools::BeaconFields b;
  // receivers.Id gives the id of a receiver name; the id set before each decode tags that beacon
  // with it.
  f.session.current_receiver = f.session.receivers.Id("127.0.0.1:8002");
  DecodeBeacon(f, b, "2022-07-20 10:11:12.005 UTC");
  // A name holding a quote checks that the receiver is escaped like any other JSON string.
  f.session.current_receiver = f.session.receivers.Id("/dev/tty\"USB0");
  DecodeBeacon(f, b, "2022-07-20 10:11:13.005 UTC");
  // Zero means no receiver, as for a file, so this third line must end at "source" with no
  // receiver key.
  f.session.current_receiver = 0;
  DecodeBeacon(f, b, "2022-07-20 10:11:14.005 UTC");

  const std::string text = JsonLines(f.session);
  EXPECT_EQ(LineHeads(text), (std::vector<std::string>{
                                 R"({"time": "2022-07-20T10:11:12.005Z", "satellite": "PELIKO-5", )"
                                 R"("source": "TK9WMA", "receiver": "127.0.0.1:8002")",
                                 R"({"time": "2022-07-20T10:11:13.005Z", "satellite": "PELIKO-5", )"
                                 R"("source": "TK9WMA", "receiver": "/dev/tty\"USB0")",
                                 R"({"time": "2022-07-20T10:11:14.005Z", "satellite": "PELIKO-5", )"
                                 R"("source": "TK9WMA")"}));
  // A line with a receiver is still a line of this export (it is not refused as foreign).
  EXPECT_TRUE(exports::IsJsonLinesLine(text.substr(0, text.find('\n'))));
}

struct EscapeCase {
  const char* name;
  // A std::string rather than a C string, so that a case can hold NUL bytes.
  std::string bytes;
  const char* json;
};

const EscapeCase kEscapeCases[] = {
    {"Plain", "TK9WMB", R"("TK9WMB")"},
    {"Empty", "", R"("")"},
    {"QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")"},
    {"ShortEscapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
    {"OtherControlCharacters", std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
    {"DeleteIsPrintable", "\x7f", "\"\x7f\""},
    {"HighBytesAreTheirCharacters", "\x80\xff", R"("\u0080\u00ff")"},
    {"Utf8LookalikeIsStillByteText", "\xc3\xa9", R"("\u00c3\u00a9")"},
    {"EscapesBetweenPlainText", "x\ny\"z", R"("x\ny\"z")"},
};

class JsonString : public testing::TestWithParam<EscapeCase> {};

TEST_P(JsonString, IsEscapedToAsciiJson) {
  // The leading "[" checks that AppendJsonString appends to what out already holds rather than
  // replacing it.
  std::string out = "[";
  exports::AppendJsonString(out, GetParam().bytes);
  EXPECT_EQ(out, std::string("[") + GetParam().json);
}

// The generator names each case after its name field, so names must be unique and valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, JsonString, testing::ValuesIn(kEscapeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sender whose address bytes make quotes, a backslash, a control character and byte 0x80.
TEST(JsonLines, OddSenderBytesAreEscaped) {
  SessionFixture f;
  tools::BeaconFields b;
  // The quote, backslash and control byte come from the source field itself and must be escaped in
  // the line.
  b.source = "A\"\\\x01";
  std::vector<std::uint8_t> frame = tools::MakeBeacon(b);
  frame[12] = 0xFF;  // the sixth source character: 0xFF halves, rounded to even, to 0x80
  f.Load(frame);
  // "x" matches no accepted stamp, so the line must start with "time": null.
  f.session.current_rx_time = "x";
  core::DecodeFrame(f.session);
  const std::string text = JsonLines(f.session);
  EXPECT_TRUE(text.starts_with(
      R"({"time": null, "satellite": null, "source": "A\"\\\u0001 \u0080", "values": {)"))
      << text;
}

struct TimeCase {
  const char* name;
  const char* rx_time;
  const char* utc;  // nullptr: no time
};

// A full date and time is accepted with three fraction digits or none, and none gives .000. The
// regional numeric form passes here only with thousandths and a trailing UTC. A missing date, a
// day or hour that does not exist, a single fraction digit or a bare millisecond count gives no
// time.
const TimeCase kTimeCases[] = {
    {"LiveClientStamp", "2022-07-20 10:11:12.005", "2022-07-20T10:11:12.005Z"},
    {"CaptureTextStamp", "2022-07-20 10:11:12.005 UTC", "2022-07-20T10:11:12.005Z"},
    {"SatnogsTime", "2022-07-20 10:11:12", "2022-07-20T10:11:12.000Z"},
    {"SatnogsTimeWithT", "2022-07-20T10:11:12", "2022-07-20T10:11:12.000Z"},
    {"NumericStampInTheRegionalForm", "07/20/22 10:11:12.005 UTC", "2022-07-20T10:11:12.005Z"},
    {"NumericStampAtMidnightHasTheDateAlone", "07/20/22.500 UTC", "2022-07-20T00:00:00.500Z"},
    {"NumericStampOutsideTheDateRange", ".005 UTC", nullptr},
    {"RegionalFormWithoutUtcIsNotOurs", "07/20/22 10:11:12.005", nullptr},
    {"RegionalFormWithoutThousandths", "07/20/22 10:11:12 UTC", nullptr},
    {"NoSuchDay", "2022-02-30 10:11:12.005 UTC", nullptr},
    {"NoSuchHour", "2022-07-20 24:00:00", nullptr},
    {"OneDigitFraction", "2022-07-20 10:11:12.5", nullptr},
    {"CutSatnogsTime", "2022-07-20 10:11", nullptr},
    {"MillisecondCount", "1658311872005", nullptr},
    {"TextFrameOfAnotherProgram", "pass 17 from the roof ant UTC", nullptr},
    {"Empty", "", nullptr},
};

class JsonTimeRule : public testing::TestWithParam<TimeCase> {};

TEST_P(JsonTimeRule, GivesUtcOnlyWhereTheStampSaysWhichMomentItIs) {
  // The regional-form cases are written for the "C" locale given here.
  const core::RegionalDateFormat c_locale("C");
  const std::optional<std::string> utc = exports::JsonTime(GetParam().rx_time, c_locale);
  if (GetParam().utc == nullptr) {
    // The streamed value is built only when the check fails, which is only when utc holds a value,
    // so the dereference prints the unexpected time.
    EXPECT_FALSE(utc) << *utc;
  } else {
    // value_or turns a missing time into a readable mismatch instead of throwing.
    EXPECT_EQ(utc.value_or("(none)"), GetParam().utc);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonTimeRule, testing::ValuesIn(kTimeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers a hand-built record can hold that a beacon cannot: JSON has no infinity, no NaN and
// no "-0" worth keeping; fractions keep their point whatever the locale says.
TEST(JsonLines, ValuesThatNoBeaconHoldsAreStillJsonNumbers) {
  SessionFixture f;
  // The record is added without the decoder so that it can hold values no beacon decodes to, and
  // navigator.maximum is set to match the one record added.
  core::TelemetryRecord& record = f.session.records.AppendSlot();
  f.session.display.navigator.maximum = 1;
  record.values[0] = 0.5;
  record.values[3] = 1e20;
  record.values[4] = -0.0;
  record.values[5] = std::numeric_limits<double>::infinity();
  record.values[8] = std::numeric_limits<double>::quiet_NaN();
  record.values[1] = 2.5;  // a coded channel's value that names nothing
  record.values[2] = std::numeric_limits<double>::quiet_NaN();
  const std::string text = JsonLines(f.session);
  // Expected: 0.5 keeps its point, 1e20 gives 1e+20, -0.0 gives 0, infinity and NaN give null, and
  // a coded 2.5 shows as "UNKNOWN (2.5)" under values and 2.5 under codes, while a coded NaN is
  // null in both.
  for (const char* part :
       {R"("OBDH Temperature": 0.5, )", R"x("Satellite Mode": "UNKNOWN (2.5)", )x",
        R"("OBDH Mode": null, )", R"("TX Bytes": 1e+20, )", R"("Number Resets": 0, )",
        R"("Number Errors": null, )", R"("Battery Temp": null, )",
        R"("codes": {"Satellite Mode": 2.5, "OBDH Mode": null, )"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
  }
}

TEST(JsonLines, FirstLineShapeIsRecognised) {
  SessionFixture f;
  DecodeBeacon(f, tools::BeaconFields{}, "t");
  std::string line = JsonLines(f.session);
  // The newline is dropped because IsJsonLinesLine is given a single line without its end.
  line.pop_back();
  EXPECT_TRUE(exports::IsJsonLinesLine(line));
  EXPECT_FALSE(exports::IsJsonLinesLine(exports::CsvHeader()));
  // A JSON object with other keys is not taken as a line of this export.
  EXPECT_FALSE(exports::IsJsonLinesLine(R"({"time": 1, "name": "mine"})"));
  EXPECT_FALSE(exports::IsJsonLinesLine(""));
}

TEST(WriteJsonlFile, FolderThatCannotBeWrittenIsReportedWithItsReason) {
  SessionFixture f;
  TempFolder folder;
  DecodeBeacon(f, tools::BeaconFields{}, "t");
  // "missing" is never created, so the output beside the input, pass.jsonl in place of pass.kss,
  // cannot be opened.
  f.session.current_path = folder.File("missing/pass.kss");
  EXPECT_EQ(exports::WriteJsonlFile(f.session), exports::ExportResult::kNotWritten);
  // The status line gives the output path followed by the system's error text.
  EXPECT_EQ(f.session.display.status_line,
            folder.File("missing/pass.jsonl") + " could not be written: No such file or directory");
}

}  // namespace
