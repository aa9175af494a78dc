// FetchSatnogs against the SatNOGS DB stand-in (tools/satnogs_db_standin.py) on 127.0.0.1: the
// mirror it leaves is compared line for line with the stand-in's uploads of the satellite, read
// from the stand-in's own data file with a JSON parser. Waits are recorded, never slept.

#include "forwarding/satnogs_db_fetch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/support/satnogs_standin.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::kStandinOrvanix;
using test_support::kStandinPeliko;
using test_support::Mirror;
using test_support::ReadMirror;
using test_support::UploadedLines;

constexpr char kToken[] = "0123456789abcdef0123456789abcdef01234567";
constexpr long long kFirstBeacon = 1797206400;  // 2026-12-14 00:00:00 UTC

class FetchTest : public ::testing::Test {
 protected:
  forwarding::SatnogsFetchOptions Options(const test_support::SatnogsStandin& standin,
                                          std::uint32_t norad = kStandinPeliko) {
    forwarding::SatnogsFetchOptions options;
    options.api = standin.Api();
    options.token = kToken;
    options.norad = norad;
    options.folder = mirror_;
    options.until_ms = 1797984000000;  // 2026-12-23: the span ends before the test's now
    options.request_timeout = 10s;
    options.wait = [this](std::chrono::milliseconds span) {
      waits_.push_back(span);
      return false;
    };
    options.progress = [this](const forwarding::SatnogsFetchProgress& progress) {
      if (!progress.waiting.empty()) said_.push_back(progress.waiting);
      return false;
    };
    return options;
  }

  test_support::TempFolder temp_;
  std::string data_ = temp_.File("uploads.jsonl");
  std::string mirror_ = temp_.File("mirror");
  std::vector<std::chrono::milliseconds> waits_;
  std::vector<std::string> said_;
};

TEST_F(FetchTest, ArchiveOverManyPagesEqualsTheStandinsUploadsOfTheSatellite) {
  // About 25,000 beacons of each satellite over six days, frames of other satellites and
  // malformed entries between them.
  ASSERT_TRUE(test_support::GenerateUploads(data_, 50000, kFirstBeacon, 1,
                                            {"--others", "300", "--malformed", "8"}));
  const test_support::SatnogsStandin standin(data_, kToken, {"--page-size", "100"});
  ASSERT_GT(standin.Port(), 0);

  const forwarding::SatnogsFetchResult result = forwarding::FetchSatnogs(Options(standin));

  const std::multiset<std::string> uploaded = UploadedLines(data_, kStandinPeliko);
  ASSERT_GT(uploaded.size(), 24000u);
  EXPECT_TRUE(result.complete) << result.failure;
  EXPECT_EQ(result.counts.skipped, 8u);
  EXPECT_EQ(result.counts.frames, uploaded.size());
  EXPECT_EQ(result.counts.added, uploaded.size());
  EXPECT_GE(result.counts.pages, uploaded.size() / 100);
  const Mirror mirror = ReadMirror(mirror_, kStandinPeliko);
  EXPECT_EQ(mirror.lines, uploaded);
  EXPECT_TRUE(mirror.in_order);
  // Only the satellite's day files, and no resume mark after a complete run.
  for (const std::string& name : mirror.names) {
    EXPECT_TRUE(name.starts_with("satnogs-99001-")) << name;
  }
  EXPECT_EQ(result.files.size(), mirror.names.size());
  EXPECT_TRUE(std::is_sorted(result.files.begin(), result.files.end()));
}

// A request that fails in a given way on given requests, and what the run makes of it.
struct FaultCase {
  const char* name;
  std::vector<std::string> faults;
  bool complete;
  std::vector<std::chrono::milliseconds> waits;
  const char* said;  // in the progress's waiting text, or in the failure
  // A request's time: generous, but for the case whose answer comes only after 300 s.
  std::chrono::milliseconds timeout = 60s;
};

