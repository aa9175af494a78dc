// Forwarding to a SiDS server on 127.0.0.1 that answers as the test scripts it: the form as the
// server reads it, retries, refusals, a server that never answers and a restart with frames
// waiting. Delays are a few milliseconds here; the program's own are in forwarding/sids_retry.hpp.

#include "live/sids_sender.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <memory>

#include "tests/live/live_test_support.hpp"
#include "tests/live/sids_test_server.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::RunEventsFor;
using test_support::RunEventsUntil;
using test_support::SidsTestServer;

constexpr std::int64_t kReceived = 1797156672005;  // 2026-12-13 10:11:12.005 UTC

const forwarding::RetryPolicy kFast{std::chrono::milliseconds(20), std::chrono::milliseconds(80),
                                    std::chrono::milliseconds(300)};

sources::LiveFrameOutcome Beacon(const std::string& frame, std::int64_t received = kReceived) {
  sources::LiveFrameOutcome outcome;
  outcome.handled = outcome.decoded = true;
  outcome.frame = frame;
  outcome.satellite = "ORVANIX";
  outcome.reception_unix_ms = received;
  return outcome;
}

class Sender : public testing::Test {
 protected:
  void Start(quint16 port, const std::string& scheme_and_host = "http://127.0.0.1") {
    settings::SidsKeys keys;
    keys.submit = true;
    keys.urls = {scheme_and_host + ":" + std::to_string(port) + "/api/telemetry/"};
    keys.callsign = "DL1ABC/P";
    keys.latitude = "-33.9";
    keys.longitude = "151.2";
    keys.norad_orvanix = "99002";
    sender =
        std::make_unique<live::SidsSender>(forwarding::SetUpSids(keys), folder.Folder(), kFast);
    QObject::connect(sender.get(), &live::SidsSender::Notice,
                     [this](const std::string& line) { notices.push_back(line); });
    ASSERT_TRUE(sender->SetEnabled(true));
  }
  int NoticesWith(const std::string& text) const {
    return static_cast<int>(std::count_if(notices.begin(), notices.end(), [&](const auto& line) {
      return line.find(text) != std::string::npos;
    }));
  }

  test_support::TempFolder folder;
  SidsTestServer server;
  std::unique_ptr<live::SidsSender> sender;
  std::vector<std::string> notices;
};

TEST_F(Sender, ServerReadsTheFormFieldForField) {
  Start(server.Listen());
  sender->Offer(Beacon(std::string("\x96\xA4\xC0\xDB\x00", 5)));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 1; }));

  const SidsTestServer::Request& request = server.requests.at(0);
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/api/telemetry/");
  EXPECT_EQ(request.content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(
      request.body,
      "noradID=99002&source=DL1ABC%2FP&timestamp=2026-12-13T10%3A11%3A12.005Z"
      "&frame=96A4C0DB00&locator=longLat&longitude=151.2E&latitude=33.9S&version=" TLM_VERSION);
  EXPECT_EQ(forwarding::FormField(request.body, "timestamp"), "2026-12-13T10:11:12.005Z");
  EXPECT_EQ(sender->QueueText(), "SiDS: 1 sent, 0 waiting, 0 failed");
}

TEST_F(Sender, ServiceUnavailableIsRetriedUntilAccepted) {
  server.statuses = {503, 503};
  Start(server.Listen());
  sender->Offer(Beacon("\x01"));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 1; }));
  EXPECT_EQ(server.requests.size(), 3U);
  EXPECT_EQ(NoticesWith("answered 503 Service Unavailable; 1 waiting, next attempt in"), 2);
  EXPECT_EQ(NoticesWith("delivering again after 2 failed attempt(s)"), 1);
  EXPECT_EQ(sender->Counts().sent, 1U);
}

TEST_F(Sender, BadRequestDropsTheFrameWithOneLine) {
  server.statuses = {400};
  Start(server.Listen());
  sender->Offer(Beacon("\x01"));
  sender->Offer(Beacon("\x02", kReceived + 1000));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 1; }));
  EXPECT_EQ(server.AcceptedFrames(), (std::map<std::string, int>{{"02", 1}}));
  EXPECT_EQ(NoticesWith("answered 400 Bad Request: frame of 2026-12-13T10:11:12.005Z dropped"), 1);
  EXPECT_EQ(sender->QueueText(), "SiDS: 1 sent, 0 waiting, 1 failed");
}

TEST_F(Sender, ServerThatNeverAnswersTimesOutAndIsTriedAgain) {
  server.statuses = {0};
  Start(server.Listen());
  sender->Offer(Beacon("\x01"));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 1; }));
  EXPECT_EQ(server.requests.size(), 2U);
  EXPECT_EQ(NoticesWith("no answer (no answer within 300 ms)"), 1);
  EXPECT_EQ(server.AcceptedFrames(), (std::map<std::string, int>{{"01", 1}}));
}

// A redirect drops nothing: the frame is tried again (and accepted once the server takes it),
// and the log line names where the server pointed, without the password in it.
TEST_F(Sender, RedirectIsRetriedAndNamedWithoutItsPassword) {
  server.answers = {{302, "http://user:secret@127.0.0.1:9/elsewhere/"}, {301, "/moved/"}};
  Start(server.Listen());
  sender->Offer(Beacon("\x01"));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 1; }));
  EXPECT_EQ(server.AcceptedFrames(), (std::map<std::string, int>{{"01", 1}}));
  EXPECT_EQ(NoticesWith("answered 302 Found (to http://127.0.0.1:9/elsewhere/); 1 waiting"), 1);
  EXPECT_EQ(NoticesWith("answered 301 Moved Permanently (to /moved/); 1 waiting"), 1);
  EXPECT_EQ(NoticesWith("secret"), 0);
  EXPECT_EQ(sender->QueueText(), "SiDS: 1 sent, 0 waiting, 0 failed");
}

