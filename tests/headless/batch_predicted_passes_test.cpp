// tlm-batch passes: the predicted pass table, against skyfield's pass events, and how the
// command treats its inputs and outputs.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "headless/batch_conversion.hpp"
#include "headless/batch_passes.hpp"
#include "orbit/iso_time.hpp"
#include "tests/orbit/oracle_run.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

const std::string kFixture = std::string(TLM_TEST_DATA) + "/orbit/two_satellites.tle";
// 2026-12-05T12:00:00Z, a day before the first set's epoch.
const std::string kFrom = "2026-12-05T12:00:00Z";

struct PassesRun {
  int status = -1;
  std::string out, err;
  std::vector<std::vector<std::string>> rows;  // the table without its header
};

PassesRun Passes(std::vector<std::string> args) {
  std::ostringstream out, err;
  PassesRun run;
  run.status = headless::RunPassesCommand(args, 1.9e9, out, err);
  run.out = out.str();
  run.err = err.str();
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    run.rows.push_back(fields);
  }
  return run;
}

class PredictedPasses : public ::testing::Test {
 protected:
  test_support::TempFolder folder_;
  std::string config_ =
      folder_.Write("conf.ini", "LATITUDE=48.148\nLONGITUDE=11.567\nALTITUDE=520\n");
};

TEST_F(PredictedPasses, TableAgreesWithSkyfieldWithinASecondAndFiveHundredthsOfADegree) {
  const PassesRun run =
      Passes({"--tle", kFixture, "--from", kFrom, "--days", "3", "--config", config_});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_TRUE(run.out.starts_with(std::string(headless::kPredictedPassHeader) + "\n"));
  const double from = *orbit::ReadIsoUtc(kFrom);
  const orbit_test::OracleOutput oracle = orbit_test::RunOracle(
      "skyfield_oracle.py", {"events", kFixture, "48.148", "11.567", "520", "0",
                             std::to_string(from), std::to_string(from + 3 * 86400)});
  ASSERT_EQ(oracle.status, 0) << oracle.err;

  const std::regex time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
  double previous_aos = 0;
  for (const auto& row : run.rows) {
    ASSERT_EQ(row.size(), 7u);
    for (int i : {1, 2, 3}) EXPECT_TRUE(std::regex_match(row[i], time)) << row[i];
    const double aos = *orbit::ReadIsoUtc(row[1]);
    EXPECT_GE(aos, previous_aos);  // oldest first, both satellites together
    previous_aos = aos;
  }
  std::size_t compared = 0;
  double worst_s = 0, worst_deg = 0;
  for (std::size_t i = 0; i + 2 < oracle.rows.size(); ++i) {
    const auto& rise = oracle.rows[i];
    const auto& top = oracle.rows[i + 1];
    const auto& set = oracle.rows[i + 2];
    if (rise[1] != "0" || top[1] != "1" || set[1] != "2") continue;
    const double aos = std::stod(rise[2]);
    const auto row = std::find_if(run.rows.begin(), run.rows.end(), [&](const auto& r) {
      return r[0] == rise[0] && std::fabs(*orbit::ReadIsoUtc(r[1]) - aos) < 1;
    });
    ASSERT_NE(row, run.rows.end()) << rise[0] << " rising at " << orbit::IsoUtcText(aos);
    const auto& r = *row;
    for (const auto& [ours, theirs] : {std::pair{r[1], rise[2]}, {r[2], set[2]}, {r[3], top[2]}}) {
      const double seconds = std::fabs(*orbit::ReadIsoUtc(ours) - std::stod(theirs));
      EXPECT_LT(seconds, 1.0);
      worst_s = std::max(worst_s, seconds);
    }
    for (const auto& [ours, theirs] : {std::pair{r[4], top[3]}, {r[5], rise[4]}, {r[6], set[4]}}) {
      const double degrees = std::fabs(std::stod(ours) - std::stod(theirs));
      EXPECT_LT(degrees, 0.05);
      worst_deg = std::max(worst_deg, degrees);
    }
    ++compared;
    i += 2;
  }
  EXPECT_GE(compared, 20u);
  EXPECT_LE(run.rows.size(), compared + 4);  // at most the passes cut by the span's ends
  std::cout << "worst difference: " << worst_s << " s, " << worst_deg << " deg\n";
}

TEST_F(PredictedPasses, SetsAreNamedByTheStationsNoradNumbersBeforeTheirNameLines) {
  // No name lines; NORAD_ORVANIX names the second set, the first keeps its catalogue number.
  std::ifstream in(kFixture);
  std::string text, line;
  while (std::getline(in, line)) {
    if (line.starts_with("1 ") || line.starts_with("2 ")) text += line + "\n";
  }
  const std::string tle = folder_.Write("bare.tle", text);
  const std::string config =
      folder_.Write("n.ini", "LATITUDE=48.1\nLONGITUDE=11.6\nNORAD_ORVANIX=99902\n");
  const PassesRun run = Passes({"--tle", tle, "--from", kFrom, "--config", config});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  std::set<std::string> names;
  for (const auto& row : run.rows) names.insert(row[0]);
  EXPECT_EQ(names, (std::set<std::string>{"NORAD 99901", "ORVANIX"}));
}