class FetchFaultTest : public FetchTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FetchFaultTest, FailedRequestsAreWaitedOutOrStopTheRunKeepingWhatArrived) {
  const FaultCase& fault = GetParam();
  ASSERT_TRUE(test_support::GenerateUploads(data_, 1200, kFirstBeacon, 3));
  std::vector<std::string> options{"--page-size", "50", "--slow-seconds", "300"};
  for (const std::string& spec : fault.faults) {
    options.push_back("--fault");
    options.push_back(spec);
  }
  std::optional<test_support::SatnogsStandin> standin;
  standin.emplace(data_, kToken, options);
  forwarding::SatnogsFetchOptions fetch = Options(*standin);
  fetch.retries = 3;
  fetch.request_timeout = fault.timeout;

  const forwarding::SatnogsFetchResult result = forwarding::FetchSatnogs(fetch);

  EXPECT_EQ(result.complete, fault.complete) << result.failure;
  EXPECT_EQ(waits_, fault.waits);
  const std::string told = result.failure + (said_.empty() ? "" : said_.front());
  EXPECT_NE(told.find(fault.said), std::string::npos) << told;
  const std::multiset<std::string> uploaded = UploadedLines(data_, kStandinPeliko);
  const Mirror mirror = ReadMirror(mirror_, kStandinPeliko);
  if (fault.complete) {
    EXPECT_EQ(mirror.lines, uploaded);
    EXPECT_FALSE(std::filesystem::exists(mirror_ + "/satnogs-99001.resume"));
  } else {
    // The pages that came are kept; the next run goes on from the span's start again.
    EXPECT_GT(mirror.lines.size(), 0u);
    EXPECT_LT(mirror.lines.size(), uploaded.size());
    EXPECT_FALSE(result.resume_text.empty());
    EXPECT_TRUE(std::filesystem::exists(mirror_ + "/satnogs-99001.resume"));
    standin.reset();
    standin.emplace(data_, kToken, std::vector<std::string>{"--page-size", "50"});
    const forwarding::SatnogsFetchResult again = forwarding::FetchSatnogs(Options(*standin));
    EXPECT_TRUE(again.complete) << again.failure;
    EXPECT_EQ(ReadMirror(mirror_, kStandinPeliko).lines, uploaded);
    EXPECT_FALSE(std::filesystem::exists(mirror_ + "/satnogs-99001.resume"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FetchFaultTest,
    ::testing::Values(
        FaultCase{"TooManyRequests", {"3:429"}, true, {1s}, "429: waiting 1 s as asked"},
        FaultCase{"ServerErrorsThenSuccess", {"2-3:500"}, true, {1s, 2s}, "500"},
        FaultCase{"ConnectionReset", {"4:reset"}, true, {1s}, "trying again in 1 s"},
        FaultCase{"PageCutShort", {"2:cut"}, true, {1s}, "page cut short"},
        FaultCase{"SlowAnswer", {"2:slow"}, true, {1s}, "no answer in time", 5s},
        FaultCase{"RetriesExhausted", {"4-99:503"}, false, {1s, 2s, 4s}, "tried 4 times"},
        FaultCase{"ThrottledWithoutEnd", {"3-99:429"}, false, {1s, 1s, 1s}, "429"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FetchTest, SecondRunAddsExactlyTheNewUploadsLateOnesIncluded) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 3000, kFirstBeacon, 5));
  const test_support::SatnogsStandin standin(data_, kToken, {"--page-size", "100"});
  ASSERT_TRUE(forwarding::FetchSatnogs(Options(standin)).complete);
  const std::multiset<std::string> before = UploadedLines(data_, kStandinPeliko);
  // 1,000 uploads, the first of them half an hour older than the newest frame held (a station
  // that uploaded late), the rest newer.
  const long long newest = kFirstBeacon + 3000 * 10;
  ASSERT_TRUE(test_support::GenerateUploads(data_, 1000, newest - 1800, 6));

  const forwarding::SatnogsFetchResult result = forwarding::FetchSatnogs(Options(standin));

  const std::multiset<std::string> after = UploadedLines(data_, kStandinPeliko);
  ASSERT_GT(after.size(), before.size());
  EXPECT_TRUE(result.complete) << result.failure;
  EXPECT_EQ(result.counts.added, after.size() - before.size());
  EXPECT_LT(result.counts.frames, after.size());  // asked from the overlap, not from the start
  EXPECT_EQ(ReadMirror(mirror_, kStandinPeliko).lines, after);
}

TEST_F(FetchTest, StoppedRunsSpanIsKeptUntilARunCoversIt) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 2000, kFirstBeacon, 9));
  const std::string mark = mirror_ + "/satnogs-99001.resume";
  {
    // The whole history asked for, stopped after two pages.
    const test_support::SatnogsStandin failing(data_, kToken,
                                               {"--page-size", "50", "--fault", "3-99:500"});
    forwarding::SatnogsFetchOptions options = Options(failing);
    options.retries = 0;
    const forwarding::SatnogsFetchResult stopped = forwarding::FetchSatnogs(options);
    ASSERT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.resume_text, "the beginning");
  }
  const test_support::SatnogsStandin standin(data_, kToken, {"--page-size", "50"});
  // A later start does not cover the stopped span: the mark stays, and says where to go on.
  forwarding::SatnogsFetchOptions later = Options(standin);
  later.since_ms = (kFirstBeacon + 3 * 3600) * 1000LL;
  ASSERT_TRUE(forwarding::FetchSatnogs(later).complete);
  EXPECT_TRUE(std::filesystem::exists(mark));
  EXPECT_NE(ReadMirror(mirror_, kStandinPeliko).lines, UploadedLines(data_, kStandinPeliko));

  const forwarding::SatnogsFetchResult resumed = forwarding::FetchSatnogs(Options(standin));

  EXPECT_TRUE(resumed.complete) << resumed.failure;
  EXPECT_FALSE(std::filesystem::exists(mark));
  EXPECT_EQ(ReadMirror(mirror_, kStandinPeliko).lines, UploadedLines(data_, kStandinPeliko));
}

