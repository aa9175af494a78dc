#include "sources/batch_opening.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/beacon_decoder.hpp"
#include "sources/byte_file.hpp"
#include "tests/sources/capture_bytes.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/support/session_fixture.hpp"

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
  void ExpectRecordsCleared() {
    EXPECT_EQ(session.RecordCount(), 0);
    EXPECT_EQ(session.display.frame_log.LineCount(), 0u);
    EXPECT_EQ(session.display.value_fields[3], "");
  }

  TempFolder folder;
  int dialogs_shown = 0;
  int records_when_dialog_opened = -1;
  std::size_t log_lines_when_dialog_opened = 99;
};

TEST_F(BatchOpeningTest, RecordsAreResetBeforeTheDialogOpens) {
  HaveOldRecords();
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  EXPECT_EQ(records_when_dialog_opened, 0);
  EXPECT_EQ(log_lines_when_dialog_opened, 0u);
}

TEST_F(BatchOpeningTest, OneChosenCaptureIsRead) {
  const std::string path = folder.Write("one.kss", CaptureNamed('o'));
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  EXPECT_EQ(session.display.file_list, std::vector<std::string>{path});
  EXPECT_EQ(session.RecordCount(), 1);
  EXPECT_EQ(session.current_path, path);
  EXPECT_EQ(session.display.status_line, path);
}

TEST_F(BatchOpeningTest, CapturesAreReadInSortedOrderEachAfterItsPathShows) {
  for (char name : {'c', 'a', 'b'}) folder.Write(std::string(1, name) + ".kss", CaptureNamed(name));
  std::vector<std::string> shown_at_yield;
  platform.on_yield = [&] { shown_at_yield.push_back(session.display.status_line); };
  sources::MnuOpenKISSFile_Click(session, Dialog(Chosen(folder, {"c.kss", "a.kss", "b.kss"})));

  const std::vector<std::string> sorted = {folder.File("a.kss"), folder.File("b.kss"),
                                           folder.File("c.kss")};
  EXPECT_EQ(session.display.file_list, sorted);
  EXPECT_EQ(shown_at_yield, sorted);
  ASSERT_EQ(session.RecordCount(), 3);
  EXPECT_EQ(NameIn(RxTimes()[0]), 'a');
  EXPECT_EQ(NameIn(RxTimes()[1]), 'b');
  EXPECT_EQ(NameIn(RxTimes()[2]), 'c');
  EXPECT_EQ(session.current_path, sorted.back());
  EXPECT_EQ(session.display.status_line, sorted.back());
}

TEST_F(BatchOpeningTest, UnreadableCaptureDoesNotStopTheBatch) {
  folder.Write("b.kss", CaptureNamed('b'));
  sources::MnuOpenKISSFile_Click(session, Dialog(Chosen(folder, {"a.kss", "b.kss"})));
  EXPECT_EQ(session.RecordCount(), 1);
}

TEST_F(BatchOpeningTest, CancelAtTheFirstCommandReadsNothing) {
  HaveOldRecords();
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  ExpectRecordsCleared();
  EXPECT_TRUE(session.display.file_list.empty());
  EXPECT_EQ(platform.yields, 0);
}

TEST_F(BatchOpeningTest, CancelInTheKissCommandReadsTheEarlierChoiceAgain) {
  folder.Write("a.kss", CaptureNamed('a'));
  folder.Write("b.kss", CaptureNamed('b'));
  sources::MnuOpenKISSFile_Click(session, Dialog(Chosen(folder, {"a.kss", "b.kss"})));
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  EXPECT_EQ(session.RecordCount(), 2);
  EXPECT_EQ(session.display.file_list.size(), 2u);
}

TEST_F(BatchOpeningTest, CancelInTheSatnogsCommandReadsAndRewritesNothing) {
  const std::string capture = "line one\nline two\n" + CaptureNamed('a');
  const std::string path = folder.Write("a.kss", capture);
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  sources::MnuOpenServerLog_Click(session, Dialog({DialogOutcome::Kind::kCancelled, ""}));
  ExpectRecordsCleared();
  EXPECT_EQ(TempFolder::Read(path), capture);
  EXPECT_EQ(session.display.file_list, std::vector<std::string>{path});
}

TEST_F(BatchOpeningTest, TooLongSelectionShowsTheMessageAndReadsNothing) {
  const std::string path = folder.Write("a.kss", CaptureNamed('a'));
  session.display.file_list = {path};
  HaveOldRecords();
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kSelectionTooLong, ""}));
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Es wurden zu viele Dateien ausgewählt!");
  ExpectRecordsCleared();
  EXPECT_EQ(session.display.file_list, std::vector<std::string>{path});
}

TEST_F(BatchOpeningTest, FailedDialogEndsQuietly) {
  session.display.file_list = {folder.Write("a.kss", CaptureNamed('a'))};
  sources::MnuOpenServerLog_Click(session, Dialog({DialogOutcome::Kind::kFailed, ""}));
  sources::MnuOpenKISSFile_Click(session, Dialog({DialogOutcome::Kind::kFailed, ""}));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(session.RecordCount(), 0);
}

