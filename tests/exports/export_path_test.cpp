#include "exports/export_path.hpp"

#include <gtest/gtest.h>

namespace {

struct PathCase {
  const char* name;
  const char* current_path;
  const char* extension;
  bool was_read;
  const char* expected;
};

class ExportPathRule : public testing::TestWithParam<PathCase> {};

TEST_P(ExportPathRule, NamesTheOutputBesideTheInput) {
  const PathCase& c = GetParam();
  EXPECT_EQ(exports::ExportPath(c.current_path, c.extension, c.was_read), c.expected);
}

const PathCase kPathCases[] = {
    {"Capture", "/data/pass.kss", "csv", true, "/data/pass.csv"},
    {"TwoPointsKeepTheFirstPart", "/data/pass.old.kss", "csv", true, "/data/pass.old.csv"},
    {"PointInFolderStaysInFolder", "/data/v1.2/pass.kss", "csv", true, "/data/v1.2/pass.csv"},
    {"PointInFolderNameWithoutPoint", "/data/v1.2/capture", "tlm", true, "/data/v1.2/capture.tlm"},
    {"NoPointGetsExtensionAppended", "capture", "csv", true, "capture.csv"},
    {"UpperCaseExtensionReplaced", "/data/PASS.KSS", "csv", true, "/data/PASS.csv"},
    {"ReportDefaultFromEmptySatellite", ".tlm", "csv", false, ".csv"},
    {"ReportDefaultKeepsItsName", "ORVANIX.tlm", "tlm", false, "ORVANIX.tlm"},
    {"ScreenshotDefault", "PELIKO-5_screenshot.bmp", "csv", true, "PELIKO-5_screenshot.csv"},
    {"SatnogsExportIsNotOverwritten", "/data/obs.csv", "csv", true, "/data/obs_decoded.csv"},
    {"ReadReportFileIsNotOverwritten", "/data/old.tlm", "tlm", true, "/data/old_decoded.tlm"},
    {"UpperCaseCsvIsAnotherFile", "/data/OBS.CSV", "csv", true, "/data/OBS.csv"},
    {"HiddenFileNameIsAllExtension", "/data/.kss", "csv", true, "/data/.csv"},
    {"TrailingPoint", "/data/pass.", "csv", true, "/data/pass.csv"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ExportPathRule, testing::ValuesIn(kPathCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
