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

TEST_P(InfluxAnswers, RefusedPointsAreDroppedWithTheReasonAndTheRestKept) {
  const forwarding::OutboxAnswer answer = forwarding::InfluxAnswer(GetParam().http);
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
                   forwarding::AnswerKind::kRetry,
                   "401 Unauthorized (authorization failed): check INFLUX_TOKEN and the "
                   "database's users; the points are kept"},
        AnswerCase{{404, "Not Found", "{\"error\":\"database not found: \\\"tlm\\\"\"}", false},
                   forwarding::AnswerKind::kRetry,
                   "answered 404 Not Found (database not found: \"tlm\")"},
        AnswerCase{{503, "Service Unavailable", "", false},
                   forwarding::AnswerKind::kRetry,
                   "answered 503 Service Unavailable"},
        AnswerCase{{0, "Connection refused", "", false},
                   forwarding::AnswerKind::kRetry,
                   "no answer (Connection refused)"}));

}  // namespace
