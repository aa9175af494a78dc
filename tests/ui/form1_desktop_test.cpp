// The window's desktop manners: files of the wrong kind given to an open command, Save As for
// the exports, drops, File > Open Recent, the shortcuts and the title.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "sources/kiss_format.hpp"
#include "tests/support/pass_records.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/beacon_builder.hpp"
#include "ui/recent_files.hpp"

namespace {

using ui_test::WindowFixture;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string BeaconBytes() {
  const std::vector<std::uint8_t> bytes = tools::MakeBeacon(tools::BeaconFields{});
  return {bytes.begin(), bytes.end()};
}

std::string Capture(const char* stamp = "2022-07-20 10:11:12.005 UTC") {
  std::string bytes;
  sources::AppendTextTimestampFrame(bytes, stamp);
  sources::AppendKissFrame(bytes, 0x00, BeaconBytes());
  return bytes;
}

std::string SatnogsExport() {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (const char c : BeaconBytes()) {
    hex += kDigits[static_cast<unsigned char>(c) >> 4];
    hex += kDigits[static_cast<unsigned char>(c) & 15];
  }
  return "2022-07-20 10:11:12|" + hex + "|4123|DL0ABC\r\n";
}

class Desktop : public testing::Test {
 protected:
  QAction* MenuItem(const char* name) const {
    return fixture.window->findChild<QAction*>(QString::fromLatin1(name));
  }
  std::string Status() const {
    return fixture.Find<QLineEdit>(QStringLiteral("Text4"))->text().toStdString();
  }
  std::string Folder() const { return fixture.window->ProgramFolder(); }
  void ChooseInOpenDialog(const std::string& path) {
    fixture.window->SetOpenDialog([path](const QString&) {
      return sources::DialogOutcome{sources::DialogOutcome::Kind::kChosen, path};
    });
  }

  WindowFixture fixture;
};

// A file given to the open command of the other kind gives no record and a line that says what
// it is and which command reads it; the file is left as it was.
struct WrongKindCase {
  const char* name;
  const char* command;
  const char* file_name;
  std::string (*bytes)();
  const char* reason;
};

class WrongKind : public Desktop, public testing::WithParamInterface<WrongKindCase> {};

TEST_P(WrongKind, IsRefusedWithTheCommandThatReadsIt) {
  const WrongKindCase& c = GetParam();
  const std::string path = Folder() + c.file_name;
  const std::string bytes = c.bytes();
  WriteFile(path, bytes);
  ChooseInOpenDialog(path);
  ui::ForgetRecentFiles();
  // What a live pass left: records and their alarms, which the refused file must not clear.
  fixture.session.alarms.SetLimits(test_support::NumberResetsLimits());
  fixture.Decode(3,
                 [](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 4, 2 * i); });
  fixture.session.alarms.CatchUp(fixture.session);
  fixture.window->Render();
  const std::size_t alarms = fixture.session.alarms.Alarms().size();
  ASSERT_EQ(alarms, 2u);
  const int chart_rows = fixture.session.display.chart.row_count;
  const QString title = fixture.window->windowTitle();

  MenuItem(c.command)->trigger();

  EXPECT_EQ(fixture.session.RecordCount(), 3);
  EXPECT_EQ(fixture.session.alarms.Alarms().size(), alarms);
  EXPECT_EQ(fixture.session.display.chart.row_count, chart_rows);
  EXPECT_EQ(fixture.window->windowTitle(), title);
  EXPECT_NE(Status().find("cannot read " + path + ": " + c.reason), std::string::npos) << Status();
  EXPECT_EQ(ReadFile(path), bytes);
  EXPECT_TRUE(ui::RecentFiles().isEmpty());  // no file to open again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongKind,
    testing::Values(
        WrongKindCase{"CaptureToSatnogsCommand", "MnuOpenServerLog", "pass.csv",
                      [] { return Capture(); },
                      "a KISS capture, not a SatNOGS export: use File > Open KISS File"},
        WrongKindCase{"ExportToKissCommand", "MnuOpenKISSFile", "obs.kss", SatnogsExport,
                      "a SatNOGS export, not a KISS capture: use File > Open SatNOGS CSV"}),
    [](const auto& info) { return std::string(info.param.name); });

