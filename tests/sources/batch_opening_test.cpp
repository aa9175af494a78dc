#include "sources/batch_opening.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "core/status_line.hpp"
#include "sources/byte_file.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

using sources::DialogOutcome;
using test_support::TempFolder;

// A capture of one beacon whose reception time ends in the file's one-letter name, so that the
// records tell the order of reading: "2022-07-20 10:11:12.00a UTC".
std::string CaptureNamed(char name) {
  return test_support::TextStampFrame("2022-07-20 10:11:12.00" + std::string(1, name) + " UTC") +
         test_support::KissEncode(0x00, test_support::BeaconText({}));
}
char NameIn(const std::string& rx_time) { return rx_time.at(22); }

// One export line of a beacon received at `hour` o'clock.
std::string ExportLine(int hour, std::string_view line_end) {
  char time[20];
  std::snprintf(time, sizeof time, "2022-07-20 %02d:00:00", hour);
  return time + ("|" + test_support::Hex(test_support::BeaconText({}))) + std::string(line_end);
}

std::string NulJoined(const std::vector<std::string>& texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (!joined.empty()) joined.push_back('\0');
    joined += text;
  }
  return joined;
}

DialogOutcome Chosen(const TempFolder& folder, const std::vector<std::string>& names) {
  std::vector<std::string> texts{folder.Folder()};
  texts.insert(texts.end(), names.begin(), names.end());
  return {DialogOutcome::Kind::kChosen,
          names.size() == 1 ? folder.File(names[0]) : NulJoined(texts)};
}

class BatchOpeningTest : public test_support::SessionFixture, public testing::Test {
 protected:
  sources::ShowOpenDialog Dialog(const DialogOutcome& outcome) {
    return [this, outcome] {
      ++dialogs_shown;
      records_when_dialog_opened = session.RecordCount();
      log_lines_when_dialog_opened = session.display.frame_log.LineCount();
      return outcome;
    };
  }
  std::vector<std::string> RxTimes() const {
    std::vector<std::string> times;
    for (int n = 1; n <= session.RecordCount(); ++n)
      times.push_back(session.records.Slot(n)->rx_time);
    return times;
  }
  // Decodes something so that a reset shows.
  void HaveOldRecords() {
    Load(tools::BeaconFields{});
    core::DecodeFrameGuarded(session);
    session.display.frame_log.Append("old line\r\n");
    session.display.value_fields[3] = "old";
  }
  // Nothing of the records before: not the store, the log, the fields, nor the last beacon's
  // texts, the counter or the chart.
  void ExpectRecordsCleared() {
    EXPECT_EQ(session.RecordCount(), 0);
    EXPECT_EQ(session.records.FilledSlots(), 0);
    EXPECT_EQ(session.display.frame_log.LineCount(), 0u);
    EXPECT_EQ(session.display.value_fields[3], "");
    EXPECT_EQ(session.display.satellite_name, "");
    EXPECT_EQ(session.display.address_text, "");
    EXPECT_EQ(session.display.chart.row_count, 0);
    EXPECT_EQ(session.display.navigator.maximum, 0);
  }
  // What HaveOldRecords left, all of it.
  void ExpectRecordsKept() {
    EXPECT_EQ(session.RecordCount(), 1);
    EXPECT_EQ(session.display.frame_log.LineCount(), 1u);
    EXPECT_EQ(session.display.value_fields[3], "old");
  }

  TempFolder folder;
  int dialogs_shown = 0;
  int records_when_dialog_opened = -1;
  std::size_t log_lines_when_dialog_opened = 99;
};

// The records stay until a chosen file is known to open: a dialog cancelled, or a choice that
// cannot be read, leaves the window as it was.
TEST_F(BatchOpeningTest, DialogOpensOverTheRecordsHeld) {
  HaveOldRecords();
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  EXPECT_EQ(records_when_dialog_opened, 1);
  EXPECT_EQ(log_lines_when_dialog_opened, 1u);
}

TEST_F(BatchOpeningTest, OneChosenCaptureIsRead) {
  const std::string path = folder.Write("one.kss", CaptureNamed('o'));
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  EXPECT_EQ(session.display.file_list, std::vector<std::string>{path});
  EXPECT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(session.current_path, path);
  EXPECT_EQ(session.display.status_line, path + ": 1 beacon decoded, 0 frames skipped");
}