TEST_F(FetchTest, NextPageOnAnotherServerIsNotFollowed) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 600, kFirstBeacon, 10));
  // The other server is a second stand-in that takes any key: it must never be asked.
  const test_support::SatnogsStandin elsewhere(data_, "other-key");
  const test_support::SatnogsStandin standin(
      data_, kToken,
      {"--page-size", "50", "--link-host", "localhost:" + std::to_string(elsewhere.Port())});

  const forwarding::SatnogsFetchResult result = forwarding::FetchSatnogs(Options(standin));

  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.counts.pages, 1u);
  EXPECT_FALSE(result.token_refused);  // the other server, asked, would have refused the key
  EXPECT_NE(result.failure.find("another server"), std::string::npos) << result.failure;
}

TEST_F(FetchTest, RefusedTokenStopsAtOnceNamingItAndWritesNothing) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 300, kFirstBeacon, 7));
  for (const std::string token : {"", "wrong"}) {
    const test_support::SatnogsStandin standin(data_, kToken);
    forwarding::SatnogsFetchOptions options = Options(standin);
    options.token = token;

    const forwarding::SatnogsFetchResult result = forwarding::FetchSatnogs(options);

    EXPECT_FALSE(result.complete);
    EXPECT_TRUE(result.token_refused);
    EXPECT_NE(result.failure.find("SATNOGS_DB_TOKEN"), std::string::npos) << result.failure;
    EXPECT_TRUE(waits_.empty());
    EXPECT_FALSE(std::filesystem::exists(mirror_));
  }
}

TEST_F(FetchTest, OtherSatellitesFramesStayInTheirOwnFiles) {
  ASSERT_TRUE(test_support::GenerateUploads(data_, 800, kFirstBeacon, 8, {"--others", "90"}));
  const test_support::SatnogsStandin standin(data_, kToken, {"--page-size", "64"});

  ASSERT_TRUE(forwarding::FetchSatnogs(Options(standin, kStandinPeliko)).complete);
  ASSERT_TRUE(forwarding::FetchSatnogs(Options(standin, kStandinOrvanix)).complete);

  EXPECT_EQ(ReadMirror(mirror_, kStandinPeliko).lines, UploadedLines(data_, kStandinPeliko));
  EXPECT_EQ(ReadMirror(mirror_, kStandinOrvanix).lines, UploadedLines(data_, kStandinOrvanix));
  for (const std::string& name : ReadMirror(mirror_, kStandinPeliko).names) {
    EXPECT_TRUE(name.starts_with("satnogs-99001-") || name.starts_with("satnogs-99002-")) << name;
  }
}

}  // namespace
