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
    {"ThirdCandidateIsNumbered", "/data/obs.csv", "tlm", 2, "/data/obs_decoded-2.tlm"},
    {"NumberedWithoutExtension", "/data/capture", "csv", 3, "/data/capture_decoded-3.csv"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportPathRule, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
