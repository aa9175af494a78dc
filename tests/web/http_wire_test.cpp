// The web server's reading of a request's head and its writing of an answer, without a network:
// every case read whole and again a byte at a time, as a slow client sends it, with the same
// outcome.

#include "web/http_wire.hpp"

#include <gtest/gtest.h>

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;
using State = web::RequestHeadReader::State;

struct HeadCase {
  const char* name;
  std::string bytes;
  State state;
  int status = 0;                // when refused
  web::WebRequest request = {};  // when complete
  bool close = false;
};

std::ostream& operator<<(std::ostream& out, const HeadCase& c) { return out << c.name; }

std::string Headers(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "X-Header-" + std::to_string(i) + ": v\r\n";
  return text;
}

const HeadCase kHeads[] = {
    {"PlainGet",
     "GET /api/status HTTP/1.1\r\nHost: station\r\n\r\n",
     State::kComplete,
     0,
     {"GET", "/api/status", {}, ""}},
    {"QueryDecodedInOrder",
     "GET "
     "/api/"
     "series?satellite=ORVANIX&channel=Battery%20Volt&&flag&=v&c=%2F%26%3d+%zz%2B&channel2=Battery+"
     "Volt "
     "HTTP/1.1\r\n"
     "\r\n",
     State::kComplete,
     0,
     {"GET", "/api/series",
      Query{{"satellite", "ORVANIX"},
            {"channel", "Battery Volt"},
            {"flag", ""},
            {"", "v"},
            {"c", "/&= %zz+"},
            {"channel2", "Battery Volt"}},
      ""}},
    {"PathDecoded",
     "GET /a%20b/%C2%B0C HTTP/1.1\r\n\r\n",
     State::kComplete,
     0,
     {"GET",
      "/a b/\xC2\xB0"
      "C",
      {},
      ""}},
    {"AuthorizationTakenWhateverItsCase",
     "HEAD / HTTP/1.1\r\naUTHORIZATION:   Bearer s3cret \r\nAccept: */*\r\n\r\n",
     State::kComplete,
     0,
     {"HEAD", "/", {}, "Bearer s3cret"}},
    {"BareLineEndsAndABlankLineFirst",
     "\r\nGET /x HTTP/1.1\nHost: a\n\n",
     State::kComplete,
     0,
     {"GET", "/x", {}, ""}},
    {"ConnectionCloseAsked",
     "GET / HTTP/1.1\r\nConnection: TE, Close\r\n\r\n",
     State::kComplete,
     0,
     {"GET", "/", {}, ""},
     true},
    {"Http10ClosesUnlessKeptAlive",
     "GET / HTTP/1.0\r\n\r\n",
     State::kComplete,
     0,
     {"GET", "/", {}, ""},
     true},
    {"Http10KeptAlive",
     "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
     State::kComplete,
     0,
     {"GET", "/", {}, ""}},
    {"EmptyBodyAllowed",
     "POST /api/status HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
     State::kComplete,
     0,
     {"POST", "/api/status", {}, ""}},
    {"HeadNotEndedYet", "GET / HTTP/1.1\r\nHost: a\r\n", State::kReading},
    {"AHundredHeaderLines",
     "GET / HTTP/1.1\r\n" + Headers(100) + "\r\n",
     State::kComplete,
     0,
     {"GET", "/", {}, ""}},
    {"UrlOfOneMegabyte", "GET /" + std::string(1 << 20, 'a'), State::kRefused, 414},
    {"UrlJustOverItsBound", "GET /" + std::string(8 * 1024, 'a') + " HTTP/1.1\r\n\r\n",
     State::kRefused, 414},
    {"TenThousandHeaderLines", "GET / HTTP/1.1\r\n" + Headers(10000) + "\r\n", State::kRefused,
     431},
    {"OneHugeHeader", "GET / HTTP/1.1\r\nCookie: " + std::string(70 * 1024, 'c') + "\r\n\r\n",
     State::kRefused, 431},
    {"ABody", "POST / HTTP/1.1\r\nContent-Length: 9\r\n\r\n", State::kRefused, 413},
    {"AChunkedBody", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::kRefused, 413},
    {"TwoLengths", "GET / HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n\r\n",
     State::kRefused, 400},
    {"Upgrade", "GET / HTTP/1.1\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\n",
     State::kRefused, 400},
    {"FoldedHeader", "GET / HTTP/1.1\r\nAccept: a\r\n b\r\n\r\n", State::kRefused, 400},
    {"HeaderWithoutColon", "GET / HTTP/1.1\r\nAccept\r\n\r\n", State::kRefused, 400},
    {"ControlCharacterInAValue", "GET / HTTP/1.1\r\nAccept: a\x01\r\n\r\n", State::kRefused, 400},
    {"CarriageReturnInsideALine", "GET / HTTP/1.1\r\nAccept: a\rb\r\n\r\n", State::kRefused, 400},
    {"LowerCaseMethod", "get / HTTP/1.1\r\n\r\n", State::kRefused, 400},
    {"UnknownMethod", "BREW / HTTP/1.1\r\n\r\n", State::kRefused, 405},
    {"ConnectMethod", "CONNECT station:443 HTTP/1.1\r\n\r\n", State::kRefused, 405},
    {"AbsoluteUrl", "GET http://station/ HTTP/1.1\r\n\r\n", State::kRefused, 400},
    {"Fragment", "GET /a#b HTTP/1.1\r\n\r\n", State::kRefused, 400},
    {"SpaceInTheUrl", "GET /a b HTTP/1.1\r\n\r\n", State::kRefused, 400},
    {"Http2", "GET / HTTP/2.0\r\n\r\n", State::kRefused, 505},
    {"TwoRequestsAtOnce", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", State::kRefused, 400},
};

void ExpectOutcome(const web::RequestHeadReader& reader, const HeadCase& c) {
  ASSERT_EQ(reader.state(), c.state);
  if (c.state == State::kRefused) {
    EXPECT_EQ(reader.refusal_status(), c.status);
    EXPECT_FALSE(reader.refusal_reason().empty());
  }
  if (c.state != State::kComplete) return;
  EXPECT_EQ(reader.request().method, c.request.method);
  EXPECT_EQ(reader.request().path, c.request.path);
  EXPECT_EQ(reader.request().query, c.request.query);
  EXPECT_EQ(reader.request().authorization, c.request.authorization);
  EXPECT_EQ(reader.close_after_answer(), c.close);
}

class HeadReading : public testing::TestWithParam<HeadCase> {};

TEST_P(HeadReading, WholeOrAByteAtATimeGivesTheSameOutcome) {
  const HeadCase& c = GetParam();
  web::RequestHeadReader whole;
  whole.Feed(c.bytes);
  ExpectOutcome(whole, c);

  web::RequestHeadReader dribbled;
  for (const char byte : c.bytes) {
    if (dribbled.Feed(std::string_view(&byte, 1)) == State::kRefused) break;
  }
  ExpectOutcome(dribbled, c);
}

INSTANTIATE_TEST_SUITE_P(Heads, HeadReading, testing::ValuesIn(kHeads),
                         [](const auto& info) { return std::string(info.param.name); });

// After its answer a connection's next request is read afresh: nothing of the one before
// (its token, its query, its wish to close) carries over.
TEST(HeadReading, NextRequestStartsAfresh) {
  web::RequestHeadReader reader;
  ASSERT_EQ(
      reader.Feed("GET /a?x=1 HTTP/1.1\r\nAuthorization: Bearer t\r\nConnection: close\r\n\r\n"),
      State::kComplete);
  reader.Reset();
  EXPECT_EQ(reader.state(), State::kReading);
  ASSERT_EQ(reader.Feed("GET /b HTTP/1.1\r\n\r\n"), State::kComplete);
  EXPECT_EQ(reader.request().path, "/b");
  EXPECT_TRUE(reader.request().query.empty());
  EXPECT_EQ(reader.request().authorization, "");
  EXPECT_FALSE(reader.close_after_answer());
}

// The bounds are the server's limits, not constants.
TEST(HeadReading, BoundsComeFromTheLimits) {
  web::RequestHeadReader few({1024, 64, 2});
  EXPECT_EQ(few.Feed("GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC: 3\r\n"), State::kRefused);
  EXPECT_EQ(few.refusal_status(), 431);
  web::RequestHeadReader short_url({1024, 64, 2});
  EXPECT_EQ(short_url.Feed("GET /" + std::string(64, 'a') + " HTTP/1.1\r\n"), State::kRefused);
  EXPECT_EQ(short_url.refusal_status(), 414);
  web::RequestHeadReader small({100, 64, 50});
  EXPECT_EQ(small.Feed("GET / HTTP/1.1\r\nAccept: " + std::string(90, 'a')), State::kRefused);
  EXPECT_EQ(small.refusal_status(), 431);
}

struct AnswerCase {
  const char* name;
  web::WebAnswer answer;
  bool head_only;
  bool close;
  std::string bytes;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

const AnswerCase kAnswers[] = {
    {"JsonWithItsHeaders",
     {200, "application/json", "{\"a\": 1}", {{"Cache-Control", "no-store"}}},
     false,
     false,
     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n"
     "Cache-Control: no-store\r\n\r\n{\"a\": 1}"},
    {"HeadHasTheLengthButNoBody",
     {200, "text/html; charset=utf-8", "<p>hi</p>", {}},
     true,
     false,
     "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 9\r\n\r\n"},
    {"CloseSaysSo",
     {401, "application/json", "{}", {{"WWW-Authenticate", "Bearer"}}},
     false,
     true,
     "HTTP/1.1 401 Unauthorized\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
     "WWW-Authenticate: Bearer\r\nConnection: close\r\n\r\n{}"},
    {"AHeaderWithALineEndIsLeftOut",
     {404, "application/json", "", {{"X-A", "1\r\nSet-Cookie: x"}, {"X-B", "2"}}},
     false,
     false,
     "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 0\r\n"
     "X-B: 2\r\n\r\n"},
    {"UnknownStatusHasAnEmptyReason",
     {299, "", "x", {}},
     false,
     false,
     "HTTP/1.1 299 \r\nContent-Length: 1\r\n\r\nx"},
};

class AnswerWriting : public testing::TestWithParam<AnswerCase> {};

TEST_P(AnswerWriting, BytesAsSent) {
  const AnswerCase& c = GetParam();
  EXPECT_EQ(web::AnswerBytes(c.answer, c.head_only, c.close), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Answers, AnswerWriting, testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnswerWriting, RefusalIsJsonAndAMethodRefusalSaysWhatIsAllowed) {
  const web::WebAnswer refusal = web::RefusalAnswer(414, "URI \"too\" long");
  EXPECT_EQ(refusal.status, 414);
  EXPECT_EQ(refusal.content_type, "application/json");
  EXPECT_EQ(refusal.body, R"({"error": "URI \"too\" long"})");
  const web::WebAnswer method = web::RefusalAnswer(405, "method not allowed");
  EXPECT_NE(std::find(method.headers.begin(), method.headers.end(),
                      std::pair<std::string, std::string>{"Allow", "GET, HEAD"}),
            method.headers.end());
}

}  // namespace