// Save As: the dialog starts at the export's own name; what the operator answers decides where
// the export goes, and a file the decoder did not write is never replaced.
struct SaveAsCase {
  const char* name;
  const char* command;
  const char* caption;
  const char* own_name;  // the export's own choice beside pass.kss
  // The answer, relative to the folder ("" cancels), and a file already there, if any.
  const char* answer;
  const char* foreign;
  const char* written;  // relative to the folder; "" when nothing is
};

class SaveAs : public Desktop, public testing::WithParamInterface<SaveAsCase> {};

TEST_P(SaveAs, StartsAtTheOwnNameAndWritesWhereTheOperatorSays) {
  const SaveAsCase& c = GetParam();
  fixture.Decode(2, [](tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 7, i); });
  const std::string input = Folder() + "pass.kss";
  WriteFile(input, Capture());
  fixture.session.current_path = input;
  fixture.session.display.file_list = {input};
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Folder() + "elsewhere")));
  if (*c.foreign != '\0') WriteFile(Folder() + c.foreign, "the operator's own notes\n");
  fixture.session.display.status_line = "before";
  std::vector<QString> asked;
  fixture.window->SetExportQuestion([&](const QString& caption, const QString& suggested,
                                        const QString&, const ui::SavePathCheck&) {
    asked = {caption, suggested};
    if (*c.answer == '\0') return std::optional<QString>();
    return std::optional<QString>(QString::fromStdString(Folder() + c.answer));
  });

  MenuItem(c.command)->trigger();

  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], QString::fromLatin1(c.caption));
  EXPECT_EQ(asked[1], QString::fromStdString(Folder() + c.own_name));
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
    if (entry.is_regular_file()) {
      files.push_back(std::filesystem::relative(entry.path(), Folder()).string());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<std::string> expected{"pass.kss", std::string(settings::kPortableMarker)};
  if (*c.foreign != '\0') expected.emplace_back(c.foreign);
  if (*c.written != '\0') expected.emplace_back(c.written);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files, expected);
  if (*c.written == '\0') {
    EXPECT_EQ(Status(), "before");
  } else {
    EXPECT_EQ(Status(), Folder() + c.written + " has been written");
  }
  if (*c.foreign != '\0') {
    EXPECT_EQ(ReadFile(Folder() + c.foreign), "the operator's own notes\n");
  }
  EXPECT_EQ(fixture.session.current_path, input);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SaveAs,
    testing::Values(SaveAsCase{"EnterKeepsTheOwnName", "WriteCSVFile", "Write CSV File", "pass.csv",
                               "pass.csv", "", "pass.csv"},
                    SaveAsCase{"JsonElsewhere", "WriteJSONFile", "Write JSON File", "pass.jsonl",
                               "elsewhere/night.jsonl", "", "elsewhere/night.jsonl"},
                    SaveAsCase{"ReportElsewhere", "WriteTLMFile", "Write TLM File", "pass.tlm",
                               "elsewhere/first.tlm", "", "elsewhere/first.tlm"},
                    SaveAsCase{"ForeignFileChosenIsKept", "WriteCSVFile", "Write CSV File",
                               "pass.csv", "elsewhere/table.csv", "elsewhere/table.csv",
                               "elsewhere/table_decoded.csv"},
                    SaveAsCase{"OwnNameTakenStartsAtTheNextOne", "WriteCSVFile", "Write CSV File",
                               "pass_kss.csv", "pass_kss.csv", "pass.csv", "pass_kss.csv"},
                    SaveAsCase{"CancelWritesNothing", "WriteTLMFile", "Write TLM File", "pass.tlm",
                               "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A drop of a file and a folder: the file is read by what its bytes show (a capture named
// .csv here), the folder gives its captures and exports in name order, nothing else of it.
TEST_F(Desktop, DropOpensFilesByKindAndFoldersTheirCapturesAndExports) {
  const QDir folder(QString::fromStdString(Folder()));
  ASSERT_TRUE(folder.mkpath(QStringLiteral("drop/sub")));
  const std::string dropped = Folder() + "drop/";
  WriteFile(dropped + "b.kss", Capture("2022-07-20 10:00:02.000 UTC"));
  WriteFile(dropped + "a.CSV", SatnogsExport());
  WriteFile(dropped + "notes.txt", Capture());
  WriteFile(dropped + "sub/c.kss", Capture());
  WriteFile(Folder() + "x.csv", Capture("2022-07-20 10:00:03.000 UTC"));
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(Folder() + "x.csv")),
                QUrl::fromLocalFile(QString::fromStdString(Folder() + "drop"))});

  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fixture.window.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fixture.window.get(), &drop);

  EXPECT_EQ(fixture.session.display.file_list,
            (std::vector<std::string>{dropped + "a.CSV", dropped + "b.kss", Folder() + "x.csv"}));
  ASSERT_EQ(fixture.session.RecordCount(), 3);
  EXPECT_EQ(fixture.session.records.Slot(3)->rx_time, "2022-07-20 10:00:03.000 UTC");
  EXPECT_TRUE(fixture.window->windowTitle().startsWith(
      QStringLiteral("a.CSV and 2 more, 3 records - Peliko-5 Telemetry Decoder")))
      << fixture.window->windowTitle().toStdString();
}

