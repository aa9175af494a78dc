/*
 * Tests of the batch conversion, each run through headless::RunBatchConversion with the arguments
 * that follow --batch and two string streams standing in for standard output and standard error.
 * Helpers build KISS captures and SatNOGS exports from beacons whose channel 7 carries a chosen
 * millivolt value, so a table can be searched for ";4000;" to find a record and its place. The
 * passing tests check the order inputs are read in, the names and folders outputs get, and that
 * inputs and files the decoder did not write come through unchanged. A parameterised suite checks
 * that each failure gives its status and one reason line on standard error.
 */
#include "headless/batch_conversion.hpp"
#include "exports/export_path.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/field_readers.hpp"
#include "sources/byte_file.hpp"
#include "sources/kiss_format.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_builder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;
using test_support::WriteBytes;

// Only channel 7 is set, so each beacon differs from the others only in the battery value the
// tests search for.
std::string Beacon(int battery_millivolts) {
  tools::BeaconFields fields;
  tools::SetChannel(fields, 7, battery_millivolts);
  // The bytes are returned as a string so they can go into a KISS frame or be turned into hex.
  const std::vector<std::uint8_t> bytes = tools::MakeBeacon(fields);
  return {bytes.begin(), bytes.end()};
}

// A capture of one text-stamped beacon per value.
std::string Capture(std::initializer_list<int> battery_values) {
  // Every beacon follows a text timestamp frame with the same stamp, and each beacon is sent with
  // command byte 0x00.
  std::string bytes;
  for (const int value : battery_values) {
    sources::AppendTextTimestampFrame(bytes, "2022-07-20 10:11:12.005 UTC");
    sources::AppendKissFrame(bytes, 0x00, Beacon(value));
  }
  return bytes;
}

// A SatNOGS export, newest line first, with LF line ends as some downloads have them.
std::string SatnogsExport(std::initializer_list<int> battery_values) {
  // The header line comes first; after it each line holds time, hex frame, observation and
  // observer, split by "|".
  std::string text = "timestamp|frame|observation_id|observer\n";
  // Seconds count down from 59, so the first value is the newest: {4020, 4000} puts 4020 at
  // 10:11:59 and 4000 at 10:11:58.
  int second = 59;
  for (const int value : battery_values) {
    std::string hex;
    // Each byte becomes two hex characters through core::HexByte.
    for (const char c : Beacon(value)) hex += core::HexByte(static_cast<std::uint8_t>(c));
    text += "2022-07-20 10:11:" + std::to_string(second--) + "|" + hex + "|4123|DL0ABC\n";
  }
  return text;
}

// The status starts at -1 so a run that never sets it cannot pass as any of the batch status
// codes.
struct BatchRun {
  int status = -1;
  std::string out;
  std::string err;
};

// The output and error texts are taken only after the run returns, so they hold everything it
// printed.
BatchRun RunBatch(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = headless::RunBatchConversion(args, out, err);
  return {status, out.str(), err.str()};
}

// Counts newline characters, so a last line without its newline is not counted.
long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

TEST(BatchConversion, KissFilesAreReadInSortedOrderAndTheTableGoesBesideTheLast) {
  TempFolder folder;
  WriteBytes(folder.File("b.kss"), Capture({4000, 4020}));
  WriteBytes(folder.File("a.kss"), Capture({3900}));

  // The files are named b before a; the expected output shows they are read in name order and the
  // table is named after b.kss, the last one read.
  const BatchRun run = RunBatch({"kiss", folder.File("b.kss"), folder.File("a.kss"), "--csv"});

  EXPECT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, folder.File("a.kss") + "\n" + folder.File("b.kss") + "\n" +
                         folder.File("a.kss") + ": 1 beacon decoded, 0 frames skipped; " +
                         folder.File("b.kss") + ": 2 beacons decoded, 0 frames skipped; " +
                         "in all 3 beacons decoded, 0 frames skipped\n" + folder.File("b.csv") +
                         " has been written\nrecords: 3\n");
  const std::string table = ReadBytes(folder.File("b.csv"));
  // Four lines: the header and one line for each of the three beacons.
  EXPECT_EQ(Lines(table), 4);
  const std::size_t first = table.find(";3900;"), second = table.find(";4000;"),
                    third = table.find(";4020;");
  // Since npos is the largest value, first < second < third with third found proves all three are
  // found and in the order 3900, 4000, 4020.
  EXPECT_TRUE(first < second && second < third && third != std::string::npos) << table;
}

