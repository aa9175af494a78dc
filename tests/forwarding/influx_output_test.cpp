#include "forwarding/influx_output.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UrlCase {
  const char* url;
  const char* token;
  const char* problem;  // "" when it reads
  const char* target;   // what is POSTed to when it reads
};

class InfluxUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(InfluxUrl, WriteEndpointOfEitherVersionGetsMillisecondPrecision) {
  const UrlCase& c = GetParam();
  forwarding::InfluxTarget target;
  EXPECT_EQ(forwarding::ParseInfluxUrl(c.url, c.token, target), c.problem);
  if (std::string(c.problem).empty()) {
    EXPECT_EQ(target.url.target, c.target);
    // Log lines name the endpoint, never the query with the database or the token.
    EXPECT_TRUE(target.logged.ends_with("/write")) << target.logged;
    EXPECT_EQ(target.logged.find('?'), std::string::npos) << target.logged;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Urls, InfluxUrl,
    testing::Values(
        UrlCase{"http://127.0.0.1:8086/write?db=tlm", "", "", "/write?db=tlm&precision=ms"},
        UrlCase{"http://db/api/v2/write?org=op&bucket=tlm", "t0k", "",
                "/api/v2/write?org=op&bucket=tlm&precision=ms"},
        UrlCase{"http://db/api/v2/write?org=op&bucket=tlm", "",
                "INFLUX_URL: InfluxDB 2.x needs INFLUX_TOKEN", ""},
        UrlCase{"http://db/api/v2/write?bucket=tlm", "t",
                "INFLUX_URL: /api/v2/write needs org= and bucket= in its query", ""},
        UrlCase{"http://db:8086/write", "", "INFLUX_URL: /write needs db= in its query", ""},
        UrlCase{"http://db:8086/query?db=tlm", "",
                "INFLUX_URL: give the write endpoint, .../write?db=NAME (1.x) or "
                ".../api/v2/write?org=ORG&bucket=BUCKET (2.x)",
                ""},
        UrlCase{"http://db:8086/write?db=tlm&u=op&p=secret", "",
                "INFLUX_URL: no user or password in the URL: give INFLUX_TOKEN", ""},
        UrlCase{"http://db:8086/write?db=tlm&precision=s", "",
                "INFLUX_URL: the precision is ms and set by the decoder", ""},
        UrlCase{"http://db:99999/write?db=tlm", "", "INFLUX_URL: bad port in the URL", ""},
        UrlCase{"ftp://db/write?db=tlm", "", "INFLUX_URL: not an http:// URL", ""}));

struct AnswerCase {
  forwarding::HttpAnswer http;
  forwarding::AnswerKind kind;
  const char* reason;
};

class InfluxAnswers : public testing::TestWithParam<AnswerCase> {};

// The status decides: refused points are dropped with InfluxDB's reason, a refused token pauses
// the writes with the key to fix, a missing database says how to create it, the rest is kept.
TEST_P(InfluxAnswers, StatusDecidesWhatBecomesOfTheBatch) {
  const forwarding::OutboxAnswer answer =
      forwarding::InfluxAnswer(GetParam().http, "127.0.0.1:8086");
  EXPECT_EQ(answer.kind, GetParam().kind);
  EXPECT_EQ(answer.reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, InfluxAnswers,
    testing::Values(
        AnswerCase{{204, "No Content", "", false}, forwarding::AnswerKind::kDelivered, ""},
        AnswerCase{
            {400, "Bad Request",
             "{\"error\":\"partial write: field type conflict: input field \\\"x\\\"\"}\n", false},
            forwarding::AnswerKind::kDrop,
            "400 partial write: field type conflict: input field \"x\""},
        AnswerCase{{401, "Unauthorized", "{\"error\":\"authorization failed\"}", false},
                   forwarding::AnswerKind::kPause,
                   "401 Unauthorized (authorization failed): check INFLUX_TOKEN and the "
                   "database's users; the points are kept"},
        AnswerCase{
            {403, "Forbidden", "{\"code\":\"forbidden\",\"message\":\"no write access\"}", false},
            forwarding::AnswerKind::kPause,
            "403 Forbidden (no write access): check INFLUX_TOKEN and the database's users; "
            "the points are kept"},
        AnswerCase{{404, "Not Found", "{\"error\":\"database not found: \\\"tlm\\\"\"}", false},
                   forwarding::AnswerKind::kRetry,
                   "answered 404 Not Found (database not found: \"tlm\"): create it, for example "
                   "with influx -execute 'CREATE DATABASE \"tlm\"' or curl -XPOST "
                   "'http://127.0.0.1:8086/query' --data-urlencode 'q=CREATE DATABASE \"tlm\"'; "
                   "the points are kept"},
        AnswerCase{{404, "Not Found", "404 page not found\n", false},
                   forwarding::AnswerKind::kRetry,
                   "answered 404 Not Found (404 page not found)"},
        AnswerCase{{413, "Request Entity Too Large", "{\"error\":\"body too large\"}", false},
                   forwarding::AnswerKind::kRetry,
                   "answered 413 Request Entity Too Large (body too large)"},
        AnswerCase{{503, "Service Unavailable", "", false},
                   forwarding::AnswerKind::kRetry,
                   "answered 503 Service Unavailable"},
        AnswerCase{{0, "Connection refused", "", false},
                   forwarding::AnswerKind::kRetry,
                   "no answer (Connection refused)"}));

}  // namespace
