#include "forwarding/sids_forwarder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "forwarding/sids_form.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using forwarding::SidsAnswer;
using forwarding::SidsForwarder;
using test_support::TempFolder;

constexpr std::int64_t kReceived = 1797156672005;  // 2026-12-13 10:11:12.005 UTC

forwarding::SidsSetup StationSetup(std::vector<std::string> servers = {"https://a.example/t/"}) {
  settings::SidsKeys keys;
  keys.callsign = "DL1ABC";
  keys.latitude = "48.15";
  keys.longitude = "-11.58";
  keys.norad_peliko5 = "99001";
  keys.urls = std::move(servers);
  return forwarding::SetUpSids(keys);
}

sources::LiveFrameOutcome Beacon(std::string frame, std::string satellite = "PELIKO-5",
                                 std::int64_t received = kReceived) {
  sources::LiveFrameOutcome outcome;
  outcome.handled = true;
  outcome.decoded = true;
  outcome.frame = std::move(frame);
  outcome.satellite = std::move(satellite);
  outcome.reception_unix_ms = received;
  return outcome;
}

std::vector<std::string> Frames(const std::vector<SidsForwarder::Request>& requests) {
  std::vector<std::string> frames;
  for (const auto& request : requests)
    frames.push_back(forwarding::FormField(request.form, "frame"));
  return frames;
}

bool AnyNoticeHas(const std::vector<std::string>& notices, const std::string& text) {
  return std::any_of(notices.begin(), notices.end(),
                     [&](const std::string& n) { return n.find(text) != std::string::npos; });
}

class Forwarder : public testing::Test {
 protected:
  std::unique_ptr<SidsForwarder> Make(std::vector<std::string> servers = {"https://a.example/t/"},
                                      std::size_t limit = 100) {
    auto forwarder = std::make_unique<SidsForwarder>(
        StationSetup(std::move(servers)), folder.Folder(), "0.2", forwarding::RetryPolicy{}, limit);
    EXPECT_TRUE(forwarder->SetEnabled(true));
    return forwarder;
  }
  TempFolder folder;
};

TEST_F(Forwarder, OnlyBeaconsOfTheTwoSatellitesWithANumberAreSent) {
  auto forwarder = Make();
  sources::LiveFrameOutcome not_decoded = Beacon("\x01");
  not_decoded.decoded = false;
  forwarder->Offer(not_decoded);
  forwarder->Offer(Beacon("\x02", ""));         // another station's frame of beacon size
  forwarder->Offer(Beacon("\x03", "ORVANIX"));  // no NORAD_ORVANIX
  forwarder->Offer(Beacon("\x04", "ORVANIX"));
  forwarder->Offer(Beacon("\x05"));

  const auto requests = forwarder->DueRequests(0);
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_EQ(requests[0].url, "https://a.example/t/");
  EXPECT_EQ(requests[0].form,
            "noradID=99001&source=DL1ABC&timestamp=2026-12-13T10%3A11%3A12.005Z&frame=05"
            "&locator=longLat&longitude=11.58W&latitude=48.15N&version=0.2");
  const auto notices = forwarder->TakeNotices();
  EXPECT_EQ(std::count_if(notices.begin(), notices.end(),
                          [](const std::string& n) { return n.find("NORAD_ORVANIX") != n.npos; }),
            1);
  EXPECT_EQ(forwarder->Counts().waiting, 1U);
}

TEST_F(Forwarder, EachServerGetsEveryFrameAndWaitsOnlyForItself) {
  auto forwarder = Make({"https://a.example/", "http://b.example/"});
  forwarder->Offer(Beacon("\x01"));
  forwarder->Offer(Beacon("\x02"));
  auto first = forwarder->DueRequests(0);
  ASSERT_EQ(first.size(), 2U);
  EXPECT_EQ(Frames(first), (std::vector<std::string>{"01", "01"}));
  EXPECT_TRUE(forwarder->DueRequests(0).empty());  // one request in flight per server

  forwarder->Answered(first[0], {201, "Created"}, 0);
  forwarder->Answered(first[1], {503, "Service Unavailable"}, 0);
  const auto notices = forwarder->TakeNotices();
  EXPECT_TRUE(AnyNoticeHas(notices,
                           "SiDS b.example answered 503 Service Unavailable; 2 waiting, "
                           "next attempt in 5 s"));

  auto second = forwarder->DueRequests(0);
  ASSERT_EQ(second.size(), 1U);
  EXPECT_EQ(second[0].url, "https://a.example/");
  EXPECT_EQ(Frames(second), std::vector<std::string>{"02"});
  forwarder->Answered(second[0], {200, "OK"}, 10);
  EXPECT_EQ(forwarder->NextAttemptAt(), 5000);
  EXPECT_TRUE(forwarder->DueRequests(4999).empty());
  const auto retried = forwarder->DueRequests(5000);
  EXPECT_EQ(Frames(retried), std::vector<std::string>{"01"});
  EXPECT_EQ(retried[0].url, "http://b.example/");
  EXPECT_EQ(forwarder->Counts().sent, 2U);
  EXPECT_EQ(forwarder->Counts().waiting, 2U);
}

struct AnswerCase {
  int status;
  forwarding::AnswerKind kind;
};

class Answers : public testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, DecideTheFrameFate) {
  EXPECT_EQ(forwarding::ClassifyAnswer(GetParam().status), GetParam().kind) << GetParam().status;
}