TEST(BatchConversion, SatnogsExportIsLeftAsItIsAndTheTableGoesBesideIt) {
  TempFolder folder;
  const std::string export_file = folder.File("obs.csv");
  // The export lists 4020 before 4000, newest first.
  std::string original = SatnogsExport({4020, 4000});
  WriteBytes(export_file, original);

  // The table cannot take the name obs.csv, which is the input, so it goes to obs_decoded.csv.
  const BatchRun run = RunBatch({"satnogs", export_file, "--csv"});

  EXPECT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_EQ(run.out, export_file + "\n" + export_file + ": 2 beacons decoded, 0 frames skipped\n" +
                         folder.File("obs_decoded.csv") + " has been written\nrecords: 2\n");
  EXPECT_EQ(ReadBytes(export_file), original);
  const std::string table = ReadBytes(folder.File("obs_decoded.csv"));
  EXPECT_EQ(Lines(table), 3);
  // The table turns the export's newest-first order around, so 4000, the older line, comes before
  // 4020.
  EXPECT_LT(table.find(";4000;"), table.find(";4020;"));  // oldest line first
}

TEST(BatchConversion, ReportAndFrameLogAsTheWindowWouldHaveThem) {
  TempFolder folder;
  WriteBytes(folder.File("pass.kss"), Capture({4000, 4020}));
  const std::string log = folder.File("frames.txt");

  // --tlm writes pass.tlm beside the input; --log names the frame log's path directly.
  const BatchRun run = RunBatch({"kiss", folder.File("pass.kss"), "--tlm", "--log", log});

  EXPECT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_EQ(run.out, folder.File("pass.kss") + "\n" + folder.File("pass.kss") +
                         ": 2 beacons decoded, 0 frames skipped\n" + folder.File("pass.tlm") +
                         " has been written\nrecords: 2\n");
  const std::string report = ReadBytes(folder.File("pass.tlm"));
  EXPECT_EQ(Lines(report), 42);
  EXPECT_TRUE(report.starts_with("PELIKO-5 Telemetry Decoder"));
  // The report shows the first record, the 4000 mV beacon.
  EXPECT_NE(report.find("Battery Volt: 4000 mV\r\n"), std::string::npos);  // record 1 shown
  const std::string frames = ReadBytes(log);
  // Two lines for this two-beacon capture, and the text stamp of the timestamp frames shows in
  // them.
  EXPECT_EQ(Lines(frames), 2);
  EXPECT_NE(frames.find("2022-07-20 10:11:12.005 UTC"), std::string::npos);
}

TEST(BatchConversion, FilesFromSeveralFoldersAreAllRead) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "x");
  std::filesystem::create_directories(folder.Path() / "y");
  WriteBytes(folder.File("x/1.kss"), Capture({4000}));
  WriteBytes(folder.File("y/0.kss"), Capture({4020}));
  // Inputs in different folders are all read, whatever order they are named in.
  const BatchRun run = RunBatch({"kiss", folder.File("y/0.kss"), folder.File("x/1.kss")});
  EXPECT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_TRUE(run.out.ends_with("in all 2 beacons decoded, 0 frames skipped\nrecords: 2\n"))
      << run.out;
}

