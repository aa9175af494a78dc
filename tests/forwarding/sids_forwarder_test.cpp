#include "forwarding/sids_forwarder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "forwarding/capture_mark.hpp"
#include "forwarding/line_protocol.hpp"
#include "forwarding/sids_form.hpp"
#include "tests/support/capture_bytes.hpp"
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
  ASSERT_EQ(first.size(), 4U);  // several requests in flight per server
  EXPECT_EQ(Frames(first), (std::vector<std::string>{"01", "02", "01", "02"}));
  EXPECT_TRUE(forwarder->DueRequests(0).empty());  // each form is on its way once

  forwarder->Answered(first[0], {201, "Created"}, 0);
  forwarder->Answered(first[2], {503, "Service Unavailable"}, 0);
  const auto notices = forwarder->TakeNotices();
  EXPECT_TRUE(AnyNoticeHas(notices,
                           "SiDS b.example answered 503 Service Unavailable; 2 waiting, "
                           "next attempt in 5 s"));
  // b's failed frame waits; nothing else of b is held back by it, and a never waits for b.
  EXPECT_TRUE(forwarder->DueRequests(0).empty());
  forwarder->Answered(first[1], {200, "OK"}, 10);
  forwarder->Answered(first[3], {200, "OK"}, 10);
  EXPECT_EQ(forwarder->NextAttemptAt(10), 5000);
  EXPECT_TRUE(forwarder->DueRequests(4999).empty());
  const auto retried = forwarder->DueRequests(5000);
  EXPECT_EQ(Frames(retried), std::vector<std::string>{"01"});
  EXPECT_EQ(retried[0].url, "http://b.example/");
  EXPECT_EQ(forwarder->Counts().sent, 3U);
  EXPECT_EQ(forwarder->Counts().waiting, 1U);
}

// Against a server that fails one request in five, a failure holds back only its own frame: the
// others keep going, several at a time, and the failed ones follow after their wait. Nothing is
// lost and nothing goes twice.
TEST_F(Forwarder, OneFailingRequestDoesNotHoldTheQueue) {
  auto forwarder = Make({"https://a.example/"}, 1000);
  for (int i = 0; i < 100; ++i) forwarder->Offer(Beacon(std::string(1, static_cast<char>(i))));
  std::map<std::string, int> accepted;
  int answers = 0;
  std::int64_t now = 0;
  std::vector<std::int64_t> delivered_at;
  for (int step = 0; step < 100000 && forwarder->Counts().waiting > 0; ++step) {
    for (const auto& request : forwarder->DueRequests(now)) {
      if (++answers % 5 == 0) {
        forwarder->Answered(request, {503, "Service Unavailable"}, now);
      } else {
        ++accepted[forwarding::FormField(request.form, "frame")];
        forwarder->Answered(request, {200, "OK"}, now);
        delivered_at.push_back(now);
      }
    }
    now += 10;  // 10 ms a round trip
  }
  EXPECT_EQ(accepted.size(), 100U);
  EXPECT_TRUE(std::all_of(accepted.begin(), accepted.end(),
                          [](const auto& frame) { return frame.second == 1; }));
  // 80 of the 100 went out at once, without any wait of 5 s between them.
  EXPECT_GE(std::count_if(delivered_at.begin(), delivered_at.end(),
                          [](std::int64_t at) { return at < 1000; }),
            80);
}

// A server that fails every request is away: after a few failures in a row it waits as a
// single frame would, and is then tried with one request at a time until one works.
TEST_F(Forwarder, ServerFailingEveryRequestWaitsAndIsProbedWithOne) {
  auto forwarder = Make({"https://a.example/"});
  for (int i = 0; i < 20; ++i) forwarder->Offer(Beacon(std::string(1, static_cast<char>(i))));
  const forwarding::RetryPolicy policy;
  int requests = 0;
  std::int64_t now = 0;
  while (requests < 100) {
    const auto due = forwarder->DueRequests(now);
    if (due.empty()) break;
    for (const auto& request : due) {
      ++requests;
      forwarder->Answered(request, {0, "Connection refused"}, now);
    }
  }
  // Only those sent before the failures were counted went out.
  EXPECT_LT(requests, policy.failures_before_pause + policy.requests_in_flight);
  const auto next = forwarder->NextAttemptAt(now);
  ASSERT_TRUE(next.has_value());
  EXPECT_EQ(*next, now + policy.first_delay.count());
  const auto probe = forwarder->DueRequests(*next);
  EXPECT_EQ(probe.size(), 1U);
  EXPECT_EQ(forwarder->Counts().waiting, 20U);
  // The status tells the failure and its reason while it lasts, and the reason after it.
  EXPECT_TRUE(forwarder->Counts().failing);
  EXPECT_EQ(forwarder->Counts().last_failure, "a.example: no answer (Connection refused)");
  forwarder->Answered(probe.front(), {200, "OK"}, *next);
  EXPECT_FALSE(forwarder->Counts().failing);
  EXPECT_EQ(forwarder->Counts().last_failure, "a.example: no answer (Connection refused)");
}

