// The batch mode streams its inputs and outputs; what it writes must be what reading the files
// whole and running the menu commands writes, and an input that cannot be read must leave no
// output behind, not even a temporary file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "core/field_readers.hpp"
#include "exports/csv_export.hpp"
#include "exports/jsonl_export.hpp"
#include "exports/tlm_report.hpp"
#include "headless/batch_conversion.hpp"
#include "headless/console_platform.hpp"
#include "sources/batch_opening.hpp"
#include "sources/kiss_format.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_builder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

std::string RandomBeacon(std::mt19937& rng, int i) {
  const std::vector<std::uint8_t> bytes = tools::MakeBeacon(
      tools::RandomBeaconFields(rng, 1658311872u + 61u * static_cast<unsigned>(i)));
  return {bytes.begin(), bytes.end()};
}

// `count` random beacons, every third behind a numeric stamp, the others behind text stamps.
std::string Capture(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    if (i % 3 == 0) {
      sources::AppendNumericTimestampFrame(bytes, 1658311872000ULL + 1000ULL * i);
    } else {
      sources::AppendTextTimestampFrame(bytes, "2022-07-20 10:11:12.005 UTC");
    }
    sources::AppendKissFrame(bytes, 0x00, RandomBeacon(rng, i));
  }
  return bytes;
}

// An export of `count` lines, newest first, some repeated, ending each line with `line_end`.
std::string Export(int count, unsigned seed, std::string_view line_end, bool header) {
  std::mt19937 rng(seed);
  std::string text =
      header ? "timestamp|frame|observation_id|observer" + std::string(line_end) : "";
  for (int i = count; i > 0; --i) {
    std::string hex;
    for (const char c : RandomBeacon(rng, i)) hex += core::HexByte(static_cast<std::uint8_t>(c));
    const std::string line = "2022-07-20 10:" + std::to_string(10 + i / 60) + ":" +
                             std::to_string(10 + i % 60) + "|" + hex + "|4123|DL0ABC";
    for (int copy = 0; copy < (i % 7 == 0 ? 3 : 1); ++copy) text += line + std::string(line_end);
  }
  return text;
}

struct OutputCase {
  const char* name;
  const char* kind;
  std::vector<std::pair<const char*, std::string>> (*files)();
};

std::string RunExpectingSuccess(const std::vector<std::string>& args, std::string* err) {
  std::ostringstream out, errors;
  EXPECT_EQ(headless::RunBatchConversion(args, out, errors), headless::kBatchSucceeded)
      << errors.str();
  *err = errors.str();
  return out.str();
}

class BatchOutputs : public testing::TestWithParam<OutputCase> {};

TEST_P(BatchOutputs, AreWhatReadingTheFilesWholeWrites) {
  TempFolder folder;
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : GetParam().files()) {
    WriteBytes(folder.File(name), bytes);
    paths.push_back(folder.File(name));
  }
  const bool kiss = std::string_view(GetParam().kind) == "kiss";

  // The window's reading and its menu commands' texts, from the same files.
  std::ostringstream messages;
  headless::ConsolePlatform platform(messages);
  core::Session whole(platform);
  core::InitChannels(whole);
  const sources::OpenOutcome opened = sources::OpenFiles(
      whole, paths, kiss ? sources::FileKind::kKiss : sources::FileKind::kSatnogs);
  const std::string table = exports::CsvTable(whole);
  const std::string report = exports::TlmReport(whole.display);
  const std::string log = whole.display.frame_log.Text();
  const std::string csv_path = *exports::CsvPath(whole);
  const std::string jsonl_path = *exports::JsonlPath(whole);
  std::string json_lines;
  const exports::RecordFormat json_format = exports::JsonLinesFormat(whole);
  for (int n = 1; n <= exports::ExportedRecordCount(whole); ++n) {
    json_format.append_record(json_lines, *whole.records.Slot(n));
  }
  const std::string tlm_path = *exports::TlmPath(whole);

  std::vector<std::string> args{GetParam().kind};
  args.insert(args.end(), paths.begin(), paths.end());
  args.insert(args.end(), {"--csv", "--jsonl", "--tlm", "--log", folder.File("frames.txt")});
  std::string err;
  const std::string out = RunExpectingSuccess(args, &err);

  EXPECT_EQ(err, "");
  EXPECT_NE(out.find(sources::OpenOutcomeText(opened) + "\n"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("records: " + std::to_string(whole.RecordCount()) + "\n")) << out;
  EXPECT_EQ(ReadBytes(csv_path), table);
  EXPECT_EQ(ReadBytes(jsonl_path), json_lines);
  EXPECT_EQ(ReadBytes(tlm_path), report);
  EXPECT_EQ(ReadBytes(folder.File("frames.txt")), log);
}