using K = forwarding::AnswerKind;
INSTANTIATE_TEST_SUITE_P(Statuses, Answers,
                         testing::Values(AnswerCase{200, K::kDelivered},
                                         AnswerCase{201, K::kDelivered},
                                         AnswerCase{299, K::kDelivered}, AnswerCase{0, K::kRetry},
                                         AnswerCase{408, K::kRetry}, AnswerCase{429, K::kRetry},
                                         AnswerCase{500, K::kRetry}, AnswerCase{503, K::kRetry},
                                         AnswerCase{599, K::kRetry}, AnswerCase{400, K::kDrop},
                                         AnswerCase{401, K::kDrop}, AnswerCase{404, K::kDrop},
                                         AnswerCase{301, K::kDrop}, AnswerCase{600, K::kDrop}));

TEST(RetryDelay, GrowsFromTheFirstDelayAndStopsAtTheLongest) {
  const forwarding::RetryPolicy policy;  // the program's own
  std::vector<long> seconds;
  for (int failures = 1; failures <= 10; ++failures) {
    seconds.push_back(static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(RetryDelay(policy, failures)).count()));
  }
  EXPECT_EQ(seconds, (std::vector<long>{5, 10, 20, 40, 80, 160, 300, 300, 300, 300}));
  EXPECT_LE(policy.first_delay, std::chrono::seconds(10));
  EXPECT_EQ(RetryDelay(policy, 1000), std::chrono::minutes(5));
}

TEST_F(Forwarder, RefusedFrameIsDroppedWithOneLineAndTheNextGoesAtOnce) {
  auto forwarder = Make();
  forwarder->Offer(Beacon("\x01"));
  forwarder->Offer(Beacon("\x02", "PELIKO-5", kReceived + 1000));
  forwarder->TakeNotices();
  const auto first = forwarder->DueRequests(0);
  forwarder->Answered(first[0], {400, "Bad Request"}, 0);
  EXPECT_EQ(forwarder->TakeNotices(),
            std::vector<std::string>{"SiDS a.example answered 400 Bad Request: frame of "
                                     "2026-12-13T10:11:12.005Z dropped"});
  EXPECT_EQ(Frames(forwarder->DueRequests(0)), std::vector<std::string>{"02"});
  EXPECT_EQ(forwarder->Counts().failed, 1U);
  EXPECT_EQ(forwarder->Counts().waiting, 1U);
}

TEST_F(Forwarder, FramesLeftAtTheEndAreSentAfterTheNextStartOnce) {
  {
    auto forwarder = Make({"https://a.example/", "http://b.example/"});
    for (const char* frame : {"\x01", "\x02", "\x03"}) forwarder->Offer(Beacon(frame));
    for (const auto& request : forwarder->DueRequests(0)) {
      forwarder->Answered(request, {request.server == 0 ? 200 : 0, "Connection refused"}, 0);
    }
    // The program ends with a request to a.example on its way: it has no answer yet.
    EXPECT_EQ(forwarder->DueRequests(0).size(), 1U);
  }
  auto forwarder = Make({"https://a.example/", "http://b.example/"});
  EXPECT_EQ(forwarder->Counts().waiting, 5U);
  std::map<std::string, std::vector<std::string>> delivered;
  for (int round = 0; round < 10; ++round) {
    for (const auto& request : forwarder->DueRequests(0)) {
      delivered[request.url].push_back(forwarding::FormField(request.form, "frame"));
      forwarder->Answered(request, {200, "OK"}, 0);
    }
  }
  EXPECT_EQ(delivered["https://a.example/"], (std::vector<std::string>{"02", "03"}));
  EXPECT_EQ(delivered["http://b.example/"], (std::vector<std::string>{"01", "02", "03"}));
  EXPECT_EQ(forwarder->Counts().waiting, 0U);
}

TEST_F(Forwarder, FullSpoolDropsTheOldestWithAWarning) {
  auto forwarder = Make({"https://a.example/"}, 2);
  for (const char* frame : {"\x01", "\x02", "\x03"}) forwarder->Offer(Beacon(frame));
  EXPECT_TRUE(AnyNoticeHas(forwarder->TakeNotices(),
                           "SiDS a.example: spool full (2 frames): oldest frame, of "
                           "2026-12-13T10:11:12.005Z, dropped"));
  EXPECT_EQ(Frames(forwarder->DueRequests(0)), std::vector<std::string>{"02"});
  EXPECT_EQ(forwarder->Counts().failed, 1U);
}

TEST_F(Forwarder, OffTakesNothingAndSendsNothing) {
  auto forwarder = Make();
  forwarder->Offer(Beacon("\x01"));
  forwarder->SetEnabled(false);
  forwarder->Offer(Beacon("\x02"));
  EXPECT_TRUE(forwarder->DueRequests(0).empty());
  forwarder->SetEnabled(true);
  EXPECT_EQ(Frames(forwarder->DueRequests(0)), std::vector<std::string>{"01"});
}

TEST_F(Forwarder, IncompleteStationCannotBeTurnedOn) {
  settings::SidsKeys keys;
  keys.callsign = "DL1ABC";
  SidsForwarder forwarder(forwarding::SetUpSids(keys), folder.Folder(), "0.2");
  EXPECT_FALSE(forwarder.SetEnabled(true));
  EXPECT_EQ(forwarder.TakeNotices(),
            std::vector<std::string>{"SiDS forwarding off: conf.ini sets no LATITUDE"});
  // Nothing of it was written.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(Forwarder, SecondProgramOnTheSameFolderStaysOff) {
  auto first = Make();
  SidsForwarder second(StationSetup(), folder.Folder(), "0.2");
  EXPECT_FALSE(second.SetEnabled(true));
  EXPECT_TRUE(AnyNoticeHas(second.TakeNotices(), "another tlm-decoder forwards from"));
}

}  // namespace
