// The recorder's SatNOGS DB sync: its plan from conf.ini and the environment, its lines, and the
// sync thread itself against the SatNOGS DB stand-in of tools/ on 127.0.0.1.
#include "headless/satnogs_sync.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>

#include "tests/support/satnogs_standin.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::kStandinOrvanix;
using test_support::kStandinPeliko;

constexpr char kToken[] = "0123456789abcdef0123456789abcdef01234567";

struct SetupCase {
  const char* name;
  friend void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }
  std::string conf;
  const char* environment_token;
  std::string token_file;  // written as "token" beside conf.ini when not empty
  std::vector<std::uint32_t> norads;
  std::string token;
  std::string api;
  std::string problem;  // "" when the sync runs
};

class SatnogsSyncSetupTest : public testing::TestWithParam<SetupCase> {};

TEST_P(SatnogsSyncSetupTest, PlanComesFromConfIniAndTheEnvironment) {
  const SetupCase& c = GetParam();
  test_support::TempFolder folder;
  if (!c.token_file.empty()) folder.Write("token", c.token_file);
  const settings::Configuration config =
      settings::ReadConfigurationPath(folder.Write("conf.ini", c.conf));
  const headless::SatnogsSyncSetup setup =
      headless::SetUpSatnogsSync(config, "/srv/captures/", c.environment_token);
  std::string problem = c.problem;
  if (const std::size_t at = problem.find("<folder>"); at != std::string::npos) {
    problem.replace(at, 8, folder.Folder());
  }
  EXPECT_EQ(setup.problem, problem);
  ASSERT_EQ(setup.plan.has_value(), c.problem.empty() && !c.norads.empty());
  if (!setup.plan) return;
  EXPECT_EQ(setup.plan->norads, c.norads);
  EXPECT_EQ(setup.plan->token, c.token);
  EXPECT_EQ(setup.plan->api, c.api);
  EXPECT_EQ(setup.plan->folder, "/srv/captures/satnogs");
  EXPECT_EQ(setup.plan->interval, 60min);
}

constexpr char kBoth[] = "SATNOGS_SYNC_MIN=60\nNORAD_PELIKO5=99001\nNORAD_ORVANIX=99002\n";
constexpr char kDefaultApi[] = "https://db.satnogs.org/api";

INSTANTIATE_TEST_SUITE_P(
    Cases, SatnogsSyncSetupTest,
    testing::Values(
        SetupCase{"OffWithoutTheKey", "NORAD_PELIKO5=99001\n", kToken, "", {}, "", "", ""},
        SetupCase{"EnvironmentTokenComesFirst",
                  std::string(kBoth) + "SATNOGS_DB_TOKEN_FILE=token\n",
                  "from-env",
                  "from-file\n",
                  {99001, 99002},
                  "from-env",
                  kDefaultApi,
                  ""},
        SetupCase{"TokenFileTrimmedAndApiAsWritten",
                  std::string(kBoth) +
                      "SATNOGS_DB_TOKEN_FILE=token\nSATNOGS_DB_API=http://127.0.0.1:9/api\n",
                  nullptr,
                  "  abc123\r\n",
                  {99001, 99002},
                  "abc123",
                  "http://127.0.0.1:9/api",
                  ""},
        SetupCase{"OneSatelliteNamed",
                  "SATNOGS_SYNC_MIN=60\nNORAD_ORVANIX=99002\n",
                  "k",
                  "",
                  {99002},
                  "k",
                  kDefaultApi,
                  ""},
        SetupCase{"NoNoradId",
                  "SATNOGS_SYNC_MIN=60\nNORAD_PELIKO5=TBD\n",
                  "k",
                  "",
                  {},
                  "",
                  "",
                  "SatNOGS DB sync off: neither NORAD_PELIKO5 nor NORAD_ORVANIX names a NORAD ID "
                  "to fetch"},
        SetupCase{"NoToken",
                  kBoth,
                  "",
                  "",
                  {},
                  "",
                  "",
                  "SatNOGS DB sync off: no token (SATNOGS_DB_TOKEN in the environment, or "
                  "SATNOGS_DB_TOKEN_FILE in conf.ini)"},
        SetupCase{"TokenOfTwoLines",
                  std::string(kBoth) + "SATNOGS_DB_TOKEN_FILE=token\n",
                  nullptr,
                  "abc\ndef\n",
                  {},
                  "",
                  "",
                  "SatNOGS DB sync off: cannot read SATNOGS_DB_TOKEN_FILE <folder>/token: the "
                  "token holds a blank or a control character"},
        SetupCase{"EnvironmentTokenWithABlank",
                  kBoth,
                  "abc def",
                  "",
                  {},
                  "",
                  "",
                  "SatNOGS DB sync off: the token holds a blank or a control character"}),
    [](const auto& info) { return std::string(info.param.name); });