// File > Open Folder reads the folder's captures and exports in name order; a folder without
// any says so on the status line.
TEST_F(Desktop, OpenFolderReadsItsCapturesAndExportsInNameOrder) {
  const QDir folder(QString::fromStdString(Folder()));
  ASSERT_TRUE(folder.mkpath(QStringLiteral("archive")));
  ASSERT_TRUE(folder.mkpath(QStringLiteral("empty")));
  const std::string archive = Folder() + "archive";
  WriteFile(archive + "/2022-07-21_.kss", Capture("2022-07-21 10:00:00.000 UTC"));
  WriteFile(archive + "/2022-07-20_.kss", Capture("2022-07-20 10:00:00.000 UTC"));
  WriteFile(archive + "/2022-07-20.csv", SatnogsExport());
  QString chosen = QString::fromStdString(archive);
  fixture.window->SetFolderQuestion([&chosen] { return std::optional<QString>(chosen); });
  ui::ForgetRecentFiles();

  MenuItem("MnuOpenFolder")->trigger();
  EXPECT_EQ(fixture.session.display.file_list,
            (std::vector<std::string>{archive + "/2022-07-20.csv", archive + "/2022-07-20_.kss",
                                      archive + "/2022-07-21_.kss"}));
  ASSERT_EQ(fixture.session.RecordCount(), 3);
  EXPECT_EQ(fixture.session.records.Slot(3)->rx_time, "2022-07-21 10:00:00.000 UTC");
  EXPECT_TRUE(Status().starts_with("in all 3 beacons decoded, 0 frames skipped")) << Status();

  // The folder is one entry of Open Recent, not its files.
  EXPECT_TRUE(fixture.window->findChild<QAction*>(QStringLiteral("MnuRecent_0"))
                  ->text()
                  .endsWith(QLatin1Char(' ') + chosen));
  EXPECT_EQ(fixture.window->findChild<QAction*>(QStringLiteral("MnuRecent_1")), nullptr);

  // An empty folder reads nothing, so the records held stay.
  chosen = QString::fromStdString(Folder() + "empty");
  MenuItem("MnuOpenFolder")->trigger();
  EXPECT_EQ(fixture.session.RecordCount(), 3);
  EXPECT_EQ(Status(), "cannot read " + Folder() + "empty: no *.kss or *.csv file in this folder");
}

