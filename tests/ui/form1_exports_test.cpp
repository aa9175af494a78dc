// The exports through the real window: the "TLM File" menu commands, the screenshot with our
// converter stand-in, without a converter and with a failing one; and the batch mode as a
// process of its own, without a display.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "exports/csv_export.hpp"
#include "tests/ui/window_fixture.hpp"
#include "tools/beacon_generator_files.hpp"

namespace {

using ui_test::WindowFixture;

// A converter that has not finished by then never will; the wait only keeps a broken run from
// hanging the test.
constexpr int kProcessGuardMs = 30000;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

// Pixels inside `area` that differ from the one just left of it.
int PixelsUnlikeTheLeftNeighbour(const QImage& picture, const QRect& area) {
  const QRgb background = picture.pixel(area.left() - 1, area.center().y());
  int unlike = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) unlike += picture.pixel(x, y) != background;
  }
  return unlike;
}

// Channel 7 of record i holds 20 * i.
void FillChannel7(tools::BeaconFields& fields, int i) { tools::SetChannel(fields, 7, 20 * i); }

// PATH pointed at an empty folder while it lives, so no program is found there.
class EmptyPath final {
 public:
  EmptyPath() : saved_(qgetenv("PATH")) { qputenv("PATH", folder_.path().toLocal8Bit()); }
  ~EmptyPath() { qputenv("PATH", saved_); }

 private:
  QTemporaryDir folder_;
  QByteArray saved_;
};

// Answers every message box that opens while it lives, and keeps what each one said.
class MessageBoxRecorder final {
 public:
  struct Box {
    QString text;
    QString title;
    QMessageBox::Icon icon;
  };

  MessageBoxRecorder() {
    // The box is modal and opens inside the handler, so it is answered from the event loop
    // it runs.
    QObject::connect(&poll_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      boxes.push_back({box->text(), box->windowTitle(), box->icon()});
      box->accept();
    });
    poll_.start(10);
  }

  std::vector<Box> boxes;

 private:
  QTimer poll_;
};

class WindowExports : public testing::Test {
 protected:
  WindowExports() {
    fixture.Decode(3, FillChannel7);
    fixture.session.current_path = Folder() + "pass.kss";
  }

  // The program folder, which is also ImagePath; ends with "/".
  std::string Folder() const { return fixture.window->ProgramFolder(); }
  QAction* MenuItem(const char* name) const {
    return fixture.window->findChild<QAction*>(QString::fromLatin1(name));
  }
  std::string Status() const {
    return fixture.Find<QLineEdit>(QStringLiteral("Text4"))->text().toStdString();
  }
  bool ControlsVisible() const {
    return fixture.Find<QCheckBox>(QStringLiteral("Check1"))->isVisible() &&
           fixture.Find<QPushButton>(QStringLiteral("Command1"))->isVisible();
  }
  // Puts a converter into the program folder: a copy of `program`.
  void InstallConverter(const QString& program) {
    ASSERT_TRUE(QFile::copy(program, QString::fromStdString(Folder() + "nconvert")));
  }
  bool WaitForStatusEnding(const std::string& ending) {
    return QTest::qWaitFor([&] { return Status().ends_with(ending); }, kProcessGuardMs);
  }

  WindowFixture fixture;
};

TEST_F(WindowExports, WriteCsvFileWritesTheTableBesideTheFileThatWasRead) {
  MenuItem("WriteCSVFile")->trigger();

  const std::string path = Folder() + "pass.csv";
  const std::vector<std::string> lines = CrLfLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("time;OBDH Temperature;"));
  EXPECT_TRUE(lines[3].starts_with("2022-07-20 10:00:03.000 UTC;"));
  EXPECT_NE(lines[3].find(";60;"), std::string::npos);
  EXPECT_EQ(Status(), path + " has been written");
}