TEST_F(BatchOpeningTest, CapturesAreReadInSortedOrderEachAfterItsPathShows) {
  for (char name : {'c', 'a', 'b'}) folder.Write(std::string(1, name) + ".kss", CaptureNamed(name));
  std::vector<std::string> shown_at_yield;
  platform.on_yield = [&] { shown_at_yield.push_back(session.display.status_line); };
  sources::OpenKissFiles(session, Dialog(Chosen(folder, {"c.kss", "a.kss", "b.kss"})));

  const std::vector<std::string> sorted = {folder.File("a.kss"), folder.File("b.kss"),
                                           folder.File("c.kss")};
  EXPECT_EQ(session.display.file_list, sorted);
  EXPECT_EQ(shown_at_yield, sorted);
  ASSERT_EQ(session.RecordCount(), 3);
  EXPECT_EQ(NameIn(RxTimes()[0]), 'a');
  EXPECT_EQ(NameIn(RxTimes()[1]), 'b');
  EXPECT_EQ(NameIn(RxTimes()[2]), 'c');
  EXPECT_EQ(session.current_path, sorted.back());
}

TEST_F(BatchOpeningTest, UnreadableCaptureDoesNotStopTheBatchAndIsReportedWithItsReason) {
  folder.Write("b.kss", CaptureNamed('b') + test_support::KissEncode(0x00, "short"));
  const sources::OpenOutcome outcome =
      sources::OpenKissFiles(session, Dialog(Chosen(folder, {"a.kss", "b.kss"})));
  EXPECT_EQ(session.RecordCount(), 1);
  ASSERT_EQ(outcome.files.size(), 2u);
  EXPECT_EQ(outcome.files[0].error, "No such file or directory");
  EXPECT_EQ(outcome.files[1].beacons, 1);
  EXPECT_EQ(outcome.files[1].skipped, 1);
  EXPECT_EQ(session.display.status_line,
            "in all 1 beacon decoded, 1 frame skipped; cannot read " + folder.File("a.kss") +
                ": No such file or directory; " + folder.File("b.kss") +
                ": 1 beacon decoded, 1 frame skipped");
}

TEST_F(BatchOpeningTest, FileWithoutBeaconsLeavesNothingOfTheFileBefore) {
  const std::string full = folder.Write("full.kss", CaptureNamed('f'));
  const std::string empty = folder.Write("empty.kss", "");
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kChosen, full}));
  ASSERT_EQ(session.RecordCount(), 1);
  ASSERT_NE(session.display.satellite_name, "");

  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kChosen, empty}));
  ExpectRecordsCleared();
  EXPECT_EQ(session.display.obc_time_label, "");
  EXPECT_EQ(session.display.status_line, empty + ": 0 beacons decoded, 0 frames skipped");
}

TEST_F(BatchOpeningTest, DeviceAndOverLimitFileAreRefusedWithTheirReasons) {
  const std::string huge = folder.Write("huge.kss", "");
  std::filesystem::resize_file(huge, sources::kInputLimit + 1);  // sparse: nothing is written
  const sources::OpenOutcome outcome = sources::OpenFiles(session, {"/dev/zero", huge});
  ASSERT_EQ(outcome.files.size(), 2u);
  EXPECT_EQ(outcome.files[0].error, "not a regular file");
  EXPECT_EQ(outcome.files[1].error, "larger than 4 GiB");
  EXPECT_EQ(session.RecordCount(), 0);
}

TEST_F(BatchOpeningTest, FolderAndFifoAreRefusedAtOnceAsNotRegularFiles) {
  const std::string fifo = folder.File("pipe.kss");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.File("dir.kss"));
  const sources::OpenOutcome outcome =
      sources::OpenKissFiles(session, Dialog(Chosen(folder, {"pipe.kss", "dir.kss"})));
  ASSERT_EQ(outcome.files.size(), 2u);
  for (const sources::FileOutcome& file : outcome.files) {
    EXPECT_EQ(file.error, "not a regular file") << file.path;
  }
}

TEST_F(BatchOpeningTest, CancelAtTheFirstCommandReadsNothingAndKeepsTheRecords) {
  HaveOldRecords();
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  ExpectRecordsKept();
  EXPECT_TRUE(session.display.file_list.empty());
  EXPECT_EQ(platform.yields, 0);
}