TEST_F(Forwarder, AcceptedAfterATimeOutIsCountedAsMaybeTwice) {
  auto forwarder = Make();
  forwarder->Offer(Beacon("\x01"));
  forwarder->Offer(Beacon("\x02"));
  const auto first = forwarder->DueRequests(0);
  ASSERT_EQ(first.size(), 2U);
  forwarder->Answered(first[0], {0, "no answer within 30000 ms", "", true}, 30000);
  forwarder->Answered(first[1], {200, "OK"}, 30000);
  EXPECT_EQ(forwarder->QueueText(), "SiDS: 1 sent, 1 waiting, 0 failed");
  forwarder->TakeNotices();
  const auto again = forwarder->DueRequests(40000);
  ASSERT_EQ(Frames(again), std::vector<std::string>{"01"});
  forwarder->Answered(again[0], {201, "Created"}, 40000);
  EXPECT_EQ(forwarder->Counts().maybe_twice, 1U);
  EXPECT_EQ(forwarder->QueueText(), "SiDS: 2 sent, 0 waiting, 0 failed, 1 maybe twice");
  EXPECT_TRUE(AnyNoticeHas(forwarder->TakeNotices(),
                           "SiDS a.example: frame of 2026-12-13T10:11:12.005Z accepted after an "
                           "attempt that ran out of time; the server may hold it twice"));
}

struct RedirectCase {
  int status;
  std::string location;
  std::string shown;
};

class Redirects : public testing::TestWithParam<RedirectCase> {};

// A redirect drops nothing: the frame waits for the next attempt, and the log line names where
// the server pointed, without a password.
TEST_P(Redirects, KeepTheFrameAndNameTheTarget) {
  TempFolder folder;
  SidsForwarder forwarder(StationSetup(), folder.Folder(), "0.2");
  ASSERT_TRUE(forwarder.SetEnabled(true));
  forwarder.Offer(Beacon("\x01"));
  forwarder.TakeNotices();
  const auto first = forwarder.DueRequests(0);
  ASSERT_EQ(first.size(), 1U);
  forwarder.Answered(first[0], {GetParam().status, "Moved", GetParam().location}, 0);
  const auto notices = forwarder.TakeNotices();
  ASSERT_EQ(notices.size(), 1U);
  EXPECT_EQ(notices[0], "SiDS a.example answered " + std::to_string(GetParam().status) +
                            " Moved (to " + GetParam().shown + "); 1 waiting, next attempt in 5 s");
  EXPECT_EQ(notices[0].find("secret"), std::string::npos);
  EXPECT_EQ(forwarder.Counts().failed, 0U);
  EXPECT_EQ(Frames(forwarder.DueRequests(5000)), std::vector<std::string>{"01"});
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, Redirects,
    testing::Values(RedirectCase{301, "https://b.example/t/", "https://b.example/t/"},
                    RedirectCase{302, "https://u:secret@b.example/t/", "https://b.example/t/"},
                    RedirectCase{307, "https://u:se/cr?e#t@b.example/", "https://b.example/"},
                    RedirectCase{308, "/elsewhere\r\nX: 1", "/elsewhere\\x0D\\x0AX: 1"},
                    RedirectCase{303, "", "nowhere"}));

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
                                         AnswerCase{301, K::kRetry}, AnswerCase{302, K::kRetry},
                                         AnswerCase{399, K::kRetry}, AnswerCase{600, K::kDrop}));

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
  ASSERT_EQ(Frames(first), (std::vector<std::string>{"01", "02"}));
  forwarder->Answered(first[0], {400, "Bad Request"}, 0);
  EXPECT_EQ(forwarder->TakeNotices(),
            std::vector<std::string>{"SiDS a.example answered 400 Bad Request: frame of "
                                     "2026-12-13T10:11:12.005Z dropped"});
  EXPECT_EQ(forwarder->Counts().failed, 1U);
  EXPECT_EQ(forwarder->Counts().waiting, 1U);
  forwarder->Answered(first[1], {200, "OK"}, 0);
  EXPECT_EQ(forwarder->QueueText(), "SiDS: 1 sent, 0 waiting, 1 failed");
}

struct RefusalCase {
  int status;
  const char* reason;
  const char* hint;  // what the line adds after "dropped"
};

class Refusals : public testing::TestWithParam<RefusalCase> {};

// A refusal of the sender (not of the frame) names what to mend.
TEST_P(Refusals, NameWhatToMend) {
  TempFolder folder;
  SidsForwarder forwarder(StationSetup(), folder.Folder(), "0.2");
  ASSERT_TRUE(forwarder.SetEnabled(true));
  forwarder.Offer(Beacon("\x01"));
  forwarder.TakeNotices();
  const auto due = forwarder.DueRequests(0);
  ASSERT_EQ(due.size(), 1U);
  forwarder.Answered(due[0], {GetParam().status, GetParam().reason}, 0);
  EXPECT_EQ(
      forwarder.TakeNotices(),
      std::vector<std::string>{"SiDS a.example answered " + std::to_string(GetParam().status) +
                               " " + GetParam().reason +
                               ": frame of 2026-12-13T10:11:12.005Z dropped" + GetParam().hint});
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, Refusals,
    testing::Values(RefusalCase{400, "Bad Request", ""},
                    RefusalCase{401, "Unauthorized",
                                "; the server asks who sends: its user name and password go into "
                                "SIDS_URL (https://USER:PASSWORD@host/...)"},
                    RefusalCase{403, "Forbidden",
                                "; the server refuses this station: check CALLSIGN and SIDS_URL, "
                                "or ask the server's operators"}));

