#include "settings/command_line.hpp"

#include <gtest/gtest.h>

namespace {

using settings::FrontEnd;
using settings::Mode;

// One table for both programs that read a command line: tlm-decoder (the default here) and
// tlm-batch.
struct LineCase {
  const char* name;
  std::vector<std::string> args;
  Mode mode;
  std::vector<std::string> files;
  std::string error;
  FrontEnd front_end = FrontEnd::kDecoder;
  friend void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineRule : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLineRule, GivesTheModeTheFilesOrTheReason) {
  const LineCase& c = GetParam();
  const settings::CommandLine line = settings::ParseCommandLine(c.args, c.front_end);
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
    {"CheckConfig", {"--check-config", "--config", "t.ini"}, Mode::kCheckConfig, {}, ""},
    {"CheckConfigReadsNoFiles",
     {"--check-config", "a.kss"},
     Mode::kCheckConfig,
     {},
     "--check-config reads no files (a.kss); name one with --config"},
    {"CheckConfigIsAModeOfItsOwn",
     {"--live", "--check-config"},
     Mode::kLive,
     {},
     "--check-config is a mode of its own: give one mode"},
    {"BatchProgramHasNoCheckConfig",
     {"kiss", "a.kss", "--check-config"},
     Mode::kBatch,
     {},
     "unknown option --check-config",
     FrontEnd::kBatch},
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
    {"BatchIntoAFolder",
     {"--batch", "kiss", "a.kss", "--csv", "--output-dir", "out"},
     Mode::kBatch,
     {"a.kss"},
     ""},
    {"BatchFromStdinToStdout",
     {"--batch", "kiss", "-", "--stdout", "--jsonl"},
     Mode::kBatch,
     {"-"},
     ""},
    {"BatchPassTableReadsConfig",
     {"--batch", "kiss", "a.kss", "--passes", "--config", "c.ini"},
     Mode::kBatch,
     {"a.kss"},
     ""},
    {"BatchReadsNoConfig",
     {"--batch", "kiss", "a.kss", "--config", "c.ini"},
     Mode::kBatch,
     {},
     "--config does not apply: the batch reads conf.ini only for --passes and --alarms"},
    {"StdoutTakesOneOutputNotTwo",
     {"--batch", "kiss", "a.kss", "--stdout", "--csv", "--tlm"},
     Mode::kBatch,
     {},
     "--stdout writes one output: give exactly one of --csv, --jsonl, --tlm, --passes, --alarms, "
     "--line-protocol"},
    {"StdoutTakesOneOutputNotNone",
     {"--batch", "kiss", "a.kss", "-o", "-"},
     Mode::kBatch,
     {},
     "--stdout writes one output: give exactly one of --csv, --jsonl, --tlm, --passes, --alarms, "
     "--line-protocol"},
    {"StdoutOrAFolderNotBoth",
     {"--batch", "kiss", "a.kss", "--jsonl", "--stdout", "--output-dir=out"},
     Mode::kBatch,
     {},
     "--stdout and --output-dir are two places for the outputs: give one"},
    {"StdinHasNoFolderToWriteBeside",
     {"--batch", "satnogs", "-", "--csv"},
     Mode::kBatch,
     {},
     "- (standard input) has no folder to write beside: give --stdout or --output-dir DIR"},
    {"StdinWithoutOutputsOnlyCounts", {"--batch", "kiss", "-"}, Mode::kBatch, {"-"}, ""},
    {"StdinOnlyOnce",
     {"--batch", "kiss", "-", "-", "--stdout", "--csv"},
     Mode::kBatch,
     {},
     "- (standard input) can be read only once"},
    {"DashOTakesOnlyStdout",
     {"--batch", "kiss", "a.kss", "--csv", "-o", "out"},
     Mode::kBatch,
     {},
     "-o takes only - (standard output); for a folder give --output-dir out"},
    {"OutputDirOnlyInTheBatch",
     {"--output-dir", "d", "a.kss"},
     Mode::kWindow,
     {},
     "--output-dir belongs to --batch"},
    {"StdoutOnlyInTheBatch",
     {"--live", "--stdout"},
     Mode::kLive,
     {},
     "--stdout belongs to --batch"},
    {"BatchProgramKindFirst",
     {"kiss", "b.kss", "a.kss", "--csv"},
     Mode::kBatch,
     {"b.kss", "a.kss"},
     "",
     FrontEnd::kBatch},
    {"BatchProgramTakesBatchToo",
     {"--batch", "satnogs", "o.csv"},
     Mode::kBatch,
     {"o.csv"},
     "",
     FrontEnd::kBatch},
    {"BatchProgramVersion", {"--version"}, Mode::kVersion, {}, "", FrontEnd::kBatch},
    {"BatchProgramHelp", {"kiss", "-h"}, Mode::kHelp, {}, "", FrontEnd::kBatch},
    {"BatchProgramFromStdin",
     {"satnogs", "-", "-o", "-", "--csv"},
     Mode::kBatch,
     {"-"},
     "",
     FrontEnd::kBatch},
    {"BatchProgramFilesAfterDoubleDash",
     {"kiss", "--", "--csv"},
     Mode::kBatch,
     {"--csv"},
     "",
     FrontEnd::kBatch},
    {"BatchProgramWithoutKind",
     {},
     Mode::kBatch,
     {},
     "needs the kind of the files first: kiss or satnogs",
     FrontEnd::kBatch},
    {"BatchProgramUnknownKind",
     {"ax25", "a.kss"},
     Mode::kBatch,
     {},
     "the kind of the files comes first, kiss or satnogs, not ax25",
     FrontEnd::kBatch},
    {"BatchProgramKindTwice",
     {"kiss", "a.kss", "--batch", "satnogs"},
     Mode::kBatch,
     {},
     "--batch after the kind of the files: give the kind once",
     FrontEnd::kBatch},
    {"BatchProgramWithoutFiles",
     {"kiss", "--jsonl"},
     Mode::kBatch,
     {},
     "needs at least one file (- reads standard input)",
     FrontEnd::kBatch},
    {"BatchProgramReadsNoConfig",
     {"kiss", "a.kss", "--config=c.ini"},
     Mode::kBatch,
     {},
     "--config does not apply: the batch reads conf.ini only for --passes and --alarms",
     FrontEnd::kBatch},
    {"BatchProgramHasNoLiveMode",
     {"kiss", "a.kss", "--live"},
     Mode::kBatch,
     {},
     "unknown option --live",
     FrontEnd::kBatch},
    {"BatchProgramHasNoWindowOptions",
     {"kiss", "a.kss", "--screenshot", "w.png"},
     Mode::kBatch,
     {},
     "unknown option --screenshot",
     FrontEnd::kBatch},
    {"BatchProgramHandsNothingToQt",
     {"kiss", "a.kss", "-platform", "offscreen"},
     Mode::kBatch,
     {},
     "unknown option -platform",
     FrontEnd::kBatch},
    {"BatchProgramStdinNeedsAPlace",
     {"kiss", "-", "--tlm"},
     Mode::kBatch,
     {},
     "- (standard input) has no folder to write beside: give --stdout or --output-dir DIR",
     FrontEnd::kBatch},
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

TEST(CommandLine, TheBatchProgramSpeaksUnderItsOwnName) {
  const std::string text =
      settings::UsageErrorText("unknown option --bogus", settings::FrontEnd::kBatch);
  EXPECT_TRUE(text.starts_with("tlm-batch: unknown option --bogus\nusage: tlm-batch kiss|satnogs"))
      << text;
  EXPECT_TRUE(text.ends_with("Try 'tlm-batch --help' for more.\n")) << text;
  EXPECT_EQ(text.find("tlm-decoder"), std::string::npos) << text;
}

TEST(CommandLine, TheOutputsGoWhereTheLineSays) {
  const settings::CommandLine folder = settings::ParseCommandLine(
      {"kiss", "a.kss", "--jsonl", "--output-dir=/srv/out"}, settings::FrontEnd::kBatch);
  ASSERT_EQ(folder.error, "");
  EXPECT_EQ(folder.output_dir, "/srv/out");
  EXPECT_FALSE(folder.to_stdout);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"kiss", "-", "--csv", "--stdout"},
        std::vector<std::string>{"kiss", "-", "--csv", "-o", "-"},
        std::vector<std::string>{"kiss", "-", "--csv", "-o=-"}}) {
    const settings::CommandLine line = settings::ParseCommandLine(args, settings::FrontEnd::kBatch);
    ASSERT_EQ(line.error, "") << args.back();
    EXPECT_TRUE(line.to_stdout) << args.back();
    EXPECT_FALSE(line.output_dir) << args.back();
    EXPECT_TRUE(line.csv && !line.jsonl && !line.tlm);
  }
}

}  // namespace
