/*
 * Tests the screenshot command: how the bitmap and its PNG are named, the converter's arguments,
 * where its program is looked up, and the order of steps in TakeScreenshot. FakeWindow turns the
 * window callbacks into an event list and notes how many programs had started when the controls
 * came back. The fixture's platform records yields, started programs and messages. Tests fire a
 * started program's on_finished callback to check the final status line.
 */
#include "exports/screenshot.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "exports/screenshot_naming.hpp"
#include "tests/support/session_fixture.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::SessionFixture;

struct NamingCase {
  const char* name;
  const char* image_path;
  const char* current_path;
  const char* bitmap;
  const char* png;
};

class ScreenshotNaming : public testing::TestWithParam<NamingCase> {};

// The PNG name is derived from the bitmap name, not from the input, so both checks chain.
TEST_P(ScreenshotNaming, BitmapInImagePathAndPngWhereTheConverterWritesIt) {
  const NamingCase& c = GetParam();
  const std::string bitmap = exports::BitmapPath(c.image_path, c.current_path);
  EXPECT_EQ(bitmap, c.bitmap);
  EXPECT_EQ(exports::PngPath(bitmap), c.png);
}

// Worked rules: lower-case ".kss" and ".csv" become ".bmp", and any other extension keeps and gets
// ".bmp" appended. "kss" or "csv" anywhere in the file name is replaced, so kss_csv.kss gives
// bmp_bmp.bmp. The image path is glued on as given, folders and missing slash included, and a
// backslash counts as part of the name.
const NamingCase kNamingCases[] = {
    {"Capture", "/home/op/shots/", "/data/pass.kss", "/home/op/shots/pass.bmp",
     "/home/op/shots/pass.png"},
    {"SatnogsExport", "/shots/", "/data/obs.csv", "/shots/obs.bmp", "/shots/obs.png"},
    {"UpperCaseExtensionKeptAndBmpAppended", "/shots/", "/data/pass.KSS", "/shots/pass.KSS.bmp",
     "/shots/pass.KSS.png"},
    {"DefaultName", "/shots/", "PELIKO-5_screenshot.bmp", "/shots/PELIKO-5_screenshot.bmp",
     "/shots/PELIKO-5_screenshot.png"},
    {"ReportDefaultGetsBmp", "/shots/", "ORVANIX.tlm", "/shots/ORVANIX.tlm.bmp",
     "/shots/ORVANIX.tlm.png"},
    {"EmptySatelliteReportDefault", "/shots/", ".tlm", "/shots/.tlm.bmp", "/shots/.tlm.png"},
    {"NoExtension", "/shots/", "/data/capture", "/shots/capture.bmp", "/shots/capture.png"},
    {"EveryOccurrenceInTheNameReplaced", "/shots/", "/data/kss_csv.kss", "/shots/bmp_bmp.bmp",
     "/shots/bmp_bmp.png"},
    {"ImagePathFoldersUnchanged", "/srv/kss.csv/shots/", "/data/pass.kss",
     "/srv/kss.csv/shots/pass.bmp", "/srv/kss.csv/shots/pass.png"},
    {"ImagePathWithoutSeparatorIsGluedOn", "/home/op/shots", "/data/pass.kss",
     "/home/op/shotspass.bmp", "/home/op/shotspass.png"},
    {"NameEndingInBmpWithoutPoint", "/shots/", "/data/mybmp", "/shots/mybmp.bmp",
     "/shots/mybmp.png"},
    {"BackslashIsPartOfTheName", "/shots/", "/data/a\\pass.kss", "/shots/a\\pass.bmp",
     "/shots/a\\pass.png"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScreenshotNaming, testing::ValuesIn(kNamingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConverterArguments, AreTheSwitchesThenTheBitmapAsOneArgument) {
  // The bitmap path stays one element despite its space and semicolon, so it is never split into
  // separate words.
  const std::vector<std::string> expected{"-out",   "png", "-colors",          "256",
                                          "-quiet", "-D",  "/my shots/a;b.bmp"};
  EXPECT_EQ(exports::ConverterArguments("/my shots/a;b.bmp"), expected);
}

// A layout under a fresh folder: the program in bin/, an installed converter in
// libexec/tlm-decoder/. Paths are relative to the fresh folder; "" expects the bare name.
struct ConverterCase {
  const char* name;
  std::vector<std::string> files;
  std::vector<std::string> folders;
  const char* program_folder;
  const char* expected;
};

class ConverterLookup : public testing::TestWithParam<ConverterCase> {};

TEST_P(ConverterLookup, ProgramFolderThenInstalledFolderThenThePath) {
  const ConverterCase& c = GetParam();
  test_support::TempFolder root;
  std::filesystem::create_directories(root.Path() / "bin");
  for (const std::string& folder : c.folders)
    std::filesystem::create_directories(root.File(folder));
  for (const std::string& file : c.files) {
    std::filesystem::create_directories(std::filesystem::path(root.File(file)).parent_path());
    test_support::WriteBytes(root.File(file), "");
  }
  // The program folder is given with or without a trailing slash, and both must give the same
  // result.
  const std::string program_folder = root.Folder() + "/" + c.program_folder;
  // An empty expectation means the bare program name, left for the system's search path.
  const std::string expected = *c.expected ? root.Folder() + "/" + c.expected : "nconvert";
  EXPECT_EQ(exports::ConverterProgram(program_folder), expected);
}

// Order tested: beside the program first, then ../libexec/tlm-decoder/ from it, else the bare
// name. A folder with the converter's name does not count, and the path found keeps its "bin/.."
// unnormalised.
const ConverterCase kConverterCases[] = {
    {"NoneInstalledGivesTheBareName", {}, {}, "bin/", ""},
    {"BesideTheProgram", {"bin/nconvert"}, {}, "bin/", "bin/nconvert"},
    {"Installed",
     {"libexec/tlm-decoder/nconvert"},
     {},
     "bin/",
     "bin/../libexec/tlm-decoder/nconvert"},
    {"InstalledFromAFolderWithoutSlash",
     {"libexec/tlm-decoder/nconvert"},
     {},
     "bin",
     "bin/../libexec/tlm-decoder/nconvert"},
    {"BesideWinsOverInstalled",
     {"bin/nconvert", "libexec/tlm-decoder/nconvert"},
     {},
     "bin/",
     "bin/nconvert"},
    {"FolderBesideIsSkipped",
     {"libexec/tlm-decoder/nconvert"},
     {"bin/nconvert"},
     "bin/",
     "bin/../libexec/tlm-decoder/nconvert"},
    {"InstalledFolderWithoutTheProgram", {"libexec/tlm-decoder/other"}, {}, "bin/", ""},
    {"ConverterOfAnotherProgramIsNotOurs",
     {"libexec/nconvert", "libexec/other/nconvert"},
     {},
     "bin/",
     ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConverterLookup, testing::ValuesIn(kConverterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An unknown program folder is not the working folder: a converter that happens to lie at
// ../libexec/tlm-decoder/ from there is not ours.
TEST(ConverterLookup, WithoutProgramFolderTheWorkingFolderIsNotSearched) {
  test_support::TempFolder root;
  std::filesystem::create_directories(root.Path() / "bin");
  std::filesystem::create_directories(root.Path() / "libexec/tlm-decoder");
  test_support::WriteBytes(root.File("libexec/tlm-decoder/nconvert"), "");
  test_support::ScopedWorkingFolder inside(root.Path() / "bin");
  // With no program folder, the converter at ../libexec/tlm-decoder/ from the working folder must
  // not be found.
  EXPECT_EQ(exports::ConverterProgram(""), "nconvert");
}

// A linked bin/ (as /bin -> usr/bin): "bin/.." is the parent of the link's target, as the
// file system resolves it, not the folder that holds the link.
TEST(ConverterLookup, InstalledConverterIsFoundThroughALinkedProgramFolder) {
  test_support::TempFolder root;
  std::filesystem::create_directories(root.Path() / "usr/bin");
  std::filesystem::create_directories(root.Path() / "usr/libexec/tlm-decoder");
  test_support::WriteBytes(root.File("usr/libexec/tlm-decoder/nconvert"), "");
  // The link's relative target "usr/bin" resolves inside root, so bin/.. is root/usr, where the
  // converter lies.
  std::filesystem::create_directory_symlink("usr/bin", root.Path() / "bin");
  EXPECT_EQ(exports::ConverterProgram(root.Folder() + "/bin/"),
            root.Folder() + "/bin/../libexec/tlm-decoder/nconvert");
}

// The window's part, recorded: what the model said at each call, in order.
struct FakeWindow {
  explicit FakeWindow(core::Session& s) : session(s) {}

  core::Session& session;
  std::vector<std::string> events;
  std::string save_failure;
  // 99 stays if the controls are never shown again, which would fail the check for 0.
  std::size_t programs_started_when_shown = 99;

  exports::ScreenshotWindow Callbacks(test_support::FakePlatform& platform) {
    // Each repaint yield is recorded between the other events, showing where TakeScreenshot lets
    // the window repaint.
    platform.on_yield = [this] { events.push_back("yield"); };
    return {
        [this, &platform] {
          // The callback reads the new state, so both controls must already be hidden or shown, in
          // step, before it is called.
          const bool shown = session.display.chart_style_visible;
          EXPECT_EQ(session.display.screenshot_visible, shown);
          events.push_back(shown ? "show" : "hide");
          // Records how many programs had started when the controls reappeared; the test expects
          // 0, so the converter starts only after them.
          if (shown) programs_started_when_shown = platform.started.size();
        },
        [this](const std::string& path) {
          events.push_back("save " + path);
          // An empty string reports a saved file; any other text is the error that the status line
          // then quotes.
          return save_failure;
        },
        "",
    };
  }
};

struct ScreenshotFixture : SessionFixture {
  FakeWindow window{session};
  ScreenshotFixture() {
    session.image_path = "/shots/";
    session.current_path = "/data/pass.kss";
  }
  void Take() { exports::TakeScreenshot(session, window.Callbacks(platform)); }
};

TEST(TakeScreenshot, HidesControlsRepaintsSavesShowsThenStartsTheConverter) {
  ScreenshotFixture f;
  f.Take();

  // The controls are hidden and a repaint is yielded before saving, so the bitmap holds no
  // controls; they are shown again after the save.
  const std::vector<std::string> expected{"hide", "yield", "save /shots/pass.bmp", "show"};
  EXPECT_EQ(f.window.events, expected);
  EXPECT_EQ(f.window.programs_started_when_shown, 0u);
  ASSERT_EQ(f.platform.started.size(), 1u);
  EXPECT_EQ(f.platform.started[0].program, "nconvert");
  EXPECT_EQ(f.platform.started[0].args, exports::ConverterArguments("/shots/pass.bmp"));
  EXPECT_TRUE(f.session.display.chart_style_visible);
  EXPECT_TRUE(f.session.display.screenshot_visible);
  EXPECT_TRUE(f.platform.messages.empty());
  // Nothing waits for the converter: until it ends, the bitmap is reported.
  EXPECT_EQ(f.session.display.status_line, "/shots/pass.bmp saved");
}

TEST(TakeScreenshot, ConvertedAndSavedOnlyWhenTheConverterSucceeded) {
  ScreenshotFixture f;
  f.Take();
  // Success gives the PNG name in the status line; failure below keeps the bitmap name and appends
  // the converter's reason.
  f.platform.started[0].on_finished(true, "");
  EXPECT_EQ(f.session.display.status_line, "/shots/pass.png converted and saved");

  f.Take();
  f.platform.started[1].on_finished(false, "exit code 1: truncated bitmap");
  EXPECT_EQ(f.session.display.status_line,
            "/shots/pass.bmp could not be converted: exit code 1: truncated bitmap");
}

TEST(TakeScreenshot, WithoutInputTheBitmapIsNamedAfterTheSatellite) {
  ScreenshotFixture f;
  f.session.current_path.clear();
  f.session.display.satellite_name = "ORVANIX";
  f.Take();
  // Without an input the name is taken from the satellite label and stored as current_path, then
  // used for the bitmap.
  EXPECT_EQ(f.session.current_path, "ORVANIX_screenshot.bmp");
  EXPECT_EQ(f.window.events[2], "save /shots/ORVANIX_screenshot.bmp");
}

TEST(TakeScreenshot, MissingConverterShowsOneMessageWithControlsVisibleAgain) {
  ScreenshotFixture f;
  f.platform.start_succeeds = false;
  f.Take();

  // A converter that cannot start gives one message box, yet the controls are shown again and the
  // bitmap is still reported saved.
  ASSERT_EQ(f.platform.messages.size(), 1u);
  EXPECT_EQ(f.platform.messages[0].text, "nconvert.exe not found");
  EXPECT_EQ(f.platform.messages[0].title, "Error");
  EXPECT_EQ(f.platform.messages[0].icon, core::MessageIcon::kInformation);
  EXPECT_TRUE(f.session.display.chart_style_visible);
  EXPECT_TRUE(f.session.display.screenshot_visible);
  EXPECT_EQ(f.session.display.status_line, "/shots/pass.bmp saved");
}

TEST(TakeScreenshot, UnsavedBitmapIsReportedAndNotConverted) {
  ScreenshotFixture f;
  f.window.save_failure = "No such file or directory";
  f.Take();

  // A failed save starts no converter and shows no message; the controls still come back last, and
  // the status line gives the reason.
  EXPECT_TRUE(f.platform.started.empty());
  EXPECT_TRUE(f.platform.messages.empty());
  EXPECT_EQ(f.window.events.back(), "show");
  EXPECT_EQ(f.session.display.status_line,
            "/shots/pass.bmp could not be written: No such file or directory");
}

}  // namespace