const OutputCase kOutputCases[] = {
    {"SeveralCapturesReadInSortedOrder", "kiss",
     [] {
       return std::vector<std::pair<const char*, std::string>>{
           {"b.kss", Capture(700, 1)}, {"a.kss", Capture(300, 2)}, {"c.kss", ""}};
     }},
    {"CaptureCutOffInsideAFrame", "kiss",
     [] {
       const std::string bytes = Capture(50, 3);
       return std::vector<std::pair<const char*, std::string>>{
           {"cut.kss", bytes.substr(0, bytes.size() - 100)}};
     }},
    {"ExportsWithLfCrLfAndCr", "satnogs",
     [] {
       return std::vector<std::pair<const char*, std::string>>{
           {"1.csv", Export(900, 4, "\n", false)},
           {"2.csv", Export(800, 5, "\r\n", true)},
           {"3.csv", Export(700, 6, "\r", false)}};
     }},
    {"EmptyExport", "satnogs",
     [] {
       return std::vector<std::pair<const char*, std::string>>{{"empty.csv", ""}};
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchOutputs, testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The samples through the window's reading and its "Write JSON File" command in one folder, and
// through the batch in another: the two files must be the same bytes.
TEST(BatchJsonLines, OfTheSamplesAreWhatTheWindowCommandWrites) {
  for (const auto& [kind, name] : {std::pair{"kiss", "sample.kss"}, {"satnogs", "sample.csv"}}) {
    const std::string sample = ReadBytes(std::string(TLM_SAMPLES_DIR) + "/" + name);
    TempFolder window_folder;
    TempFolder batch_folder;
    const std::string window_input = window_folder.Write(name, sample);
    const std::string batch_input = batch_folder.Write(name, sample);

    std::ostringstream messages;
    headless::ConsolePlatform platform(messages);
    core::Session whole(platform);
    core::InitChannels(whole);
    sources::OpenFiles(
        whole, {window_input},
        kind == std::string_view("kiss") ? sources::FileKind::kKiss : sources::FileKind::kSatnogs);
    ASSERT_EQ(exports::WriteJsonlFile(whole), exports::ExportResult::kWritten);
    ASSERT_GT(whole.RecordCount(), 200) << name;

    std::string err;
    const std::string out = RunExpectingSuccess({kind, batch_input, "--jsonl"}, &err);
    EXPECT_NE(out.find(batch_folder.File("sample.jsonl") + " has been written\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(ReadBytes(batch_folder.File("sample.jsonl")),
              ReadBytes(window_folder.File("sample.jsonl")))
        << name;
  }
}

struct UnreadableCase {
  const char* name;
  std::vector<std::string> args;  // "{}/" stands for the folder
};

class UnreadableInput : public testing::TestWithParam<UnreadableCase> {};

// The readable inputs are read (and the status lines say what they held), but not one output,
// finished or temporary, is left in the folder.
TEST_P(UnreadableInput, LeavesNoOutputs) {
  TempFolder folder;
  WriteBytes(folder.File("a.kss"), Capture(20, 7));
  WriteBytes(folder.File("a.csv"), Export(20, 8, "\n", false));
  WriteBytes(folder.File("z.csv"), Export(20, 9, "\n", false));
  std::filesystem::create_directory(folder.File("folder.kss"));
  std::vector<std::string> args;
  for (std::string arg : GetParam().args) {
    if (arg.starts_with("{}/")) arg = folder.File(arg.substr(3));
    args.push_back(arg);
  }
  std::ostringstream out, err;
  EXPECT_EQ(headless::RunBatchConversion(args, out, err), headless::kBatchFileFailed);
  EXPECT_TRUE(err.str().starts_with("tlm-decoder: cannot read ")) << err.str();
  EXPECT_NE(out.str().find("20 beacons decoded"), std::string::npos) << out.str();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 4);
}

const UnreadableCase kUnreadableCases[] = {
    {"MissingCaptureAfterAReadableOne",
     {"kiss", "{}/a.kss", "{}/b.kss", "--csv", "--tlm", "--log", "{}/frames.txt"}},
    {"FolderAmongCaptures", {"kiss", "{}/folder.kss", "{}/a.kss", "--csv", "--log", "{}/l.txt"}},
    {"MissingExportBetweenReadableOnes",
     {"satnogs", "{}/z.csv", "{}/a.csv", "{}/m.csv", "--csv", "--tlm", "--log", "{}/l.txt"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnreadableInput, testing::ValuesIn(kUnreadableCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