TEST_F(Desktop, DragWithoutLocalFilesIsNotTaken) {
  QMimeData data;
  data.setUrls({QUrl(QStringLiteral("https://example.org/pass.kss"))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QApplication::sendEvent(fixture.window.get(), &enter);
  EXPECT_FALSE(enter.isAccepted());
}

std::vector<QString> RecentEntries(const ui::Form1& window) {
  std::vector<QString> entries;
  for (int i = 0;; ++i) {
    auto* entry = window.findChild<QAction*>(QStringLiteral("MnuRecent_%1").arg(i));
    if (entry == nullptr) return entries;
    entries.push_back(entry->text());
  }
}

// Twelve files opened one after the other, one of them missing: the menu lists the ten newest
// that were read, newest first, in the user's settings (never conf.ini), and reopens one.
TEST_F(Desktop, OpenRecentKeepsTheTenNewestInTheUsersSettingsAndReopensThem) {
  ui::ForgetRecentFiles();
  std::vector<std::string> paths;
  for (int i = 0; i < 12; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.kss", i);
    paths.push_back(Folder() + name);
    if (i != 5) WriteFile(paths.back(), Capture());
    fixture.window->OpenCommandLineFiles({paths.back()});
  }

  std::vector<QString> expected;
  for (int i = 11; i >= 0 && expected.size() < 10; --i) {
    if (i == 5) continue;
    expected.push_back(QString::fromStdString(paths[static_cast<std::size_t>(i)]));
  }
  std::vector<QString> entries = RecentEntries(*fixture.window);
  ASSERT_EQ(entries.size(), 10u);
  for (std::size_t n = 0; n < entries.size(); ++n) {
    EXPECT_TRUE(entries[n].endsWith(QLatin1Char(' ') + expected[n])) << entries[n].toStdString();
  }
  const QString settings_file = QSettings(QSettings::IniFormat, QSettings::UserScope,
                                          QStringLiteral("tlm-decoder"), QStringLiteral("recent"))
                                    .fileName();
  EXPECT_TRUE(settings_file.startsWith(qEnvironmentVariable("XDG_CONFIG_HOME")))
      << settings_file.toStdString();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Folder() + "conf.ini")));

  // A window started later offers the same list; its fourth entry opens that file alone.
  WindowFixture later;
  EXPECT_EQ(RecentEntries(*later.window), entries);
  later.window->findChild<QAction*>(QStringLiteral("MnuRecent_3"))->trigger();
  EXPECT_EQ(later.session.display.file_list, std::vector<std::string>{paths[8]});
  EXPECT_EQ(later.session.RecordCount(), 1);
  EXPECT_TRUE(RecentEntries(*later.window).front().endsWith(QString::fromStdString(paths[8])));
  EXPECT_TRUE(later.window->windowTitle().startsWith(QStringLiteral("f08.kss, 1 record - ")));
}

struct ShortcutCase {
  const char* name;
  const char* action;
  QKeySequence keys;
};

class Shortcut : public Desktop, public testing::WithParamInterface<ShortcutCase> {};

TEST_P(Shortcut, IsOnItsCommandAndTriggersItFromTheWindow) {
  const ShortcutCase& c = GetParam();
  QAction* action = MenuItem(c.action);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->shortcut(), c.keys);
  int triggered = 0;
  QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
  // The open commands get a dialog that is cancelled, Exit a window that closes.
  fixture.window->SetOpenDialog([](const QString&) {
    return sources::DialogOutcome{sources::DialogOutcome::Kind::kCancelled, {}};
  });
  fixture.window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(fixture.window.get()));
  QTest::keySequence(fixture.window.get(), c.keys);
  EXPECT_EQ(triggered, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shortcut,
    testing::Values(ShortcutCase{"OpenKiss", "MnuOpenKISSFile", QKeySequence(Qt::CTRL | Qt::Key_O)},
                    ShortcutCase{"OpenSatnogs", "MnuOpenServerLog",
                                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
                    ShortcutCase{"Exit", "MenuFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                    ShortcutCase{"Keys", "MnuKeys", QKeySequence(Qt::Key_F1)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Desktop, F1ShowsTheKeysAndMouseActionsBesideTheWindow) {
  MenuItem("MnuKeys")->trigger();
  auto* page = fixture.window->findChild<QDialog*>(QStringLiteral("KeysPage"));
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_FALSE(page->isModal());
  const QString text = page->findChild<QLabel*>(QStringLiteral("KeysText"))->text();
  for (const char* key : {"Ctrl+O", "Ctrl+Shift+O", "Ctrl+G", "Ctrl+Q", "F1", "PgUp", "drop"}) {
    EXPECT_TRUE(text.contains(QLatin1String(key))) << key;
  }
  MenuItem("MnuKeys")->trigger();  // again: the same page comes forward
  EXPECT_EQ(fixture.window->findChildren<QDialog*>(QStringLiteral("KeysPage")).size(), 1);
  QTest::keyClick(page, Qt::Key_Escape);
  EXPECT_FALSE(page->isVisible());
}

}  // namespace