// `--batch kiss DIR` reads the captures in the folder in name order, as if each were named,
// and passes over its exports, other files and subfolders.
TEST(BatchConversion, FolderIsReadAsItsCapturesInNameOrder) {
  TempFolder folder;
  // The subfolder "old" and the export in archive are there to show that a folder argument takes
  // only its own captures.
  std::filesystem::create_directories(folder.Path() / "archive" / "old");
  WriteBytes(folder.File("archive/2022-07-21_.kss"), Capture({4020, 4040}));
  WriteBytes(folder.File("archive/2022-07-20_.kss"), Capture({3900}));
  WriteBytes(folder.File("archive/2022-07-20.csv"), SatnogsExport({4100}));
  WriteBytes(folder.File("archive/old/2022-07-19_.kss"), Capture({3800}));
  // The two captures are named newest first; since inputs are read in name order, this must give
  // the same result as the folder.
  const BatchRun named = RunBatch({"kiss", folder.File("archive/2022-07-21_.kss"),
                                   folder.File("archive/2022-07-20_.kss"), "--stdout", "--csv"});
  const BatchRun whole = RunBatch({"kiss", folder.File("archive"), "--stdout", "--csv"});
  EXPECT_EQ(whole.status, headless::kBatchSucceeded) << whole.err;
  EXPECT_EQ(whole.out, named.out);
  EXPECT_EQ(whole.err, named.err);
  // With --stdout the table goes to standard output: a header and the three records 3900, 4020 and
  // 4040, with nothing from old/ (3800) or the export (4100).
  EXPECT_EQ(Lines(whole.out), 4);
  const std::size_t first = whole.out.find(";3900;"), last = whole.out.find(";4040;");
  EXPECT_TRUE(first < last && last != std::string::npos) << whole.out;
}

// A new user opens one sample and exports: the other sample beside it is a file the decoder
// did not write, so it must come through any number of exports from either unchanged.
TEST(BatchConversion, ExportingFromEitherSampleNeverTouchesTheOther) {
  TempFolder folder;
  // The sample files are copied into the temporary folder, so the runs never write beside the
  // originals.
  const std::string samples = TLM_SAMPLES_DIR;
  const std::string capture = ReadBytes(samples + "/sample.kss");
  const std::string export_text = ReadBytes(samples + "/sample.csv");
  WriteBytes(folder.File("sample.kss"), capture);
  WriteBytes(folder.File("sample.csv"), export_text);

  std::string capture_table;
  for (int round = 0; round < 2; ++round) {
    // The export already holds sample.csv, a file the decoder did not write, so the capture's
    // table must take sample_kss.csv.
    const BatchRun kiss = RunBatch({"kiss", folder.File("sample.kss"), "--csv", "--tlm"});
    ASSERT_EQ(kiss.status, headless::kBatchSucceeded) << kiss.err;
    EXPECT_NE(kiss.out.find(folder.File("sample_kss.csv") + " has been written"), std::string::npos)
        << kiss.out;
    // The first round's table is kept so the second round, and the export's runs between, can be
    // checked not to have changed it.
    if (round == 0) capture_table = ReadBytes(folder.File("sample_kss.csv"));
    // The export's table cannot take sample.csv, its own input, so it goes to sample_decoded.csv.
    const BatchRun satnogs = RunBatch({"satnogs", folder.File("sample.csv"), "--csv", "--tlm"});
    ASSERT_EQ(satnogs.status, headless::kBatchSucceeded) << satnogs.err;
    EXPECT_NE(satnogs.out.find(folder.File("sample_decoded.csv") + " has been written"),
              std::string::npos)
        << satnogs.out;
    // Both kinds write their report as sample.tlm: the name holds a file the decoder wrote, so it
    // may be replaced.
    EXPECT_NE(satnogs.out.find(folder.File("sample.tlm") + " has been written"), std::string::npos);
  }

  EXPECT_EQ(ReadBytes(folder.File("sample.kss")), capture);
  EXPECT_EQ(ReadBytes(folder.File("sample.csv")), export_text);
  // Each input keeps its own table: the export's never replaces the capture's.
  EXPECT_TRUE(capture_table.starts_with("time;OBDH Temperature;"));
  EXPECT_EQ(ReadBytes(folder.File("sample_kss.csv")), capture_table);
  EXPECT_TRUE(ReadBytes(folder.File("sample_decoded.csv")).starts_with("time;OBDH Temperature;"));
  // Five files: the two inputs, sample_kss.csv, sample_decoded.csv and the shared sample.tlm; two
  // rounds made no extra names.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 5);
}

