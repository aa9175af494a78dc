#include "exports/export_path.hpp"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* name;
  const char* current_path;
  const char* extension;
  int candidate;
  const char* expected;
};

class ExportPathRule : public testing::TestWithParam<PathCase> {};

TEST_P(ExportPathRule, NamesTheOutputBesideTheInput) {
  const PathCase& c = GetParam();
  EXPECT_EQ(exports::CandidateExportPath(c.current_path, c.extension, c.candidate), c.expected);
}

const PathCase kPathCases[] = {
    {"Capture", "/data/pass.kss", "csv", 0, "/data/pass.csv"},
    {"TwoPointsKeepTheFirstPart", "/data/pass.old.kss", "csv", 0, "/data/pass.old.csv"},
    {"PointInFolderStaysInFolder", "/data/v1.2/pass.kss", "csv", 0, "/data/v1.2/pass.csv"},
    {"PointInFolderNameWithoutPoint", "/data/v1.2/capture", "tlm", 0, "/data/v1.2/capture.tlm"},
    {"NoPointGetsExtensionAppended", "capture", "csv", 0, "capture.csv"},
    {"UpperCaseExtensionReplaced", "/data/PASS.KSS", "csv", 0, "/data/PASS.csv"},
    {"ReportDefaultFromEmptySatellite", ".tlm", "csv", 0, ".csv"},
    {"ScreenshotDefault", "PELIKO-5_screenshot.bmp", "csv", 0, "PELIKO-5_screenshot.csv"},
    {"HiddenFileNameIsAllExtension", "/data/.kss", "csv", 0, "/data/.csv"},
    {"TrailingPoint", "/data/pass.", "csv", 0, "/data/pass.csv"},
    {"SecondCandidateIsDecoded", "/data/obs.csv", "csv", 1, "/data/obs_decoded.csv"},
    {"ThirdCandidateIsNumbered", "/data/obs.csv", "csv", 2, "/data/obs_decoded-2.csv"},
    {"NumberedWithoutExtension", "/data/capture", "csv", 3, "/data/capture_decoded-3.csv"},
    // Inputs differing only in their extension never share a name after the plain one.
    {"SecondCandidateKeepsInputExtension", "/data/obs.kss", "csv", 1, "/data/obs_kss.csv"},
    {"ThirdCandidateKeepsInputExtension", "/data/obs.csv", "tlm", 2, "/data/obs_csv-2.tlm"},
    {"ExportsOwnExtensionInAnyCase", "/data/obs.CSV", "csv", 1, "/data/obs_decoded.csv"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportPathRule, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Outputs sent to a folder of their own: named after the input's file name there, and the
// export's own rule applied to that name.
struct FolderCase {
  const char* name;
  const char* input;
  const char* folder;
  const char* extension;
  const char* expected;
};

class OutputFolderRule : public testing::TestWithParam<FolderCase> {};

TEST_P(OutputFolderRule, NamesTheOutputAsIfTheInputLayThere) {
  const FolderCase& c = GetParam();
  EXPECT_EQ(exports::CandidateExportPath(exports::PathInFolder(c.input, c.folder), c.extension, 0),
            c.expected);
}

const FolderCase kFolderCases[] = {
    {"Capture", "/data/pass.kss", "/out", "csv", "/out/pass.csv"},
    {"FolderWithSlash", "/data/pass.kss", "/out/", "jsonl", "/out/pass.jsonl"},
    {"RelativeInputAndFolder", "pass.kss", "out", "tlm", "out/pass.tlm"},
    {"StandardInputIsStdin", "-", "/out", "csv", "/out/stdin.csv"},
    {"DevStdinIsStdinToo", "/dev/stdin", "/out", "jsonl", "/out/stdin.jsonl"},
    {"PointInInputFolderIgnored", "/v1.2/capture", "/out", "csv", "/out/capture.csv"},
};

INSTANTIATE_TEST_SUITE_P(Cases, OutputFolderRule, testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SystemFolderCase {
  const char* folder;
  bool system;
};

class SystemFolderRule : public testing::TestWithParam<SystemFolderCase> {};

TEST_P(SystemFolderRule, TellsTheFoldersOfDevicesAndProcesses) {
  EXPECT_EQ(exports::IsSystemFolder(GetParam().folder), GetParam().system) << GetParam().folder;
}

const SystemFolderCase kSystemFolderCases[] = {
    {"/dev", true},
    {"/dev/fd", true},
    {"/proc/self/fd", true},
    {"/sys/class", true},
    {"/dev/../dev", true},
    {"/", false},
    {"/tmp", false},
    {"/devices", false},
    {"/proc/self/cwd", false},  // a link to the working folder, which is a folder of files
};

INSTANTIATE_TEST_SUITE_P(Cases, SystemFolderRule, testing::ValuesIn(kSystemFolderCases));

}  // namespace
