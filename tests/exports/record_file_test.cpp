// The naming rule of the exports that write one line per record, for each of them: an existing
// file is replaced only when it is an earlier output of the same export and not an input.
#include "exports/record_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <tuple>

#include "exports/csv_export.hpp"
#include "exports/jsonl_export.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::SessionFixture;
using test_support::TempFolder;

// One export that writes a line per record, as data so that each test runs for both: write is the
// command under test, and format renders the text it must produce.
struct RecordExport {
  const char* name;
  const char* extension;
  std::string own_first_line;  // how an earlier file of this export starts
  std::string foreign_text;    // a file of the same kind that the decoder did not write
  exports::ExportResult (*write)(core::Session&);
  exports::RecordFormat (*format)(const core::Session&);
};

// The JSON Lines own line has the shape IsJsonLinesLine accepts; each foreign text uses the
// export's extension but another layout.
const RecordExport kExports[] = {
    {"Csv", "csv", exports::CsvHeader(), "timestamp|frame\r\n", exports::WriteCsvFile,
     exports::CsvFormat},
    {"JsonLines", "jsonl",
     R"({"time": null, "satellite": null, "source": "X", "values": {"RSSI": 0}})",
     "{\"ts\": 1, \"v\": 2}\n", exports::WriteJsonlFile, exports::JsonLinesFormat},
};

// Unlike the JSON test helper, this starts with format.head, as a written file does.
std::string ExpectedText(const core::Session& session, const RecordExport& kind) {
  const exports::RecordFormat format = kind.format(session);
  std::string text = format.head;
  for (int n = 1; n <= exports::ExportedRecordCount(session); ++n) {
    format.append_record(text, *session.records.Slot(n));
  }
  return text;
}

std::string Name(const RecordExport& kind, const char* base) {
  return std::string(base) + "." + kind.extension;
}
void Own(const TempFolder& d, const RecordExport& kind, const char* base) {
  // An earlier output: the export's own first line followed by further lines.
  test_support::WriteBytes(d.File(Name(kind, base)), kind.own_first_line + "\nolder lines\n");
}
void Foreign(const TempFolder& d, const RecordExport& kind, const char* base) {
  test_support::WriteBytes(d.File(Name(kind, base)), kind.foreign_text);
}

class RecordExportCommand : public testing::TestWithParam<RecordExport> {};

// The working folder is switched to the empty temp folder, so the final check would catch any file
// written there without an input path.
TEST_P(RecordExportCommand, WithoutInputFileSaysSoAndWritesNothing) {
  SessionFixture f;
  TempFolder folder;
  test_support::ScopedWorkingFolder working(folder.Path());
  core::TelemetryRecord& record = f.session.records.AppendSlot();
  record.values[0] = 1;
  f.session.display.navigator.maximum = 1;
  EXPECT_EQ(GetParam().write(f.session), exports::ExportResult::kNoInput);
  EXPECT_EQ(f.session.display.status_line, "no input file");
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordExportCommand, testing::ValuesIn(kExports),
                         [](const auto& info) { return std::string(info.param.name); });

// What lies in the folder before the export, and where the output must go (its name without
// the extension). "own" is an earlier output, "foreign" a file the decoder did not write.
struct NamingCase {
  const char* name;
  void (*arrange)(const TempFolder& folder, const RecordExport& kind);
  bool pass_output_was_read;
  const char* written;
};

// A taken name falls back to the base plus "_kss", then to "-2" after that. An existing file is
// replaced only if it is the export's own output and not in file_list. Empty files, folders and
// links, even links to own output, count as taken.
const NamingCase kNamingCases[] = {
    {"FreeName", [](const TempFolder&, const RecordExport&) {}, false, "pass"},
    {"OwnEarlierOutputIsReplaced",
     [](const TempFolder& d, const RecordExport& k) { Own(d, k, "pass"); }, false, "pass"},
    {"ForeignFileIsKept", [](const TempFolder& d, const RecordExport& k) { Foreign(d, k, "pass"); },
     false, "pass_kss"},
    {"EmptyFileIsKept",
     [](const TempFolder& d, const RecordExport& k) {
       test_support::WriteBytes(d.File(Name(k, "pass")), "");
     },
     false, "pass_kss"},
    {"OwnOutputThatWasReadIsKept",
     [](const TempFolder& d, const RecordExport& k) { Own(d, k, "pass"); }, true, "pass_kss"},
    {"TwoForeignFilesAreKept",
     [](const TempFolder& d, const RecordExport& k) {
       Foreign(d, k, "pass");
       Foreign(d, k, "pass_kss");
     },
     false, "pass_kss-2"},
    {"OwnDecodedOutputIsReplaced",
     [](const TempFolder& d, const RecordExport& k) {
       Foreign(d, k, "pass");
       Own(d, k, "pass_kss");
     },
     false, "pass_kss"},
    {"FolderIsKept",
     [](const TempFolder& d, const RecordExport& k) {
       std::filesystem::create_directory(d.File(Name(k, "pass")));
     },
     false, "pass_kss"},
    {"LinkToOwnOutputIsKept",
     [](const TempFolder& d, const RecordExport& k) {
       Own(d, k, "elsewhere");
       std::filesystem::create_symlink(d.File(Name(k, "elsewhere")), d.File(Name(k, "pass")));
     },
     false, "pass_kss"},
};

class ExportNaming : public testing::TestWithParam<std::tuple<RecordExport, NamingCase>> {};

// Run twice: the second run must write the same file again, not a new one.
TEST_P(ExportNaming, ReplacesOnlyItsOwnEarlierOutputAndIsTheSameTwice) {
  const auto& [kind, c] = GetParam();
  SessionFixture f;
  TempFolder folder;
  c.arrange(folder, kind);
  core::TelemetryRecord& record = f.session.records.AppendSlot();
  record.rx_time = "2022-07-20 10:11:12";
  record.values[7] = 4000;
  f.session.display.navigator.maximum = 1;
  f.session.current_path = folder.File("pass.kss");
  // The input must exist on disk and appear in file_list as a file that was read.
  test_support::WriteBytes(f.session.current_path, "capture");
  f.session.display.file_list = {f.session.current_path};
  // Listing the earlier output among the read files makes it an input, which must be kept.
  if (c.pass_output_was_read)
    f.session.display.file_list.push_back(folder.File(Name(kind, "pass")));
  // A snapshot of every regular file before writing, to prove afterwards that only the written
  // file changed.
  std::map<std::string, std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    if (entry.is_regular_file()) before[entry.path().string()] = ReadBytes(entry.path().string());
  }
  const std::string written = folder.File(Name(kind, c.written));

  // The second run finds the first run's output at the chosen name and must pick that same name,
  // since it is now the export's own earlier output.
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(kind.write(f.session), exports::ExportResult::kWritten);
    EXPECT_EQ(f.session.display.status_line, written + " has been written");
  }

  EXPECT_EQ(ReadBytes(written), ExpectedText(f.session, kind));
  std::size_t regular_files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    if (!entry.is_regular_file()) continue;
    ++regular_files;
    const std::string path = entry.path().string();
    if (path != written) {
      EXPECT_EQ(ReadBytes(path), before[path]) << path;
    }
  }
  // The count grows by one only when the output name held no regular file before.
  EXPECT_EQ(regular_files, before.size() + (before.count(written) ? 0 : 1));
}

// Combine runs every naming case for both exports, and each test name joins the export's name with
// the case's name.
INSTANTIATE_TEST_SUITE_P(Cases, ExportNaming,
                         testing::Combine(testing::ValuesIn(kExports),
                                          testing::ValuesIn(kNamingCases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