// The frame log goes where --log says, but never over a file of the operator's or an input.
TEST(BatchConversion, LogReplacesOnlyAnEarlierLog) {
  TempFolder folder;
  WriteBytes(folder.File("pass.kss"), Capture({4000}));
  const std::string log = folder.File("frames.txt");
  ASSERT_EQ(RunBatch({"kiss", folder.File("pass.kss"), "--log", log}).status,
            headless::kBatchSucceeded);
  const std::string first_log = ReadBytes(log);
  // A second run may replace the log it wrote itself, and with the same input it gives the same
  // bytes.
  EXPECT_EQ(RunBatch({"kiss", folder.File("pass.kss"), "--log", log}).status,
            headless::kBatchSucceeded);
  EXPECT_EQ(ReadBytes(log), first_log);

  // Text of the operator's own now stands where the log goes, so the next run must refuse it.
  WriteBytes(log, "my notes | about the pass\n");
  const BatchRun foreign = RunBatch({"kiss", folder.File("pass.kss"), "--log", log});
  EXPECT_EQ(foreign.status, headless::kBatchFileFailed);
  EXPECT_EQ(foreign.err, "tlm-decoder: cannot write " + log +
                             ": a file of that name exists that tlm-decoder did not write\n");
  // The refused file keeps its bytes.
  EXPECT_EQ(ReadBytes(log), "my notes | about the pass\n");

  const std::string capture = ReadBytes(folder.File("pass.kss"));
  // Naming the input itself as the log is refused as well, and the capture keeps its bytes.
  const BatchRun input =
      RunBatch({"kiss", folder.File("pass.kss"), "--log", folder.File("pass.kss")});
  EXPECT_EQ(input.status, headless::kBatchFileFailed);
  EXPECT_EQ(ReadBytes(folder.File("pass.kss")), capture);
}

TEST(BatchConversion, HelpIsPrinted) {
  const BatchRun run = RunBatch({"--help"});
  EXPECT_EQ(run.status, headless::kBatchSucceeded);
  // The help text with no kind given is the decoder front end's.
  EXPECT_EQ(run.out, headless::BatchHelp(settings::FrontEnd::kDecoder));
}

TEST(BatchConversion, EachProgramHelpsUnderItsOwnName) {
  const std::string decoder = headless::BatchHelp(settings::FrontEnd::kDecoder);
  const std::string batch = headless::BatchHelp(settings::FrontEnd::kBatch);
  // The decoder's help names it with --batch; the batch program's starts with its own usage and
  // never mentions tlm-decoder --batch.
  EXPECT_TRUE(decoder.starts_with("usage: tlm-decoder --batch kiss|satnogs FILE|DIR..."))
      << decoder;
  EXPECT_TRUE(batch.starts_with(settings::kBatchUsage)) << batch;
  EXPECT_EQ(batch.find("tlm-decoder --batch"), std::string::npos);
  // Both helps must list these options and the use of standard input.
  for (const char* option : {"--output-dir DIR", "--stdout", "-o -", "standard input"}) {
    EXPECT_NE(decoder.find(option), std::string::npos) << option;
    EXPECT_NE(batch.find(option), std::string::npos) << option;
  }
  EXPECT_NE(batch.find("--version"), std::string::npos);
}

// The files of a run: every file in `folder`, by name, with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
  // Only the folder's own entries are read, not those of subfolders, and each file is keyed by its
  // name alone, so two folders compare by names and bytes.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = ReadBytes(entry.path().string());
  }
  return files;
}