QByteArray ReadFixture(const char* name) {
  QFile file(QStringLiteral(TLM_SOURCE_DIR "/tests/data/tls/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// https:// is TLS with the server's certificate and name verified as Qt does by default: a
// server the station cannot trust gets no form and the line says why; once its certificate is
// trusted, the form goes to it.
TEST_F(Sender, TlsServerIsVerifiedBeforeAFormGoes) {
  const QSslCertificate certificate(ReadFixture("localhost.crt"));
  ASSERT_FALSE(certificate.isNull());
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificate);
  tls.setPrivateKey(QSslKey(ReadFixture("localhost.key"), QSsl::Ec));
  SidsTestServer secure(tls);
  Start(secure.Listen(), "https://localhost");
  sender->Offer(Beacon("\x01"));
  ASSERT_TRUE(RunEventsUntil([&] { return NoticesWith("self-signed") >= 1; }));
  EXPECT_TRUE(secure.requests.empty());
  EXPECT_EQ(sender->Counts().waiting, 1U);

  const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
  QSslConfiguration trusting = before;
  trusting.addCaCertificate(certificate);
  QSslConfiguration::setDefaultConfiguration(trusting);
  const bool sent = RunEventsUntil([&] { return sender->Counts().sent == 1; });
  QSslConfiguration::setDefaultConfiguration(before);
  ASSERT_TRUE(sent);
  EXPECT_EQ(secure.AcceptedFrames(), (std::map<std::string, int>{{"01", 1}}));
}

struct BodyCase {
  const char* name;
  SidsTestServer::Body body;
};

class SenderAnswerBodies : public Sender, public testing::WithParamInterface<BodyCase> {};

// However the body of an answer comes (a byte at a time, or a gigabyte of it, with its length or
// chunked), the request ends
// by its deadline or after the body's first 64 KiB, the status line decides, and the frames
// behind it are not held up meanwhile.
TEST_P(SenderAnswerBodies, EndTheRequestAndTheStatusDecides) {
  server.answers = {{200, "", GetParam().body}};
  Start(server.Listen());
  sender->Offer(Beacon("\x01"));
  sender->Offer(Beacon("\x02", kReceived + 1000));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 2; }));
  EXPECT_EQ(server.AcceptedFrames(), (std::map<std::string, int>{{"01", 1}, {"02", 1}}));
  EXPECT_EQ(server.requests.size(), 2U);
  // The gigabyte was not read: the client left after a few buffers of it.
  EXPECT_LT(server.huge_bytes_written, qint64{64} << 20);
  EXPECT_EQ(sender->QueueText(), "SiDS: 2 sent, 0 waiting, 0 failed");
}

INSTANTIATE_TEST_SUITE_P(Bodies, SenderAnswerBodies,
                         testing::Values(BodyCase{"Trickled", SidsTestServer::Body::kTrickle},
                                         BodyCase{"Huge", SidsTestServer::Body::kHuge},
                                         BodyCase{"HugeChunked",
                                                  SidsTestServer::Body::kHugeChunked}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stall longer than the timeout after the server stored the form makes the next attempt store
// it again: the status counts it, so the operator knows.
TEST_F(Sender, StallAfterStoringIsCountedAsMaybeTwice) {
  server.answers = {{200, "", SidsTestServer::Body::kStoreAndStall}};
  Start(server.Listen());
  sender->Offer(Beacon("\x01"));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 1; }));
  EXPECT_EQ(server.AcceptedFrames(), (std::map<std::string, int>{{"01", 2}}));
  EXPECT_EQ(sender->QueueText(), "SiDS: 1 sent, 0 waiting, 0 failed, 1 maybe twice");
  EXPECT_EQ(NoticesWith("the server may hold it twice"), 1);
}

// One request that hangs does not hold the queue: the frames after it are delivered while it
// waits for its deadline, and it follows.
TEST_F(Sender, HangingRequestDoesNotHoldTheFramesBehindIt) {
  server.statuses = {0};
  Start(server.Listen());
  for (const char* frame : {"\x01", "\x02", "\x03"}) sender->Offer(Beacon(frame));
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 3; }));
  ASSERT_EQ(server.accepted.size(), 3U);
  EXPECT_EQ(forwarding::FormField(server.accepted.back(), "frame"), "01");
}

TEST_F(Sender, FramesWaitingAtTheEndAreDeliveredAfterTheNextStartOnce) {
  const quint16 port = test_support::UnusedPort();
  Start(port);
  for (const char* frame : {"\x01", "\x02", "\x03"}) sender->Offer(Beacon(frame));
  // Nobody listens: the attempts fail and the frames wait.
  ASSERT_TRUE(RunEventsUntil([&] { return NoticesWith("no answer (Connection refused)") >= 2; }));
  EXPECT_EQ(sender->Counts().waiting, 3U);
  sender.reset();

  ASSERT_EQ(server.Listen(port), port);
  Start(port);
  ASSERT_TRUE(RunEventsUntil([&] { return sender->Counts().sent == 3; }));
  RunEventsFor(200);  // nothing more comes
  EXPECT_EQ(server.AcceptedFrames(), (std::map<std::string, int>{{"01", 1}, {"02", 1}, {"03", 1}}));
  EXPECT_EQ(server.requests.size(), 3U);
  EXPECT_EQ(sender->Counts().waiting, 0U);
}

}  // namespace
