/*
 * Checks how bytes are classified as a KISS capture or a SatNOGS export by looking only at their
 * first kKindProbeBytes bytes. Each case is checked in memory and again as the same bytes written
 * to a file. It also checks the message that names the command for a file of the other kind. An
 * export line is a time to the second, a bar and hex frame bytes. Empty input, a missing file and
 * a folder stay undecided.
 */
#include "sources/file_kind.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/sources/capture_bytes.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using sources::FileKind;

// The time, a bar, the hex of a beacon with default fields, and the given line end.
std::string ExportLine(std::string_view line_end) {
  return "2022-07-20 10:11:12|" + test_support::Hex(test_support::BeaconText({})) +
         std::string(line_end);
}

// A text timestamp frame followed by a data frame with command byte 0x00.
std::string Capture() {
  return test_support::TextStampFrame("2022-07-20 10:11:12.005 UTC") +
         test_support::KissEncode(0x00, test_support::BeaconText({}));
}

struct KindCase {
  const char* name;
  std::string bytes;
  std::optional<FileKind> kind;
};

class KindOfContent : public testing::TestWithParam<KindCase> {};

TEST_P(KindOfContent, TellsTheKindByTheFirstBytesOnly) {
  const KindCase& c = GetParam();
  EXPECT_EQ(sources::KindOfContent(c.bytes), c.kind);
  // The same bytes in a file give the same answer.
  test_support::TempFolder folder;
  EXPECT_EQ(sources::KindOfFile(folder.Write("input", c.bytes)), c.kind);
}

// At most one header line may come before the first export line. It may end in LF, CR LF or a lone
// CR, and the last line may lack an end. A time cut short, or with the letter O in place of a
// zero, is not an export time. BinaryWithoutFend has 0xC0 only in its middle and stays undecided.
INSTANTIATE_TEST_SUITE_P(
    Cases, KindOfContent,
    testing::Values(
        KindCase{"Empty", "", std::nullopt}, KindCase{"Capture", Capture(), FileKind::kKiss},
        KindCase{"CaptureOfOneBareFrame", test_support::KissEncode(0x00, "x"), FileKind::kKiss},
        KindCase{"ExportCrLf", ExportLine("\r\n") + ExportLine("\r\n"), FileKind::kSatnogs},
        KindCase{"ExportOfOneLineWithoutEnd", ExportLine(""), FileKind::kSatnogs},
        KindCase{"ExportAfterHeaderLf",
                 "timestamp|frame|observation_id|observer\n" + ExportLine("\n"),
                 FileKind::kSatnogs},
        KindCase{"ExportAfterHeaderCrOnly", "timestamp|frame\r" + ExportLine("\r"),
                 FileKind::kSatnogs},
        // Two lines that are not export lines: a header is one line at most.
        KindCase{"TimeOnTheThirdLine", "a\nb\n" + ExportLine("\n"), std::nullopt},
        KindCase{"TimeCutShort", "2022-07-20 10:11", std::nullopt},
        KindCase{"TimeWithLetters", "2022-07-2O 10:11:12|00", std::nullopt},
        KindCase{"PlainText", "hello\nworld\n", std::nullopt},
        KindCase{"BinaryWithoutFend", test_support::Bytes({0x00, 0xC0, 0x00}), std::nullopt},
        // Beyond the bytes looked at, nothing counts.
        KindCase{"HeaderFillsTheProbe",
                 std::string(sources::kKindProbeBytes, 'h') + "\n" + ExportLine("\n"),
                 std::nullopt}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

// A path that cannot be read as a file gives no kind rather than an error.
TEST(KindOfFile, MissingFileAndFolderAreUndecided) {
  test_support::TempFolder folder;
  EXPECT_EQ(sources::KindOfFile(folder.File("none")), std::nullopt);
  EXPECT_EQ(sources::KindOfFile(folder.Folder()), std::nullopt);
}

struct ReasonCase {
  const char* name;
  FileKind found;
  const char* reason;
};

class WrongKindReason : public testing::TestWithParam<ReasonCase> {};

// The message says what the file is, then ends with the command name passed for that kind.
TEST_P(WrongKindReason, SaysWhatTheFileIsAndNamesTheCommandThatReadsIt) {
  EXPECT_EQ(sources::WrongKindReason(GetParam().found, "KISS-CMD", "SATNOGS-CMD"),
            GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongKindReason,
    testing::Values(ReasonCase{"Capture", FileKind::kKiss,
                               "a KISS capture, not a SatNOGS export: use KISS-CMD"},
                    ReasonCase{"Export", FileKind::kSatnogs,
                               "a SatNOGS export, not a KISS capture: use SATNOGS-CMD"}),
    [](const testing::TestParamInfo<ReasonCase>& info) { return info.param.name; });

}  // namespace