TEST_F(WindowExports, WriteJsonFileWritesOneObjectPerRecordBesideTheFileThatWasRead) {
  MenuItem("WriteJSONFile")->trigger();

  const std::string path = Folder() + "pass.jsonl";
  const std::string written = ReadFile(path);
  ASSERT_EQ(std::count(written.begin(), written.end(), '\n'), 3);
  const std::string last = written.substr(written.rfind('\n', written.size() - 2) + 1);
  EXPECT_TRUE(last.starts_with(R"({"time": "2022-07-20T10:00:03.000Z", "satellite": "PELIKO-5", )"
                               R"("source": "TK9WMA", "values": {"OBDH Temperature": )"))
      << last;
  EXPECT_NE(last.find(R"(, "Battery Volt": 60, )"), std::string::npos);
  EXPECT_EQ(Status(), path + " has been written");
}

TEST_F(WindowExports, WriteCsvFileWritesATableLargerThanOnePieceWhole) {
  // About 100 bytes a line: well over the megabyte the command writes at a time.
  fixture.Decode(15000, FillChannel7);
  MenuItem("WriteCSVFile")->trigger();

  const std::string written = ReadFile(Folder() + "pass.csv");
  EXPECT_GT(written.size(), std::size_t{1} << 20);
  EXPECT_TRUE(written == exports::CsvTable(fixture.session));
}

TEST_F(WindowExports, WriteTlmFileReportsTheValueTheOperatorTypedOver) {
  QLineEdit* field = fixture.Find<QLineEdit>(QStringLiteral("Text1_7"));
  field->selectAll();
  QTest::keyClicks(field, QStringLiteral("4711"));
  EXPECT_EQ(fixture.session.display.value_fields[7], "4711");

  MenuItem("WriteTLMFile")->trigger();

  const std::string path = Folder() + "pass.tlm";
  const std::vector<std::string> lines = CrLfLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[5 + 7], fixture.session.display.channel_buttons[7] + ": 4711 " +
                              fixture.session.display.unit_labels[7]);
  EXPECT_EQ(Status(), path + " has been written");
  EXPECT_EQ(field->text(), QStringLiteral("4711"));
}

TEST_F(WindowExports, ScreenshotIsConvertedToAPalettePngInImagePath) {
  InstallConverter(QStringLiteral(NCONVERT_PATH));
  const std::string bitmap = Folder() + "pass.bmp";
  const std::string png = Folder() + "pass.png";

  fixture.window->Command1_Click();

  EXPECT_EQ(Status(), bitmap + " saved");
  EXPECT_TRUE(ControlsVisible());
  ASSERT_TRUE(WaitForStatusEnding(" converted and saved")) << Status();
  EXPECT_EQ(Status(), png + " converted and saved");
  EXPECT_FALSE(Exists(bitmap));
  const QImage picture(QString::fromStdString(png), "PNG");
  ASSERT_FALSE(picture.isNull());
  EXPECT_EQ(picture.size(), fixture.window->ClientArea()->size());
  EXPECT_GT(picture.colorCount(), 0);  // a palette image
  EXPECT_LE(picture.colorCount(), 256);
  EXPECT_TRUE(ControlsVisible());
}

TEST_F(WindowExports, ScreenshotWithoutConverterShowsOneMessageAndKeepsTheBitmap) {
  const EmptyPath no_programs_on_path;
  MessageBoxRecorder recorder;

  fixture.window->Command1_Click();

  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, QStringLiteral("nconvert.exe not found"));
  EXPECT_EQ(recorder.boxes[0].title, QStringLiteral("Error"));
  EXPECT_EQ(recorder.boxes[0].icon, QMessageBox::Information);
  EXPECT_TRUE(ControlsVisible());
  const std::string bitmap = Folder() + "pass.bmp";
  EXPECT_EQ(Status(), bitmap + " saved");
  const QImage picture(QString::fromStdString(bitmap), "BMP");
  ASSERT_EQ(picture.size(), fixture.window->ClientArea()->size());
  // The copy was taken with ScreenshotButton hidden: its place shows the bare form.
  const QRect button = fixture.Find<QPushButton>(QStringLiteral("Command1"))->geometry();
  EXPECT_GT(PixelsUnlikeTheLeftNeighbour(fixture.window->ClientArea()->grab().toImage(), button),
            0);
  EXPECT_EQ(PixelsUnlikeTheLeftNeighbour(picture, button), 0);
}