TEST_F(Forwarder, FramesLeftAtTheEndAreSentAfterTheNextStartOnce) {
  {
    auto forwarder = Make({"https://a.example/", "http://b.example/"});
    for (const char* frame : {"\x01", "\x02", "\x03"}) forwarder->Offer(Beacon(frame));
    for (const auto& request : forwarder->DueRequests(0)) {
      // a.example accepts the first frame; its other two requests are still on their way when
      // the program ends.
      if (request.server == 1) forwarder->Answered(request, {0, "Connection refused"}, 0);
      if (request.server == 0 && forwarding::FormField(request.form, "frame") == "01") {
        forwarder->Answered(request, {200, "OK"}, 0);
      }
    }
    EXPECT_TRUE(forwarder->DueRequests(0).empty());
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
  EXPECT_EQ(Frames(forwarder->DueRequests(0)), (std::vector<std::string>{"02", "03"}));
  EXPECT_EQ(forwarder->Counts().failed, 1U);
}

// A spool that stays full says so once, and once more with the count when it has room again,
// instead of a line for every frame dropped.
TEST_F(Forwarder, FullSpoolSaysSoOnceWithACount) {
  auto forwarder = Make({"https://a.example/"}, 10);
  for (int i = 0; i < 1000; ++i) forwarder->Offer(Beacon(std::string(1, static_cast<char>(i))));
  const auto while_full = forwarder->TakeNotices();
  EXPECT_EQ(std::count_if(while_full.begin(), while_full.end(),
                          [](const std::string& n) { return n.find("spool") != n.npos; }),
            1);
  EXPECT_EQ(forwarder->Counts().failed, 990U);
  for (const auto& request : forwarder->DueRequests(0)) forwarder->Answered(request, {200}, 0);
  EXPECT_TRUE(AnyNoticeHas(forwarder->TakeNotices(),
                           "SiDS a.example: spool has room again: 990 frames were dropped while "
                           "it was full"));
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

// A spool's capture mark: at the start, the PELIKO-5 beacons the captures hold after it and the
// spool lacks are spooled again, as the live path formed them; the one still spooled is not
// spooled twice, the other satellite's capture and other stations' frames are not forwarded.
TEST_F(Forwarder, FramesCapturedAfterTheMarkAreSpooledAgainOnce) {
  folder.Write(
      "2022-07-20_PELIKO-5.kss",
      test_support::CaptureBytes({"10:00:00.000", "10:00:01.000", "10:00:02.000"}, "TK9WMA"));
  folder.Write("2022-07-20_ORVANIX.kss", test_support::CaptureBytes({"10:00:03.000"}, "TK9WMB"));
  folder.Write("2022-07-20_.kss", test_support::CaptureBytes({"10:00:04.000"}, "TK9WMA"));
  std::vector<std::string> frames;
  forwarding::ReplayCapturedFrames(
      folder.Folder(), 0, [&frames](const std::string&, std::int64_t, const std::string& frame) {
        frames.push_back(frame);
      });
  ASSERT_EQ(frames.size(), 4U);  // the other stations' capture is never read
  const std::int64_t second = *forwarding::IsoTimeToUnixMs("2022-07-20T10:00:01.000Z");
  {
    auto first_run = Make();
    first_run->Offer(
        Beacon(frames[2], "PELIKO-5", *forwarding::IsoTimeToUnixMs("2022-07-20T10:00:02.000Z")));
  }
  // The mark older than the spool, as a kill leaves it.
  const std::string spool = forwarding::SpoolPath(folder.Folder(), "https://a.example/t/");
  ASSERT_TRUE(forwarding::WriteCaptureMark(spool, second - 1000));
  {
    auto forwarder = Make();
    EXPECT_TRUE(AnyNoticeHas(forwarder->TakeNotices(),
                             "SiDS a.example: 1 frame(s) captured after the mark queued again"));
    const auto requests = forwarder->DueRequests(0);
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(
        Frames(requests),
        (std::vector<std::string>{
            forwarding::FormField(forwarding::SidsForm({}, {1, 0, frames[2]}, "0.2"), "frame"),
            forwarding::FormField(forwarding::SidsForm({}, {1, 0, frames[1]}, "0.2"), "frame")}));
    for (const auto& request : requests) forwarder->Answered(request, SidsAnswer(200), 0);
  }
  // Delivered: the mark moved past them, and the next start spools nothing again.
  auto forwarder = Make();
  EXPECT_FALSE(AnyNoticeHas(forwarder->TakeNotices(), "queued again"));
  EXPECT_TRUE(forwarder->DueRequests(0).empty());
}

}  // namespace