TEST_F(PredictedPasses, TleFileOfConfIniGivesTheElementsWithoutTle) {
  const std::string config =
      folder_.Write("t.ini", "LATITUDE=48.1\nLONGITUDE=11.6\nTLE_FILE=" + kFixture + "\n");
  const PassesRun run = Passes({"--from", kFrom, "--config", config});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_FALSE(run.rows.empty());
}

TEST_F(PredictedPasses, BadLineIsNamedAndTheOtherSetStillPredicted) {
  std::ifstream in(kFixture);
  std::stringstream whole;
  whole << in.rdbuf();
  std::string text = whole.str();
  text[text.find("97.5000")] = '8';  // line 3, the first set's line 2: its sum no longer holds
  const std::string tle = folder_.Write("bad.tle", text);
  const PassesRun run = Passes({"--tle", tle, "--from", kFrom, "--config", config_});
  ASSERT_EQ(run.status, headless::kBatchSucceeded) << run.err;
  EXPECT_NE(run.err.find(tle + " line 3: checksum is"), std::string::npos) << run.err;
  ASSERT_FALSE(run.rows.empty());
  for (const auto& row : run.rows) EXPECT_EQ(row[0], "ORVANIX");
}

TEST_F(PredictedPasses, ElementsFarFromTheSpanAreNamedInAWarning) {
  const PassesRun fresh = Passes({"--tle", kFixture, "--from", kFrom, "--config", config_});
  EXPECT_EQ(fresh.err.find("warning"), std::string::npos) << fresh.err;
  const PassesRun old =
      Passes({"--tle", kFixture, "--from", "2026-12-20", "--days", "2", "--config", config_});
  EXPECT_EQ(old.status, headless::kBatchSucceeded);
  EXPECT_NE(old.err.find("warning: elements of PELIKO-5 (NORAD 99901) are 15.5 days old at "
                         "2026-12-22T00:00:00.000Z"),
            std::string::npos)
      << old.err;
  // ORVANIX's epoch is 13.75 days before the span's end.
  EXPECT_EQ(old.err.find("elements of ORVANIX"), std::string::npos) << old.err;
}

struct FailureCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* message;
};

class PassesFailure : public PredictedPasses, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PassesFailure, EndsWithItsReasonAndWritesNoTable) {
  std::vector<std::string> args = GetParam().args;
  for (std::string& arg : args) {
    if (arg == "CONFIG") arg = config_;
    if (arg == "EMPTY_CONFIG") arg = folder_.Write("empty.ini", "");
    if (arg == "NOTHING") arg = folder_.Write("nothing.tle", "just a name\n");
  }
  const PassesRun run = Passes(args);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    PredictedPasses, PassesFailure,
    ::testing::Values(FailureCase{"NoTleNorTleFile",
                                  {"--days", "2", "--config", "CONFIG"},
                                  headless::kBatchUsageError,
                                  "passes needs --tle FILE, or TLE_FILE in "},
                      FailureCase{"MissingTle",
                                  {"--tle", "/nonexistent/x.tle", "--config", "CONFIG"},
                                  headless::kBatchFileFailed,
                                  "cannot open /nonexistent/x.tle"},
                      FailureCase{"NoUsableSet",
                                  {"--tle", "NOTHING", "--config", "CONFIG"},
                                  headless::kBatchFileFailed,
                                  "holds no usable element set"},
                      FailureCase{"NoStation",
                                  {"--tle", kFixture, "--config", "EMPTY_CONFIG"},
                                  headless::kBatchUsageError,
                                  "no station: give --location"},
                      FailureCase{"BadTime",
                                  {"--tle", kFixture, "--from", "yesterday"},
                                  headless::kBatchUsageError,
                                  "--from needs a UTC time"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PredictedPasses, OutputDirGetsTheTableAndAForeignFileIsKept) {
  const std::string out_dir = folder_.Folder() + "/out";
  const std::vector<std::string> args{"--tle",        kFixture,     "--from",
                                      kFrom,          "--location", "48.148,11.567,520",
                                      "--output-dir", out_dir};
  const PassesRun first = Passes(args);
  ASSERT_EQ(first.status, headless::kBatchSucceeded) << first.err;
  const std::string path = out_dir + "/two_satellites_passes.csv";
  EXPECT_EQ(first.out, path + " has been written\n");
  std::ifstream written(path);
  std::string header;
  std::getline(written, header);
  EXPECT_EQ(header, headless::kPredictedPassHeader);

  // A second run replaces its own earlier table; a file of the operator's is never replaced.
  EXPECT_EQ(Passes(args).out, path + " has been written\n");
  std::ofstream(path) << "my notes\n";
  const PassesRun third = Passes(args);
  ASSERT_EQ(third.status, headless::kBatchSucceeded) << third.err;
  EXPECT_NE(third.out, path + " has been written\n");
  std::ifstream kept(path);
  std::getline(kept, header);
  EXPECT_EQ(header, "my notes");
}

}  // namespace
