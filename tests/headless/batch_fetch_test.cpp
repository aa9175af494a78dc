// tlm-batch fetch run as a user runs it, against the SatNOGS DB stand-in on 127.0.0.1: killed
// and run again, through failures, with a refused token, and watched for its token everywhere
// it could leak. Outputs go to files of the test; every wait is for a condition.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/satnogs_standin.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::kStandinOrvanix;
using test_support::kStandinPeliko;
using test_support::ReadBytes;

constexpr char kToken[] = "9f8e7d6c5b4a39281706f5e4d3c2b1a0deadbeef";
constexpr long long kFirstBeacon = 1797206400;  // 2026-12-14 00:00:00 UTC
constexpr char kUntil[] = "2026-12-31";

// A tlm-batch process of the test: its standard output and error go to files.
class BatchProcess final {
 public:
  BatchProcess(std::vector<std::string> args, const std::string& out, const std::string& err,
               const char* token_env) {
    args.insert(args.begin(), TLM_BATCH_PROGRAM);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out_fd, STDOUT_FILENO);
      ::dup2(err_fd, STDERR_FILENO);
      if (token_env != nullptr) {
        ::setenv("SATNOGS_DB_TOKEN", token_env, 1);
      } else {
        ::unsetenv("SATNOGS_DB_TOKEN");
      }
      ::alarm(300);  // a run that would hang ends as a failure of the test
      std::vector<char*> argv;
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~BatchProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  pid_t Pid() const { return pid_; }
  bool Running() {
    if (status_ == kRunning) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = Decode(status);
    }
    return status_ == kRunning;
  }
  int Wait() {
    int status = 0;
    if (status_ == kRunning && ::waitpid(pid_, &status, 0) == pid_) status_ = Decode(status);
    return status_;
  }

 private:
  static constexpr int kRunning = -100;
  static int Decode(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  pid_t pid_ = -1;
  int status_ = kRunning;
};

class BatchFetchTest : public ::testing::Test {
 protected:
  struct Run {
    int status;
    std::string out;
    std::string err;
  };

  std::vector<std::string> Args(const test_support::SatnogsStandin& standin,
                                const std::string& folder, std::vector<std::string> more = {}) {
    std::vector<std::string> args{
        "fetch",   "satnogs",     "--norad",      std::to_string(kStandinPeliko),
        "--api",   standin.Api(), "--output-dir", folder,
        "--until", kUntil};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }

  Run RunToEnd(const std::vector<std::string>& args, const char* token_env = kToken) {
    const std::string out = temp_.File("out.txt");
    const std::string err = temp_.File("err.txt");
    BatchProcess process(args, out, err, token_env);
    const int status = process.Wait();
    return {status, ReadBytes(out), ReadBytes(err)};
  }

  // The mirror's files by name (the hidden ones of a write in progress aside), with their bytes.
  static std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (!name.starts_with(".")) files[name] = ReadBytes(entry.path().string());
    }
    return files;
  }

  test_support::TempFolder temp_;
  std::string data_ = temp_.File("uploads.jsonl");
};

TEST_F(BatchFetchTest, RunKilledAtRandomMomentsThenRunAgainEndsWithTheSameFiles) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 20000, kFirstBeacon, 11, {"--malformed", "4"}));
  const std::string clean = temp_.File("clean");
  const std::string killed = temp_.File("killed");
  {
    const test_support::SatnogsStandin standin(data_, kToken, {"--page-size", "100"});
    const Run run = RunToEnd(Args(standin, clean));
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const test_support::SatnogsStandin standin(data_, kToken,
                                             {"--page-size", "100", "--page-delay", "0.02"});
  std::mt19937 random(std::random_device{}());
  for (int kill = 0; kill < 3; ++kill) {
    BatchProcess process(Args(standin, killed), temp_.File("o"), temp_.File("e"), kToken);
    // Once it began to write (its resume mark is there), at a random moment after.
    while (process.Running() &&
           !std::filesystem::exists(killed + "/satnogs-" + std::to_string(kStandinPeliko) +
                                    ".resume")) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 400));
    ::kill(process.Pid(), SIGKILL);
    process.Wait();
  }
  const Run last = RunToEnd(Args(standin, killed));

  EXPECT_EQ(last.status, 0) << last.err;
  const std::map<std::string, std::string> expected = Files(clean);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(Files(killed), expected);
  EXPECT_EQ(test_support::ReadMirror(killed, kStandinPeliko).lines,
            test_support::UploadedLines(data_, kStandinPeliko));
}