// A token file that is not there names the file (never a token).
TEST(SatnogsSyncSetup, MissingTokenFileIsNamed) {
  test_support::TempFolder folder;
  const settings::Configuration config = settings::ReadConfigurationPath(
      folder.Write("conf.ini", std::string(kBoth) + "SATNOGS_DB_TOKEN_FILE=gone\n"));
  EXPECT_EQ(headless::SetUpSatnogsSync(config, "/c", nullptr).problem,
            "SatNOGS DB sync off: cannot read SATNOGS_DB_TOKEN_FILE " + folder.File("gone") +
                ": No such file or directory");
}

// What the sync thread says, gathered for the test's thread.
class Lines {
 public:
  void Add(const std::string& line) {
    {
      const std::lock_guard lock(mutex_);
      lines_.push_back(line);
    }
    changed_.notify_all();
  }
  // The lines once there are `count`, or what there is after a generous limit.
  std::vector<std::string> Wait(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, 300s, [&] { return lines_.size() >= count; });
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

// The uploads of `norad` in the stand-in's data file: how many frames, on how many UTC days.
std::pair<std::size_t, std::size_t> Uploads(const std::string& data, std::uint32_t norad) {
  std::size_t frames = 0;
  std::set<std::string> days;
  std::ifstream in(data);
  std::string text;
  while (std::getline(in, text)) {
    const nlohmann::json upload = nlohmann::json::parse(text);
    if (upload["norad"] != norad || !upload.contains("frame")) continue;
    ++frames;
    days.insert(upload["timestamp"].get<std::string>().substr(0, 10));
  }
  return {frames, days.size()};
}

class SatnogsSyncRunTest : public testing::Test {
 protected:
  headless::SatnogsSyncPlan Plan(const test_support::SatnogsStandin& standin,
                                 std::string token = kToken) {
    headless::SatnogsSyncPlan plan;
    plan.interval = 10min;
    plan.norads = {kStandinPeliko, kStandinOrvanix};
    plan.folder = mirror_;
    plan.api = standin.Api();
    plan.token = std::move(token);
    return plan;
  }

  test_support::TempFolder temp_;
  std::string data_ = temp_.File("uploads.jsonl");
  std::string mirror_ = temp_.File("captures/satnogs");
  Lines lines_;
};

// The first sync runs at once; dropping the sync while it waits for the next one ends it.
TEST_F(SatnogsSyncRunTest, EachSatellitesMirrorIsFetchedWithALineEach) {
  // Two days back from now, so that every upload lies in the span the sync asks for.
  const long long start = static_cast<long long>(std::time(nullptr)) - 2 * 86400;
  ASSERT_TRUE(test_support::GenerateUploads(data_, 120, start, 7, {"--interval", "1200"}));
  const test_support::SatnogsStandin standin(data_, kToken, {"--page-size", "25"});
  ASSERT_GT(standin.Port(), 0);
  std::vector<std::string> said;
  {
    headless::SatnogsSync sync(Plan(standin), forwarding::FetchSatnogs,
                               [this](const std::string& line) { lines_.Add(line); });
    sync.Start();
    said = lines_.Wait(2);
  }
  std::vector<std::string> expected;
  for (const std::uint32_t norad : {kStandinPeliko, kStandinOrvanix}) {
    const auto [frames, days] = Uploads(data_, norad);
    ASSERT_GT(frames, 0u);
    expected.push_back("SatNOGS DB: " + std::to_string(norad) + " " + std::to_string(frames) +
                       " frames added, " + std::to_string(days) + (days == 1 ? " file" : " files"));
  }
  EXPECT_EQ(said, expected);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(mirror_)) {
    files += entry.path().extension() == ".csv";
  }
  EXPECT_EQ(files, Uploads(data_, kStandinPeliko).second + Uploads(data_, kStandinOrvanix).second);
}

TEST_F(SatnogsSyncRunTest, RefusedTokenIsSaidNamingTheKeyNeverTheToken) {
  const long long start = static_cast<long long>(std::time(nullptr)) - 86400;
  ASSERT_TRUE(test_support::GenerateUploads(data_, 10, start, 8));
  const test_support::SatnogsStandin standin(data_, kToken);
  ASSERT_GT(standin.Port(), 0);
  const std::string wrong = "wrong0123456789";
  std::vector<std::string> said;
  {
    headless::SatnogsSync sync(Plan(standin, wrong), forwarding::FetchSatnogs,
                               [this](const std::string& line) { lines_.Add(line); });
    sync.Start();
    said = lines_.Wait(2);
  }
  ASSERT_EQ(said.size(), 2u);
  for (const std::string& line : said) {
    EXPECT_TRUE(line.find(" stopped after 0 frames added, 0 files: ") != std::string::npos) << line;
    EXPECT_NE(line.find("SATNOGS_DB_TOKEN"), std::string::npos) << line;
    EXPECT_EQ(line.find(wrong), std::string::npos) << line;
    EXPECT_EQ(line.find(kToken), std::string::npos) << line;
  }
}

}  // namespace