TEST_F(BatchOpeningTest, CancelInTheKissCommandReadsTheEarlierChoiceAgain) {
  folder.Write("a.kss", CaptureNamed('a'));
  folder.Write("b.kss", CaptureNamed('b'));
  sources::OpenKissFiles(session, Dialog(Chosen(folder, {"a.kss", "b.kss"})));
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  EXPECT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(session.display.file_list.size(), 2u);
}

TEST_F(BatchOpeningTest, CancelInTheSatnogsCommandReadsNothing) {
  const std::string capture = "line one\nline two\n" + CaptureNamed('a');
  const std::string path = folder.Write("a.kss", capture);
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  sources::OpenSatnogsFiles(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  EXPECT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(TempFolder::Read(path), capture);
  EXPECT_EQ(session.display.file_list, std::vector<std::string>{path});
}

TEST_F(BatchOpeningTest, TooLongSelectionShowsTheMessageAndReadsNothing) {
  const std::string path = folder.Write("a.kss", CaptureNamed('a'));
  session.display.file_list = {path};
  HaveOldRecords();
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kSelectionTooLong, ""}));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Es wurden zu viele Dateien ausgewählt!");
  ExpectRecordsKept();
  EXPECT_EQ(session.display.file_list, std::vector<std::string>{path});
}

TEST_F(BatchOpeningTest, FailedDialogEndsQuietly) {
  session.display.file_list = {folder.Write("a.kss", CaptureNamed('a'))};
  sources::OpenSatnogsFiles(session, Dialog({DialogOutcome::Kind::kFailed, ""}));
  sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kFailed, ""}));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(session.RecordCount(), 0);
}

TEST_F(BatchOpeningTest, BatchIsMarkedRunningAndASecondCommandInsideItDoesNothing) {
  folder.Write("a.kss", CaptureNamed('a'));
  folder.Write("b.kss", CaptureNamed('b'));
  std::vector<bool> running_at_yield;
  platform.on_yield = [&] {
    running_at_yield.push_back(session.display.batch_running);
    sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kChosen, folder.File("a.kss")}));
    sources::OpenSatnogsFiles(session,
                              Dialog({DialogOutcome::Kind::kChosen, folder.File("a.kss")}));
  };
  sources::OpenKissFiles(session, Dialog(Chosen(folder, {"a.kss", "b.kss"})));
  EXPECT_EQ(running_at_yield, (std::vector<bool>{true, true}));
  EXPECT_EQ(dialogs_shown, 1);
  EXPECT_EQ(session.RecordCount(), 2);
  EXPECT_FALSE(session.display.batch_running);
}

// Modification times set far back show whether a file was written.
void AgeFile(const std::string& path) {
  std::filesystem::last_write_time(path, std::filesystem::file_time_type{});
}
bool Written(const std::string& path) {
  return std::filesystem::last_write_time(path) != std::filesystem::file_time_type{};
}

struct LineEndCase {
  const char* name;
  friend void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }
  std::array<const char*, 3> ends;  // of the lines of 03:00, 02:00 and 01:00
};

class SatnogsLineEndTest : public BatchOpeningTest,
                           public testing::WithParamInterface<LineEndCase> {};