TEST_F(WindowExports, FailedConversionShowsTheConvertersReason) {
  QTemporaryDir scripts;
  const QString script = scripts.filePath(QStringLiteral("failing"));
  WriteFile(script.toStdString(), "#!/bin/sh\necho 'nconvert: disk full' >&2\nexit 1\n");
  QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
  InstallConverter(script);

  fixture.window->Command1_Click();

  ASSERT_TRUE(WaitForStatusEnding("disk full")) << Status();
  EXPECT_EQ(Status(), Folder() + "pass.bmp could not be converted: nconvert: disk full");
  EXPECT_TRUE(ControlsVisible());
}

TEST_F(WindowExports, ScreenshotNamedAfterTheSatelliteWhenNoFileWasRead) {
  InstallConverter(QStringLiteral(NCONVERT_PATH));
  fixture.session.current_path.clear();

  fixture.window->Command1_Click();

  EXPECT_EQ(fixture.session.current_path, "PELIKO-5_screenshot.bmp");
  ASSERT_TRUE(WaitForStatusEnding(" converted and saved")) << Status();
  EXPECT_TRUE(Exists(Folder() + "PELIKO-5_screenshot.png"));
}

// tlm-decoder --batch run in a folder of generated captures, with no display in reach.
class BatchMode : public testing::Test {
 protected:
  struct Run {
    int exit_code = -1;
    std::string out;
    std::string err;
  };

  std::string Path(const std::string& name) const {
    return folder.filePath(QString::fromStdString(name)).toStdString();
  }
  void WriteCapture(const std::string& name, int beacons) {
    tools::CaptureOptions options;
    options.beacons = beacons;
    WriteFile(Path(name), tools::MakeCapture(options));
  }
  Run Batch(const QStringList& args) const {
    return Decoder(QStringList{QStringLiteral("--batch")} + args);
  }
  // The decoder as a process on a machine without any display, or with `display` named in
  // DISPLAY and no X server behind it.
  Run Decoder(const QStringList& args, const QString& display = {}) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(QStringLiteral(TLM_DECODER_PATH), args);
    Run run;
    if (!process.waitForFinished(kProcessGuardMs)) {
      ADD_FAILURE() << "tlm-decoder did not end";
      process.kill();
      process.waitForFinished();
      return run;
    }
    run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
  }

  QTemporaryDir folder;
};

TEST_F(BatchMode, ReadsTheFilesInOrderAndWritesTheTableBesideTheLast) {
  WriteCapture("b.kss", 4);
  WriteCapture("a.kss", 3);

  const Run run = Batch({QStringLiteral("kiss"), QStringLiteral("b.kss"), QStringLiteral("a.kss"),
                         QStringLiteral("--csv")});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "a.kss\nb.kss\na.kss: 3 beacons decoded, 0 frames skipped; b.kss: 4 beacons "
            "decoded, 0 frames skipped; in all 7 beacons decoded, 0 frames skipped\n"
            "b.csv has been written\nrecords: 7\n");
  EXPECT_TRUE(run.err.empty()) << run.err;
  EXPECT_EQ(CrLfLines(ReadFile(Path("b.csv"))).size(), 8u);
  EXPECT_FALSE(Exists(Path("a.csv")));
}

TEST_F(BatchMode, WritesTheReportAndTheFrameLogWhenAsked) {
  WriteCapture("pass.kss", 2);

  const Run run =
      Batch({QStringLiteral("kiss"), QStringLiteral("pass.kss"), QStringLiteral("--tlm"),
             QStringLiteral("--log"), QStringLiteral("frames.txt")});

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(CrLfLines(ReadFile(Path("pass.tlm"))).size(), 42u);
  // One line per data frame; the timestamp frames only set the reception time.
  const std::vector<std::string> log = CrLfLines(ReadFile(Path("frames.txt")));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[1].starts_with("2022-07-20 10:11:")) << log[1];
  EXPECT_TRUE(run.out.ends_with("records: 2\n"));
}

struct BatchFailure {
  const char* name;
  std::vector<const char*> args;  // pass.kss exists, missing.kss does not
  int exit_code;
  const char* reason_start;
};