// --output-dir moves the outputs, never their bytes, and keeps the rule that a file the decoder
// did not write is never replaced.
TEST(BatchConversion, OutputFolderHoldsWhatWouldHaveBeenWrittenBesideTheInput) {
  TempFolder beside, elsewhere;
  const std::string capture = Capture({4000, 4020});
  WriteBytes(beside.File("pass.kss"), capture);
  std::filesystem::create_directory(elsewhere.Path() / "in");
  std::filesystem::create_directory(elsewhere.Path() / "out");
  const std::string input = elsewhere.Write("in/pass.kss", capture);
  const std::string out = elsewhere.File("out");
  // The operator's own pass.csv in the output folder must survive and push the table to another
  // name.
  WriteBytes(elsewhere.File("out/pass.csv"), "the operator's own table\n");

  // This run writes pass.csv, pass.jsonl and pass.tlm beside the input; their bytes are the model
  // for the output folder.
  ASSERT_EQ(RunBatch({"kiss", beside.File("pass.kss"), "--csv", "--jsonl", "--tlm"}).status,
            headless::kBatchSucceeded);
  // Two rounds show that a second run replaces its own outputs instead of taking fresh names.
  for (int round = 0; round < 2; ++round) {
    const BatchRun run =
        RunBatch({"kiss", input, "--csv", "--jsonl", "--tlm", "--output-dir", out});
    ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
    EXPECT_NE(run.out.find(out + "/pass_kss.csv has been written\n"), std::string::npos) << run.out;
  }

  // The input folder still holds only the input, with its bytes.
  EXPECT_EQ(FilesIn(elsewhere.Path() / "in"),
            (std::map<std::string, std::string>{{"pass.kss", capture}}));
  // The expected output folder is the beside folder without its input, with the table moved from
  // pass.csv to pass_kss.csv and the operator's file kept at pass.csv.
  std::map<std::string, std::string> expected = FilesIn(beside.Path());
  expected.erase("pass.kss");
  expected["pass_kss.csv"] = expected.at("pass.csv");
  expected["pass.csv"] = "the operator's own table\n";
  EXPECT_EQ(FilesIn(elsewhere.Path() / "out"), expected);
}

// A folder that is not there yet is made, with the folders above it, as `mkdir -p` would.
TEST(BatchConversion, OutputFolderIsMadeWithItsParents) {
  TempFolder beside, elsewhere;
  const std::string capture = Capture({4000, 4020});
  WriteBytes(beside.File("pass.kss"), capture);
  ASSERT_EQ(RunBatch({"kiss", beside.File("pass.kss"), "--csv"}).status, headless::kBatchSucceeded);
  // Neither tables nor tables/2026 exists before the run.
  const std::string out = elsewhere.File("tables/2026");
  const BatchRun run = RunBatch({"kiss", beside.File("pass.kss"), "--csv", "--output-dir", out});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  // The table made in the new folder has the same bytes as the one written beside the input.
  EXPECT_EQ(ReadBytes(out + "/pass.csv"), ReadBytes(beside.File("pass.csv")));
}