TEST_F(BatchFetchTest, WaitsAndFailuresAreWaitedOutAndTheSatelliteComesFromConfIni) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 1500, kFirstBeacon, 12));
  const std::string conf = temp_.Write("conf.ini", "NORAD_ORVANIX=99002\n");
  const std::string folder = temp_.File("mirror");
  const test_support::SatnogsStandin standin(
      data_, kToken,
      {"--page-size", "60", "--fault", "2:429", "--fault", "4-5:502", "--fault", "7:reset"});
  std::vector<std::string> args = Args(standin, folder, {"--config", conf, "--jsonl"});
  args[2] = "--satellite";
  args[3] = "orvanix";

  const Run run = RunToEnd(args);

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("429: waiting 1 s as asked"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("502 Bad Gateway: trying again in 2 s"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("SatNOGS DB: 99002 "), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("stopped"), std::string::npos) << run.out;
  EXPECT_EQ(test_support::ReadMirror(folder, kStandinOrvanix).lines,
            test_support::UploadedLines(data_, kStandinOrvanix));
  // The conversion ran over the day files that received frames.
  EXPECT_NE(run.out.find(".jsonl has been written"), std::string::npos) << run.out;
}

TEST_F(BatchFetchTest, RetriesExhaustedExitOneSayingWhereTheNextRunGoesOn) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 1500, kFirstBeacon, 13));
  const std::string folder = temp_.File("mirror");
  const test_support::SatnogsStandin standin(data_, kToken,
                                             {"--page-size", "60", "--fault", "3-99:503"});

  const Run run =
      RunToEnd(Args(standin, folder, {"--retries", "1", "--since", "2026-12-14T02:00:00Z"}));

  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.out.find("503 Service Unavailable (tried 2 times); the next fetch goes on from "
                         "2026-12-14T02:00:00Z"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(std::filesystem::exists(folder + "/satnogs-99001.resume"));
}

struct TokenRefusal {
  const char* name;
  const char* token_env;            // nullptr: none in the environment
  std::vector<std::string> extras;  // more arguments
  const char* said;
  const char* never_said;  // "" when none
};

class BatchFetchTokenTest : public BatchFetchTest,
                            public ::testing::WithParamInterface<TokenRefusal> {};