void PrintTo(const BatchFailure& failure, std::ostream* out) { *out << failure.name; }

class BatchModeFails : public BatchMode, public testing::WithParamInterface<BatchFailure> {};

TEST_P(BatchModeFails, WithTheReasonFirstAndItsExitCode) {
  WriteCapture("pass.kss", 2);
  QStringList args;
  for (const char* arg : GetParam().args) args << QString::fromUtf8(arg);

  const Run run = Batch(args);

  EXPECT_EQ(run.exit_code, GetParam().exit_code);
  EXPECT_TRUE(run.err.starts_with(GetParam().reason_start)) << run.err;
  EXPECT_TRUE(run.err.ends_with("\n"));
  // A failed input or output is one line; a wrong command line adds the usage after it.
  if (GetParam().exit_code == 1) {
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  } else {
    EXPECT_NE(run.err.find("\nusage: tlm-decoder"), std::string::npos) << run.err;
  }
}

const BatchFailure kBatchFailures[] = {
    {"MissingInput",
     {"kiss", "pass.kss", "missing.kss", "--csv"},
     1,
     "tlm-decoder: cannot read missing.kss: "},
    {"UnwritableLog",
     {"kiss", "pass.kss", "--log", "no/such/folder/log.txt"},
     1,
     "tlm-decoder: cannot write no/such/folder/log.txt: "},
    {"NoKind", {"pass.kss", "--csv"}, 2, "tlm-decoder: --batch needs the kind"},
    {"UnknownOption", {"kiss", "pass.kss", "--png"}, 2, "tlm-decoder: unknown option --png"},
    {"NoFiles", {"satnogs", "--csv"}, 2, "tlm-decoder: --batch needs at least one file"},
    {"HelpAfterDoubleDashIsAFile",
     {"kiss", "--", "--help"},
     1,
     "tlm-decoder: cannot read --help: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, BatchModeFails, testing::ValuesIn(kBatchFailures),
                         [](const testing::TestParamInfo<BatchFailure>& info) {
                           return std::string(info.param.name);
                         });

// Without a display the window cannot open: the decoder says why and what to use instead, and a
// wrong option is named before any display is needed.
TEST_F(BatchMode, WithoutDisplayTheWindowEndsWithItsReasonAndBadOptionsAreNamed) {
  const Run window = Decoder({});
  EXPECT_EQ(window.exit_code, 1);
  EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;
  EXPECT_NE(window.err.find("--batch"), std::string::npos);
  EXPECT_NE(window.err.find("QT_QPA_PLATFORM=offscreen"), std::string::npos);

  // A display that is named but not there is told apart from none at all.
  const Run unreachable = Decoder({}, QStringLiteral(":97"));
  EXPECT_EQ(unreachable.exit_code, 1);
  EXPECT_NE(unreachable.err.find("the display of DISPLAY=:97 cannot be reached"), std::string::npos)
      << unreachable.err;
  EXPECT_EQ(unreachable.err.find("is set"), std::string::npos);

  const Run bogus = Decoder({QStringLiteral("--bogus")});
  EXPECT_EQ(bogus.exit_code, 2);
  EXPECT_TRUE(bogus.err.starts_with("tlm-decoder: unknown option --bogus\n")) << bogus.err;
}

TEST_F(BatchMode, HelpDocumentsTheBatchMode) {
  QProcess process;
  process.start(QStringLiteral(TLM_DECODER_PATH), {QStringLiteral("--help")});
  ASSERT_TRUE(process.waitForFinished(kProcessGuardMs));
  EXPECT_EQ(process.exitCode(), 0);
  const QString help = QString::fromUtf8(process.readAllStandardOutput());
  EXPECT_TRUE(help.contains(QStringLiteral(
      "usage: tlm-decoder --batch kiss|satnogs FILE|DIR... [--csv] [--jsonl] [--tlm] "
      "[--log PATH]")));
  EXPECT_TRUE(help.contains(QStringLiteral("  --jsonl      write JSON Lines")));
  EXPECT_TRUE(help.contains(QStringLiteral("--screenshot PNG")));
}

}  // namespace