// The export lies read-only in a read-only folder: it is read whole and left exactly as it was.
TEST_P(SatnogsLineEndTest, ReadsEveryLineAndNeverWritesTheExport) {
  namespace fs = std::filesystem;
  const auto& ends = GetParam().ends;
  const std::string text = ExportLine(3, ends[0]) + ExportLine(2, ends[1]) + ExportLine(1, ends[2]);
  const std::string path = folder.Write("e.csv", text);
  AgeFile(path);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(folder.Folder(), fs::perms::owner_read | fs::perms::owner_exec);

  sources::OpenSatnogsFiles(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  const fs::perms perms_after = fs::status(path).permissions();
  const auto entries = std::distance(fs::directory_iterator(folder.Folder()), {});
  fs::permissions(folder.Folder(), fs::perms::owner_all);

  EXPECT_EQ(RxTimes(), (std::vector<std::string>{"2022-07-20 01:00:00", "2022-07-20 02:00:00",
                                                 "2022-07-20 03:00:00"}));
  EXPECT_EQ(TempFolder::Read(path), text);
  EXPECT_FALSE(Written(path));
  EXPECT_EQ(perms_after, fs::perms::owner_read | fs::perms::group_read);
  EXPECT_EQ(entries, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SatnogsLineEndTest,
                         testing::Values(LineEndCase{"CrLf", {"\r\n", "\r\n", "\r\n"}},
                                         LineEndCase{"Lf", {"\n", "\n", "\n"}},
                                         LineEndCase{"Cr", {"\r", "\r", "\r"}},
                                         LineEndCase{"Mixed", {"\n", "\r\n", "\r"}},
                                         LineEndCase{"LastLineWithoutEnd", {"\r\n", "\n", ""}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A capture chosen in the SatNOGS command by mistake holds LF bytes in its frames; it is read
// as an export (nothing decodes) and stays byte for byte what it was.
TEST_F(BatchOpeningTest, CaptureOpenedAsExportIsNotChanged) {
  const std::string capture = "\n" + CaptureNamed('a') + "\n\n" + CaptureNamed('b');
  const std::string path = folder.Write("a.kss", capture);
  AgeFile(path);
  sources::OpenSatnogsFiles(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  EXPECT_EQ(TempFolder::Read(path), capture);
  EXPECT_FALSE(Written(path));
  EXPECT_EQ(session.RecordCount(), 0);
}

TEST_F(BatchOpeningTest, UnreadableExportEndsTheCommandAndSaysWhy) {
  folder.Write("a.csv", ExportLine(1, "\r\n"));
  folder.Write("c.csv", ExportLine(3, "\r\n"));
  const sources::OpenOutcome outcome =
      sources::OpenSatnogsFiles(session, Dialog(Chosen(folder, {"a.csv", "b.csv", "c.csv"})));
  EXPECT_EQ(RxTimes(), std::vector<std::string>{"2022-07-20 01:00:00"});
  ASSERT_EQ(outcome.files.size(), 2u);
  ASSERT_NE(outcome.FirstFailure(), nullptr);
  EXPECT_EQ(outcome.FirstFailure()->path, folder.File("b.csv"));
  EXPECT_NE(session.display.status_line.find("cannot read " + folder.File("b.csv") +
                                             ": No such file or directory"),
            std::string::npos);
}

TEST_F(BatchOpeningTest, CommandLineFilesAreOneSortedBatchByKind) {
  const std::string b = folder.Write("b.CSV", ExportLine(2, "\n"));
  const std::string a = folder.Write("a.kss", CaptureNamed('a'));
  const std::string c = folder.Write("c.txt", CaptureNamed('c'));
  HaveOldRecords();
  std::vector<int> records_at_yield;
  platform.on_yield = [&] { records_at_yield.push_back(session.RecordCount()); };
  sources::OpenFiles(session, {c, b, a});

  EXPECT_EQ(session.display.file_list, (std::vector<std::string>{a, b, c}));
  ASSERT_EQ(session.RecordCount(), 3);
  EXPECT_EQ(NameIn(RxTimes()[0]), 'a');
  EXPECT_EQ(RxTimes()[1], "2022-07-20 02:00:00");
  EXPECT_EQ(NameIn(RxTimes()[2]), 'c');
  EXPECT_EQ(TempFolder::Read(b), ExportLine(2, "\n"));
  EXPECT_EQ(session.current_path, c);
  // One reset, just before a.kss is read: the old record is still held while a.kss's path
  // shows, a.kss's own once it is read, then a.kss's and b.CSV's while c.txt's path shows.
  EXPECT_EQ(records_at_yield, (std::vector<int>{1, 1, 2}));
}

// A folder given as an input: its captures and exports in name order, each read by its kind;
// one that cannot be read is reported with its reason and the rest are read.
TEST_F(BatchOpeningTest, FolderGivesItsFilesInNameOrderAndReportsTheUnreadableOne) {
  std::filesystem::create_directories(folder.Path() / "archive" / "old");
  const std::string c = folder.Write("archive/c.kss", CaptureNamed('c'));
  const std::string b = folder.Write("archive/b.csv", ExportLine(2, "\r\n"));
  const std::string a = folder.Write("archive/a.kss", CaptureNamed('a'));
  folder.Write("archive/notes.txt", CaptureNamed('n'));
  folder.Write("archive/old/d.kss", CaptureNamed('d'));
  const std::string gone = folder.File("archive/b2.kss");
  std::filesystem::create_symlink(folder.File("missing.kss"), gone);
  HaveOldRecords();
  const sources::OpenOutcome outcome = sources::OpenFiles(session, {folder.File("archive")});

  EXPECT_EQ(session.display.file_list, (std::vector<std::string>{a, b, gone, c}));
  ASSERT_EQ(session.RecordCount(), 3);
  EXPECT_EQ(NameIn(RxTimes()[0]), 'a');
  EXPECT_EQ(RxTimes()[1], "2022-07-20 02:00:00");
  EXPECT_EQ(NameIn(RxTimes()[2]), 'c');
  ASSERT_EQ(outcome.files.size(), 4u);
  EXPECT_EQ(outcome.files[2].error, "No such file or directory");
  EXPECT_NE(session.display.status_line.find("cannot read " + gone + ": No such file or directory"),
            std::string::npos)
      << session.display.status_line;
}

TEST_F(BatchOpeningTest, EmptyFolderSaysSoAndReadsNothing) {
  std::filesystem::create_directories(folder.Path() / "empty");
  folder.Write("empty/notes.txt", CaptureNamed('n'));
  HaveOldRecords();
  const sources::OpenOutcome outcome = sources::OpenFiles(session, {folder.File("empty")});
  ExpectRecordsKept();
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(session.display.status_line,
            "cannot read " + folder.File("empty") + ": no *.kss or *.csv file in this folder");
}

// A cancel while a long capture is read stops it at the next stretch: the records before stay,
// the files after it are not read, and the status line says so.
TEST_F(BatchOpeningTest, CancelDuringALongCaptureKeepsTheRecordsBeforeIt) {
  tools::CaptureOptions options;
  options.beacons = 20000;  // some 6 MB: more than one stretch between yields
  const std::string a = folder.Write("a.kss", tools::MakeCapture(options));
  const std::string b = folder.Write("b.kss", CaptureNamed('b'));
  int records_at_cancel = -1;
  platform.on_yield = [&] {
    if (session.RecordCount() == 0 || records_at_cancel >= 0) return;
    records_at_cancel = session.RecordCount();
    session.display.open_progress.cancel_requested = true;
  };
  const sources::OpenOutcome outcome = sources::OpenFiles(session, {b, a});

  EXPECT_GT(records_at_cancel, 0);
  EXPECT_LT(records_at_cancel, options.beacons);
  EXPECT_EQ(session.RecordCount(), records_at_cancel);
  EXPECT_TRUE(outcome.cancelled);
  ASSERT_EQ(outcome.files.size(), 1u);
  EXPECT_EQ(outcome.files[0].beacons, records_at_cancel);
  EXPECT_EQ(session.display.status_line,
            "cancelled after 1 of 2 files, the records read are kept; " + a + ": " +
                std::to_string(records_at_cancel) + " beacons decoded, 0 frames skipped");
  EXPECT_EQ(session.display.chart.row_count, records_at_cancel);
  EXPECT_FALSE(session.display.batch_running);
}

// A file given to the command of the other kind is not read, says what it is and which command
// reads it; the file after it is still read.
struct WrongKindCase {
  const char* name;
  friend void PrintTo(const WrongKindCase& c, std::ostream* os) { *os << c.name; }
  bool satnogs_command;
  std::string wrong_file;  // named "a.<ext>", read first
  std::string right_file;  // named "b.<ext>"
  const char* extension;
  std::string reason;
};

class WrongKindTest : public BatchOpeningTest, public testing::WithParamInterface<WrongKindCase> {};

TEST_P(WrongKindTest, IsRefusedWithTheCommandThatReadsItAndTheRestIsRead) {
  const WrongKindCase& c = GetParam();
  const std::string a = folder.Write(std::string("a.") + c.extension, c.wrong_file);
  folder.Write(std::string("b.") + c.extension, c.right_file);
  AgeFile(a);
  const DialogOutcome chosen =
      Chosen(folder, {std::string("a.") + c.extension, std::string("b.") + c.extension});
  const sources::OpenOutcome outcome = c.satnogs_command
                                           ? sources::OpenSatnogsFiles(session, Dialog(chosen))
                                           : sources::OpenKissFiles(session, Dialog(chosen));
  ASSERT_EQ(outcome.files.size(), 2u);
  EXPECT_EQ(outcome.files[0].error, c.reason);
  EXPECT_EQ(outcome.files[0].beacons, 0);
  EXPECT_TRUE(outcome.files[1].Read());
  EXPECT_EQ(session.RecordCount(), 1);  // the right file's one beacon, no junk record
  EXPECT_NE(session.display.status_line.find("cannot read " + a + ": " + c.reason),
            std::string::npos)
      << session.display.status_line;
  EXPECT_EQ(TempFolder::Read(a), c.wrong_file);
  EXPECT_FALSE(Written(a));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongKindTest,
    testing::Values(
        WrongKindCase{"CaptureToSatnogsCommand", true, CaptureNamed('a'), ExportLine(2, "\r\n"),
                      "csv", "a KISS capture, not a SatNOGS export: use File > Open KISS File"},
        WrongKindCase{"ExportToKissCommand", false, ExportLine(1, "\n"), CaptureNamed('b'), "kss",
                      "a SatNOGS export, not a KISS capture: use File > Open SatNOGS CSV"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of the other kind and one that cannot be opened leave everything held as it was:
// records, log, fields, alarms, chart, what the title names; the status line says why.
TEST_F(BatchOpeningTest, RefusedAndUnreadableFilesKeepWhatWasHeld) {
  session.alarms.SetLimits(test_support::NumberResetsLimits());
  test_support::DecodePass(session, {{"TK9WMA", "2022-07-20 10:00:00.000", 1},
                                     {"TK9WMA", "2022-07-20 10:00:10.000", 3},
                                     {"TK9WMB", "2022-07-20 10:00:20.000", 5}});
  session.alarms.CatchUp(session);
  core::ShowChannelZeroAfterFile(session);
  session.display.opened_subject = "live";
  const std::size_t alarms = session.alarms.Alarms().size();
  ASSERT_EQ(alarms, 2u);
  const std::string export_file = folder.Write("pass.csv", ExportLine(1, "\n"));
  const std::string locked = folder.Write("locked.kss", CaptureNamed('l'));
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const bool root = ::access(locked.c_str(), R_OK) == 0;  // root reads it all the same

  for (const std::string& refused : {export_file, locked, folder.File("gone.kss")}) {
    if (refused == locked && root) continue;
    sources::OpenKissFiles(session, Dialog({DialogOutcome::Kind::kChosen, refused}));
    EXPECT_EQ(session.RecordCount(), 3) << refused;
    EXPECT_EQ(session.alarms.Alarms().size(), alarms) << refused;
    EXPECT_EQ(session.display.chart.row_count, 3) << refused;
    EXPECT_EQ(session.display.navigator.maximum, 3) << refused;
    EXPECT_EQ(session.display.opened_subject, "live") << refused;
    EXPECT_TRUE(session.display.status_line.starts_with("cannot read " + refused + ": "))
        << session.display.status_line;
    EXPECT_TRUE(core::ShowsFailure(session.display));
  }
  EXPECT_NE(session.display.status_line.find("No such file or directory"), std::string::npos);
}

// Without a command (the command line, a drop), the first bytes choose the reader; the name
// only when they tell nothing.
TEST_F(BatchOpeningTest, CommandLineFilesAreReadByWhatTheirBytesShow) {
  const std::string a = folder.Write("a.csv", CaptureNamed('a'));
  const std::string b = folder.Write("b.kss", ExportLine(2, "\n"));
  const sources::OpenOutcome outcome = sources::OpenFiles(session, {b, a});
  ASSERT_EQ(outcome.files.size(), 2u);
  EXPECT_TRUE(outcome.files[0].Read());
  EXPECT_TRUE(outcome.files[1].Read());
  ASSERT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(NameIn(RxTimes()[0]), 'a');
  EXPECT_EQ(RxTimes()[1], "2022-07-20 02:00:00");
}

struct DialogCase {
  const char* name;
  friend void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }
  std::string file_names;
  std::vector<std::string> paths;
};

class DialogPathsTest : public testing::TestWithParam<DialogCase> {};

TEST_P(DialogPathsTest, JoinsFolderAndNamesSorted) {
  EXPECT_EQ(sources::DialogPaths(GetParam().file_names), GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialogPathsTest,
    testing::Values(
        DialogCase{"OnePath", "/d/a.kss", {"/d/a.kss"}},
        DialogCase{"SeveralSorted", std::string("/d\0c\0a\0b", 8), {"/d/a", "/d/b", "/d/c"}},
        DialogCase{"OneSeparatorWhateverTheFolderEndsWith", std::string("/d/\0a", 5), {"/d//a"}},
        DialogCase{"SortedByBytes", std::string("/d\0b\0B\0a", 8), {"/d/B", "/d/a", "/d/b"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
