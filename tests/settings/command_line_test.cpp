#include "settings/command_line.hpp"

#include <gtest/gtest.h>

namespace {

using settings::Mode;

struct LineCase {
  const char* name;
  std::vector<std::string> args;
  Mode mode;
  std::vector<std::string> files;
  std::string error;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRule : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineRule, GivesTheModeTheFilesOrTheReason) {
  const LineCase& c = GetParam();
  const settings::CommandLine line = settings::ParseCommandLine(c.args);
  EXPECT_EQ(line.error, c.error);
  if (!c.error.empty()) return;
  EXPECT_EQ(line.mode, c.mode);
  EXPECT_EQ(line.files, c.files);
}

const LineCase kLineCases[] = {
    {"Empty", {}, Mode::kWindow, {}, ""},
    {"WindowFiles", {"b.kss", "a.csv"}, Mode::kWindow, {"b.kss", "a.csv"}, ""},
    {"UnknownOption", {"--bogus"}, Mode::kWindow, {}, "unknown option --bogus"},
    {"UnknownOptionAfterFiles", {"a.kss", "-x"}, Mode::kWindow, {}, "unknown option -x"},
    {"HelpWinsOverErrors", {"--bogus", "--help"}, Mode::kHelp, {}, ""},
    {"HelpAfterDoubleDashIsAFile", {"--", "--help"}, Mode::kWindow, {"--help"}, ""},
    {"Version", {"--version"}, Mode::kVersion, {}, ""},
    {"Batch", {"--batch", "satnogs", "o.csv", "--csv"}, Mode::kBatch, {"o.csv"}, ""},
    {"BatchWithoutKind",
     {"--batch", "x.kss"},
     Mode::kBatch,
     {},
     "--batch needs the kind of the files: kiss or satnogs"},
    {"BatchWithoutFiles",
     {"--batch", "kiss", "--csv"},
     Mode::kBatch,
     {},
     "--batch needs at least one file"},
    {"CsvWithoutBatch", {"--csv", "a.kss"}, Mode::kWindow, {}, "--csv belongs to --batch"},
    {"JsonlWithoutBatch", {"--live", "--jsonl"}, Mode::kLive, {}, "--jsonl belongs to --batch"},
    {"JsonlTakesNoValue",
     {"--batch", "kiss", "a.kss", "--jsonl=x"},
     Mode::kBatch,
     {},
     "unknown option --jsonl=x"},
    {"LogWithoutValue",
     {"--batch", "kiss", "a.kss", "--log"},
     Mode::kBatch,
     {},
     "--log needs a value"},
    {"EmptyValue", {"--config="}, Mode::kWindow, {}, "--config needs a value"},
    {"TwoModes",
     {"--live", "--batch", "kiss", "a"},
     Mode::kLive,
     {},
     "--batch and --live are two modes: give one"},
    {"LiveReadsNoFiles", {"--live", "a.kss"}, Mode::kLive, {}, "--live reads no files (a.kss)"},
    {"ScreenshotOnlyInTheWindow",
     {"--live", "--screenshot", "w.png"},
     Mode::kLive,
     {},
     "--screenshot belongs to the window"},
    {"CaptureDirNotInBatch",
     {"--batch", "kiss", "a", "--capture-dir", "d"},
     Mode::kBatch,
     {},
     "--capture-dir belongs to the window and --live"},
    {"ToolkitOptionOnlyInTheWindow",
     {"--live", "-platform", "offscreen"},
     Mode::kLive,
     {},
     "-platform belongs to the window"},
    {"DashAloneIsAFile", {"-"}, Mode::kWindow, {"-"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineRule, testing::ValuesIn(kLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, TakesValuesInBothFormsAndHandsToolkitOptionsOn) {
  const settings::CommandLine line =
      settings::ParseCommandLine({"--config=/etc/t.ini", "--capture-dir", "/srv/caps", "-platform",
                                  "offscreen", "--screenshot", "w.png", "pass.kss"});
  ASSERT_EQ(line.error, "");
  EXPECT_EQ(line.config_path, "/etc/t.ini");
  EXPECT_EQ(line.capture_dir, "/srv/caps");
  EXPECT_EQ(line.screenshot, "w.png");
  EXPECT_EQ(line.toolkit_options, (std::vector<std::string>{"-platform", "offscreen"}));
  EXPECT_EQ(line.files, std::vector<std::string>{"pass.kss"});
}

TEST(CommandLine, BatchSwitchesAreEachTheirOwn) {
  const settings::CommandLine jsonl =
      settings::ParseCommandLine({"--batch", "kiss", "a.kss", "--jsonl"});
  ASSERT_EQ(jsonl.error, "");
  EXPECT_TRUE(jsonl.jsonl);
  EXPECT_FALSE(jsonl.csv);
  EXPECT_FALSE(jsonl.tlm);
  const settings::CommandLine both =
      settings::ParseCommandLine({"--batch", "kiss", "--csv", "a.kss", "--tlm"});
  EXPECT_TRUE(both.csv && both.tlm && !both.jsonl);
}

TEST(CommandLine, UsageErrorNamesTheReasonFirstThenTheUsage) {
  const std::string text = settings::UsageErrorText("unknown option --bogus");
  EXPECT_TRUE(text.starts_with("tlm-decoder: unknown option --bogus\nusage: tlm-decoder "));
  EXPECT_NE(text.find("--help"), std::string::npos);
}

}  // namespace