TEST_P(BatchFetchTokenTest, WrongOrMissingTokenExitsTwoAndWritesNothing) {
  const TokenRefusal& refusal = GetParam();
  ASSERT_TRUE(test_support::GenerateUploads(data_, 300, kFirstBeacon, 14));
  const std::string folder = temp_.File("mirror");
  const test_support::SatnogsStandin standin(data_, kToken);

  const Run run = RunToEnd(Args(standin, folder, refusal.extras), refusal.token_env);

  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(refusal.said), std::string::npos) << run.err;
  if (*refusal.never_said != '\0') {
    EXPECT_EQ((run.out + run.err).find(refusal.never_said), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

INSTANTIATE_TEST_SUITE_P(
    Tokens, BatchFetchTokenTest,
    ::testing::Values(
        TokenRefusal{"Wrong", "0000aaaa1111bbbb", {}, "SATNOGS_DB_TOKEN", "0000aaaa1111bbbb"},
        TokenRefusal{"Missing", nullptr, {}, "SATNOGS_DB_TOKEN", ""},
        TokenRefusal{
            "OnTheCommandLine", nullptr, {"--token=c0ffee77"}, "SATNOGS_DB_TOKEN", "c0ffee77"},
        TokenRefusal{"AsAStrayArgument", nullptr, {"c0ffee77"}, "unexpected argument", "c0ffee77"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchFetchTest, TokenAppearsInNoOutputNoFileAndNotInTheCommandLine) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 1200, kFirstBeacon, 15));
  const std::string token_file = temp_.Write("token", std::string(kToken) + "\n");
  ::chmod(token_file.c_str(), 0600);
  const test_support::SatnogsStandin standin(data_, kToken,
                                             {"--page-size", "50", "--page-delay", "0.1"});
  for (const bool from_file : {true, false}) {
    const std::string folder = temp_.File(from_file ? "by-file" : "by-env");
    std::vector<std::string> args = Args(standin, folder, {"--jsonl", "--csv"});
    if (from_file) args.insert(args.end(), {"--token-file", token_file});
    const std::string out = temp_.File("out.txt");
    const std::string err = temp_.File("err.txt");
    BatchProcess process(args, out, err, from_file ? nullptr : kToken);
    std::string command_line;
    // Its own command line once it runs (before, the forked test's is there).
    while (process.Running() && command_line.find("fetch") == std::string::npos) {
      command_line = ReadBytes("/proc/" + std::to_string(process.Pid()) + "/cmdline");
    }
    ASSERT_EQ(process.Wait(), 0) << ReadBytes(err);

    EXPECT_NE(command_line.find("fetch"), std::string::npos);
    EXPECT_EQ(command_line.find(kToken), std::string::npos);
    EXPECT_EQ(ReadBytes(out).find(kToken), std::string::npos);
    EXPECT_EQ(ReadBytes(err).find(kToken), std::string::npos);
    const std::map<std::string, std::string> files = Files(folder);
    EXPECT_GE(files.size(), 3u);  // day files, their JSON Lines and CSV table
    for (const auto& [name, bytes] : files) {
      EXPECT_EQ(bytes.find(kToken), std::string::npos) << name;
    }
  }
}

struct WrongLine {
  const char* name;
  std::vector<std::string> args;  // after "fetch"; --config names an empty conf.ini
  const char* said;
};

class BatchFetchLineTest : public BatchFetchTest,
                           public ::testing::WithParamInterface<WrongLine> {};

TEST_P(BatchFetchLineTest, CommandLineThatCannotRunExitsTwoSayingWhy) {
  const std::string conf = temp_.Write("conf.ini", "");
  std::vector<std::string> args{"fetch"};
  for (const std::string& arg : GetParam().args) args.push_back(arg == "CONF" ? conf : arg);

  const Run run = RunToEnd(args);

  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
  EXPECT_TRUE(run.out.empty()) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, BatchFetchLineTest,
    ::testing::Values(
        WrongLine{"NothingToFetch", {}, "satnogs or tle"},
        WrongLine{"NoSatellite", {"satnogs"}, "needs --norad N or --satellite"},
        WrongLine{"BothSatelliteAndNorad",
                  {"satnogs", "--norad", "1", "--satellite", "ORVANIX"},
                  "needs --norad N or --satellite"},
        WrongLine{"NotANoradId", {"tle", "--norad", "x1"}, "is not a NORAD ID"},
        WrongLine{"SatelliteOfAnotherMission", {"satnogs", "--satellite", "ISS"}, "none of ours"},
        WrongLine{"SatelliteWithoutItsNoradId",
                  {"satnogs", "--satellite", "PELIKO-5", "--config", "CONF"},
                  "sets no NORAD_PELIKO5"},
        WrongLine{"TimeThatDoesNotRead",
                  {"satnogs", "--norad", "99001", "--since", "yesterday", "--config", "CONF"},
                  "is not a UTC time"},
        WrongLine{"SpanGivenToTle",
                  {"tle", "--norad", "99001", "--until", "2026-12-14"},
                  "fetch tle takes"},
        WrongLine{"OptionWithoutValue", {"satnogs", "--norad"}, "--norad needs a value"}),
    [](const auto& info) { return std::string(info.param.name); });

// The element set's lines checked by the rule of the format: 69 characters, the checksum (the
// digits plus one per minus sign, modulo 10) in the last column.
bool ValidTleLine(const std::string& line, char number) {
  if (line.size() != 69 || line[0] != number) return false;
  int sum = 0;
  for (std::size_t i = 0; i < 68; ++i) {
    if (std::isdigit(static_cast<unsigned char>(line[i]))) sum += line[i] - '0';
    if (line[i] == '-') ++sum;
  }
  return line[68] - '0' == sum % 10;
}

TEST_F(BatchFetchTest, FetchTleWritesTheNewestElementSetAndKeepsAFileOfAnotherKind) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 10, kFirstBeacon, 16, {"--tle"}));
  const test_support::SatnogsStandin standin(data_, kToken);
  const std::string tle = temp_.File("peliko5.tle");
  const std::vector<std::string> args{"fetch", "tle",         "--norad",  "99001",
                                      "--api", standin.Api(), "--output", tle};

  const Run first = RunToEnd(args);
  const Run again = RunToEnd(args);  // its own file is replaced

  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(first.out.find("from Space-Track"), std::string::npos) << first.out;
  std::istringstream lines(ReadBytes(tle));
  std::string name, line1, line2, rest;
  std::getline(lines, name);
  std::getline(lines, line1);
  std::getline(lines, line2);
  EXPECT_FALSE(std::getline(lines, rest));
  EXPECT_EQ(name, "0 PELIKO-5");
  EXPECT_TRUE(ValidTleLine(line1, '1')) << line1;
  EXPECT_TRUE(ValidTleLine(line2, '2')) << line2;
  EXPECT_EQ(line1.substr(2, 5), "99001");
  EXPECT_EQ(line1.substr(18, 14), "26348.25000000");  // the newest of the two sets held

  const std::string notes = temp_.Write("notes.txt", "my notes\n");
  const Run kept =
      RunToEnd({"fetch", "tle", "--norad", "99001", "--api", standin.Api(), "--output", notes});
  EXPECT_EQ(kept.status, 1);
  EXPECT_EQ(ReadBytes(notes), "my notes\n");
}

}  // namespace