// /dev/fd/N leads to a regular file, but an output beside it would go into /proc: it is read
// only when the outputs go elsewhere, and then as a stream, to the same bytes.
TEST(BatchConversion, NothingIsWrittenBesideANameInASystemFolder) {
  TempFolder folder;
  const std::string capture = folder.Write("pass.kss", Capture({4000, 4020}));
  std::filesystem::create_directory(folder.Path() / "out");
  // The descriptor stays open until both runs end, so /dev/fd/N leads to the capture during them.
  const int fd = ::open(capture.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string device = "/dev/fd/" + std::to_string(fd);

  // Without an output folder the run refuses the device name and prints nothing to standard
  // output.
  const BatchRun beside = RunBatch({"kiss", device, "--jsonl"});
  const BatchRun elsewhere =
      RunBatch({"kiss", device, "--jsonl", "--output-dir", folder.File("out")});
  ::close(fd);

  EXPECT_EQ(beside.status, headless::kBatchFileFailed);
  EXPECT_EQ(beside.err, "tlm-decoder: nothing is written beside " + device +
                            ", in a system folder: give --stdout or --output-dir DIR\n");
  EXPECT_EQ(beside.out, "");
  ASSERT_EQ(elsewhere.status, headless::kBatchSucceeded) << elsewhere.err;
  ASSERT_EQ(RunBatch({"kiss", capture, "--jsonl"}).status, headless::kBatchSucceeded);
  // The output in the folder takes the name's last part, the descriptor number, and its bytes
  // match a run over the capture by its own name.
  EXPECT_EQ(ReadBytes(folder.File("out/" + std::to_string(fd) + ".jsonl")),
            ReadBytes(folder.File("pass.jsonl")));
}

// An export among captures: the run reads the captures for their status lines but writes no
// table, and neither input changes.
TEST(BatchConversion, FileOfTheOtherKindIsRefusedAndNothingIsWritten) {
  TempFolder folder;
  const std::string capture = Capture({4000});
  const std::string satnogs = SatnogsExport({4100});
  WriteBytes(folder.File("a.kss"), capture);
  // b.kss holds an export, though its name says capture.
  WriteBytes(folder.File("b.kss"), satnogs);
  const BatchRun run = RunBatch({"kiss", folder.File("a.kss"), folder.File("b.kss"), "--csv"});
  EXPECT_EQ(run.status, headless::kBatchFileFailed);
  EXPECT_NE(run.err.find("b.kss: a SatNOGS export, not a KISS capture: use --batch satnogs"),
            std::string::npos)
      << run.err;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  // Only the two inputs remain: the refusal stopped a.csv from being written, although a.kss could
  // be read.
  EXPECT_EQ(names, (std::vector<std::string>{"a.kss", "b.kss"}));
  EXPECT_EQ(ReadBytes(folder.File("a.kss")), capture);
  EXPECT_EQ(ReadBytes(folder.File("b.kss")), satnogs);
}

// One failing run: a name for the test, a function that sets up its files and returns the
// arguments, the status and the expected reason line.
struct FailureCase {
  const char* name;
  // Builds the files in `folder` and gives the arguments.
  std::vector<std::string> (*arrange)(const TempFolder& folder);
  int status;
  // The one line on standard error, with {} standing for the folder.
  const char* error;
};

class BatchFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(BatchFailure, EndsWithOneLineOnStandardError) {
  TempFolder folder;
  // Each case gets its own temporary folder, so the files one case makes never reach another.
  const BatchRun run = RunBatch(GetParam().arrange(folder));
  std::string expected = GetParam().error;
  if (const std::size_t at = expected.find("{}"); at != std::string::npos) {
    expected.replace(at, 2, folder.Path().string());
  }
  EXPECT_EQ(run.status, GetParam().status);
  // Every "{}" in the expected line becomes the folder path; the cases of the table need two at
  // most.
  for (std::size_t at = expected.find("{}"); at != std::string::npos; at = expected.find("{}")) {
    expected.replace(at, 2, folder.Path().string());
  }
  // The reason is the first line; a wrong command line adds the usage after it.
  EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "tlm-decoder: " + expected + "\n");
  // A usage error adds the usage text after the reason; any other failure writes exactly one line,
  // so its first newline is the last character.
  if (GetParam().status == headless::kBatchUsageError) {
    EXPECT_NE(run.err.find(settings::kUsage), std::string::npos);
  } else {
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
  }
  // The capture WithCapture adds holds one beacon, so a "records: 1" ending would mean the failing
  // run still reported a conversion.
  EXPECT_FALSE(run.out.ends_with("\nrecords: 1\n"));
}