TEST_F(BatchOpeningTest, BatchIsMarkedRunningAndASecondCommandInsideItDoesNothing) {
  folder.Write("a.kss", CaptureNamed('a'));
  folder.Write("b.kss", CaptureNamed('b'));
  std::vector<bool> running_at_yield;
  platform.on_yield = [&] {
    running_at_yield.push_back(session.display.batch_running);
    sources::MnuOpenKISSFile_Click(session,
                                   Dialog({DialogOutcome::Kind::kChosen, folder.File("a.kss")}));
    sources::MnuOpenServerLog_Click(session,
                                    Dialog({DialogOutcome::Kind::kChosen, folder.File("a.kss")}));
  };
  sources::MnuOpenKISSFile_Click(session, Dialog(Chosen(folder, {"a.kss", "b.kss"})));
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
  std::string text;
  std::string after;
  bool written;
};

class SatnogsLineEndTest : public BatchOpeningTest,
                           public testing::WithParamInterface<LineEndCase> {};

TEST_P(SatnogsLineEndTest, GivesCrLfOnlyToExportsWithoutAny) {
  const std::string path = folder.Write("e.csv", GetParam().text);
  AgeFile(path);
  sources::MnuOpenServerLog_Click(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  EXPECT_EQ(TempFolder::Read(path), GetParam().after);
  EXPECT_EQ(Written(path), GetParam().written);
  EXPECT_FALSE(std::filesystem::exists(sources::ReplacementTempPath(path)));
  EXPECT_EQ(session.display.frame_log.Line(0).substr(0, 22), "records from SatNOGS: ");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsLineEndTest,
    testing::Values(LineEndCase{"LfOnlyRewritten", "a\nb\n", "a\r\nb\r\n", true},
                    LineEndCase{"CrLfLeftAlone", "a\r\nb\r\n", "a\r\nb\r\n", false},
                    LineEndCase{"MixedLeftAlone", "a\r\nb\nc\n", "a\r\nb\nc\n", false},
                    LineEndCase{"NoLineBreakLeftAlone", "a", "a", false},
                    LineEndCase{"EmptyLeftAlone", "", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchOpeningTest, LfOnlyExportIsReadWithEveryLineAfterTheRewrite) {
  const std::string path = folder.Write("e.csv", ExportLine(2, "\n") + ExportLine(1, "\n"));
  sources::MnuOpenServerLog_Click(session, Dialog({DialogOutcome::Kind::kChosen, path}));
  EXPECT_EQ(RxTimes(), (std::vector<std::string>{"2022-07-20 01:00:00", "2022-07-20 02:00:00"}));
}

TEST_F(BatchOpeningTest, FailingRewriteLeavesTheExportUntouchedAndEndsTheCommand) {
  folder.Write("a.csv", ExportLine(1, "\r\n"));
  const std::string blocked = ExportLine(2, "\n") + ExportLine(3, "\n");
  const std::string b = folder.Write("b.csv", blocked);
  folder.Write("c.csv", ExportLine(4, "\r\n"));
  // A folder where the rewrite wants to put its temporary file: no one can write it.
  std::filesystem::create_directory(sources::ReplacementTempPath(b));

  sources::MnuOpenServerLog_Click(session, Dialog(Chosen(folder, {"c.csv", "b.csv", "a.csv"})));

  EXPECT_EQ(TempFolder::Read(b), blocked);
  EXPECT_EQ(RxTimes(), std::vector<std::string>{"2022-07-20 01:00:00"});
  EXPECT_EQ(session.display.status_line, b);
  EXPECT_FALSE(session.display.batch_running);
}

TEST_F(BatchOpeningTest, UnreadableExportEndsTheCommand) {
  folder.Write("a.csv", ExportLine(1, "\r\n"));
  folder.Write("c.csv", ExportLine(3, "\r\n"));
  sources::MnuOpenServerLog_Click(session, Dialog(Chosen(folder, {"a.csv", "b.csv", "c.csv"})));
  EXPECT_EQ(RxTimes(), std::vector<std::string>{"2022-07-20 01:00:00"});
}

TEST_F(BatchOpeningTest, CommandLineFilesAreOneSortedBatchByKind) {
  const std::string b = folder.Write("b.CSV", ExportLine(2, "\n"));
  const std::string a = folder.Write("a.kss", CaptureNamed('a'));
  const std::string c = folder.Write("c.txt", CaptureNamed('c'));
  HaveOldRecords();
  int resets_seen = 0;
  platform.on_yield = [&] { resets_seen += session.display.frame_log.LineCount() == 0; };
  sources::OpenFilesFromCommandLine(session, {c, b, a});

  EXPECT_EQ(session.display.file_list, (std::vector<std::string>{a, b, c}));
  ASSERT_EQ(session.RecordCount(), 3);
  EXPECT_EQ(NameIn(RxTimes()[0]), 'a');
  EXPECT_EQ(RxTimes()[1], "2022-07-20 02:00:00");
  EXPECT_EQ(NameIn(RxTimes()[2]), 'c');
  EXPECT_EQ(TempFolder::Read(b), ExportLine(2, "\r\n"));
  EXPECT_EQ(session.current_path, c);
  EXPECT_EQ(resets_seen, 1);
}

TEST(ReplaceFileContents, KeepsPermissionsAndLeavesNoTemporary) {
  TempFolder folder;
  const std::string path = folder.Write("e.csv", "old");
  namespace fs = std::filesystem;
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(sources::ReplaceFileContents(path, "new text"));
  EXPECT_EQ(TempFolder::Read(path), "new text");
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(fs::exists(sources::ReplacementTempPath(path)));
}

TEST(ReplaceFileContents, MissingFileIsNotCreated) {
  TempFolder folder;
  EXPECT_FALSE(sources::ReplaceFileContents(folder.File("missing.csv"), "text"));
  EXPECT_FALSE(std::filesystem::exists(folder.File("missing.csv")));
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