// Folders under every name an export of a.kss may take, so that it finds none free (as root,
// a folder without write permission would not stop it).
void TakeEveryName(const TempFolder& d, const char* extension) {
  // One folder for each candidate number from 0 to 999; the expected message shows this leaves no
  // free name.
  for (int n = 0; n < 1000; ++n) {
    std::filesystem::create_directory(exports::CandidateExportPath(d.File("a.kss"), extension, n));
  }
}

// Writes a.kss with one beacon and puts its path after the first argument: {"kiss", "--csv"}
// becomes {"kiss", a.kss, "--csv"}, and {"--csv"} becomes {"--csv", a.kss}.
std::vector<std::string> WithCapture(const TempFolder& d, std::vector<std::string> rest) {
  WriteBytes(d.File("a.kss"), Capture({4000}));
  rest.insert(rest.begin() + 1, d.File("a.kss"));
  return rest;
}

// The cases in which a run must fail; the status separates an unreadable or unwritable file from a
// wrong command line.
const FailureCase kFailureCases[] = {
    // A file of the other kind is refused by its first bytes, whatever its name, and nothing is
    // written for the run.
    {"CaptureGivenAsExport",
     [](const TempFolder& d) {
       // A capture under a .csv name is recognised by its first bytes and refused.
       WriteBytes(d.File("pass.csv"), Capture({4000}));
       return std::vector<std::string>{"satnogs", d.File("pass.csv"), "--csv"};
     },
     headless::kBatchFileFailed,
     "cannot read {}/pass.csv: a KISS capture, not a SatNOGS export: use --batch kiss"},
    {"ExportGivenAsCapture",
     [](const TempFolder& d) {
       // The valid a.kss comes before the export named b.kss, and the run still fails.
       WriteBytes(d.File("b.kss"), SatnogsExport({4000, 4100}));
       return WithCapture(d, {"kiss", d.File("b.kss"), "--jsonl"});
     },
     headless::kBatchFileFailed,
     "cannot read {}/b.kss: a SatNOGS export, not a KISS capture: use --batch satnogs"},
    {"MissingInput",
     [](const TempFolder& d) {
       // A missing input after a readable one reports the system's reason.
       return WithCapture(d, {"kiss", d.File("none.kss"), "--csv"});
     },
     headless::kBatchFileFailed, "cannot read {}/none.kss: No such file or directory"},
    // A folder stands for its files of the kind; one without any says so.
    {"FolderWithoutExportsAsInput",
     [](const TempFolder& d) {
       // The folder holds only a capture, so reading it as exports finds no *.csv file.
       WriteBytes(d.File("a.kss"), Capture({4000}));
       return std::vector<std::string>{"satnogs", d.Path().string()};
     },
     headless::kBatchFileFailed, "cannot read {}: no *.csv file in this folder"},
    {"DeviceAsInput",
     [](const TempFolder&) {
       // A device such as /dev/zero is refused as not a regular file.
       return std::vector<std::string>{"kiss", "/dev/zero", "--csv"};
     },
     headless::kBatchFileFailed, "cannot read /dev/zero: not a regular file"},
    {"FifoWithoutWriterAsInput",
     [](const TempFolder& d) {
       ::mkfifo(d.File("pipe.kss").c_str(), 0600);
       // The fifo has no writer; the expected line shows it is refused as not a regular file.
       return std::vector<std::string>{"kiss", d.File("pipe.kss")};
     },
     headless::kBatchFileFailed, "cannot read {}/pipe.kss: not a regular file"},
    {"InputOverTheLimit",
     [](const TempFolder& d) {
       WriteBytes(d.File("huge.kss"), "");
       // Growing the empty file to one byte past the limit makes a sparse file, so no data is
       // written to disk.
       std::filesystem::resize_file(d.File("huge.kss"), sources::kInputLimit + 1);  // sparse
       return std::vector<std::string>{"kiss", d.File("huge.kss")};
     },
     headless::kBatchFileFailed, "cannot read {}/huge.kss: larger than 4 GiB"},
    {"TableCannotBeWritten",
     [](const TempFolder& d) {
       // Every name the table could take holds a folder, so no table name is free.
       TakeEveryName(d, "csv");
       return WithCapture(d, {"kiss", "--csv"});
     },
     headless::kBatchFileFailed,
     "{}/a.csv could not be written: no free name: {}/a.csv and the names after it hold files "
     "the decoder did not write"},
    {"ReportCannotBeWritten",
     [](const TempFolder& d) {
       TakeEveryName(d, "tlm");
       // The same for the report, with the .tlm names.
       return WithCapture(d, {"kiss", "--tlm"});
     },
     headless::kBatchFileFailed,
     "{}/a.tlm could not be written: no free name: {}/a.tlm and the names after it hold files "
     "the decoder did not write"},
    {"LogCannotBeWritten",
     [](const TempFolder& d) {
       // The folder "no" does not exist, so the log cannot be made and the system's reason is
       // given.
       return WithCapture(d, {"kiss", "--log", d.File("no/log.txt")});
     },
     headless::kBatchFileFailed, "cannot write {}/no/log.txt: No such file or directory"},
    {"NoKind", [](const TempFolder& d) { return WithCapture(d, {"--csv"}); },
     headless::kBatchUsageError, "--batch needs the kind of the files: kiss or satnogs"},
    {"UnknownKind", [](const TempFolder& d) { return WithCapture(d, {"ax25"}); },
     headless::kBatchUsageError, "--batch needs the kind of the files: kiss or satnogs"},
    {"NoFile",
     [](const TempFolder&) {
       // No input path is given before the options.
       return std::vector<std::string>{"kiss", "--csv"};
     },
     headless::kBatchUsageError, "--batch needs at least one file"},
    {"UnknownOption",
     [](const TempFolder& d) {
       // --png is no option of the batch.
       return WithCapture(d, {"kiss", "--png"});
     },
     headless::kBatchUsageError, "unknown option --png"},
    {"OutputFolderCannotBeMade",
     [](const TempFolder& d) {
       // a.kss is a file, so no folder can be made under it.
       return WithCapture(d, {"kiss", "--csv", "--output-dir", d.File("a.kss/tables")});
     },
     headless::kBatchFileFailed, "--output-dir {}/a.kss/tables: Not a directory"},
    {"OutputFolderIsAFile",
     [](const TempFolder& d) {
       // An output folder naming an existing file is refused.
       return WithCapture(d, {"kiss", "--csv", "--output-dir", d.File("a.kss")});
     },
     headless::kBatchFileFailed, "--output-dir {}/a.kss: not a folder"},
    {"OutputFolderInDev",
     [](const TempFolder& d) {
       // /dev is refused even before anything would be written in it.
       return WithCapture(d, {"kiss", "--jsonl", "--output-dir", "/dev"});
     },
     headless::kBatchFileFailed,
     "--output-dir /dev: a system folder, where no output is ever written"},
    {"StdoutWithTwoOutputs",
     [](const TempFolder& d) {
       // Standard output can carry one output only, and two are asked for.
       return WithCapture(d, {"kiss", "--stdout", "--csv", "--jsonl"});
     },
     headless::kBatchUsageError,
     "--stdout writes one output: give exactly one of --csv, --jsonl, --tlm, --passes, --alarms, "
     "--line-protocol"},
    {"ConfigGiven",
     [](const TempFolder& d) {
       // --config is refused in the batch.
       return WithCapture(d, {"kiss", "--config", d.File("conf.ini")});
     },
     headless::kBatchUsageError,
     "--config does not apply: the batch reads conf.ini only for --passes and --alarms"},
    {"LogWithoutPath",
     [](const TempFolder& d) {
       // --log is the last argument, with no path after it.
       return WithCapture(d, {"kiss", "--log"});
     },
     headless::kBatchUsageError, "--log needs a value"},
};

// Each case's name becomes the end of its test name, so a failing case shows which one it is.
INSTANTIATE_TEST_SUITE_P(Cases, BatchFailure, testing::ValuesIn(kFailureCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
