#include <gtest/gtest.h>

#include "tests/web/web_answers.hpp"
#include "web/page_files.hpp"
#include "web/web_content.hpp"

namespace {

using web_test::Body;
using web_test::Header;
using web_test::Query;

constexpr const char* kToken = "s3cret-Token";

struct RouteCase {
  const char* name;
  const char* token;  // the content's token, "" for none
  const char* method;
  const char* path;
  Query query;
  const char* authorization;
  int status;
};

class Routes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Routes, AnswerWithTheRightStatusAndHeaders) {
  const RouteCase& c = GetParam();
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), c.token);
  const web::WebAnswer answer =
      content.Answer({c.method, c.path, c.query, c.authorization}, web_test::kDayStart);

  EXPECT_EQ(answer.status, c.status);
  EXPECT_EQ(answer.body.find(kToken), std::string::npos) << "the token is never echoed";
  const bool head = std::string_view(c.method) == "HEAD";
  if (head) {
    EXPECT_TRUE(answer.body.empty());
  } else if (answer.content_type == "application/json") {
    EXPECT_EQ(Header(answer, "Cache-Control"), "no-store");
    const nlohmann::json body = Body(answer);
    if (c.status >= 400) {
      EXPECT_TRUE(body.at("error").is_string());
    }
  } else {
    EXPECT_EQ(c.status, 200) << "only the page is not JSON";
    EXPECT_FALSE(answer.body.empty());
  }
  if (c.status == 401) {
    EXPECT_EQ(Header(answer, "WWW-Authenticate"), "Bearer");
    if (!head) {
      EXPECT_EQ(Body(answer), nlohmann::json({{"error", "token required"}}));
    }
  }
  if (c.status == 405) {
    EXPECT_EQ(Header(answer, "Allow"), "GET, HEAD");
  }
}

constexpr const char* kBearer = "Bearer s3cret-Token";

INSTANTIATE_TEST_SUITE_P(
    TokenMethodPath, Routes,
    ::testing::Values(
        RouteCase{"NoTokenSetLetsEveryRequestIn", "", "GET", "/api/status", {}, "", 200},
        RouteCase{"MissingTokenIsRefused", kToken, "GET", "/api/status", {}, "", 401},
        RouteCase{"BearerTokenIsAccepted", kToken, "GET", "/api/status", {}, kBearer, 200},
        RouteCase{
            "BearerSchemeInAnyCase", kToken, "GET", "/api/latest", {}, "bEaReR s3cret-Token", 200},
        RouteCase{
            "TokenCutShortIsRefused", kToken, "GET", "/api/status", {}, "Bearer s3cret-Toke", 401},
        RouteCase{"TokenWithMoreIsRefused",
                  kToken,
                  "GET",
                  "/api/status",
                  {},
                  "Bearer s3cret-TokenX",
                  401},
        RouteCase{
            "OtherSchemeIsRefused", kToken, "GET", "/api/status", {}, "Basic s3cret-Token", 401},
        RouteCase{
            "QueryTokenIsAccepted", kToken, "GET", "/api/channels", {{"token", kToken}}, "", 200},
        RouteCase{"WrongQueryTokenIsRefused",
                  kToken,
                  "GET",
                  "/api/channels",
                  {{"token", "s3cret-token"}},
                  "",
                  401},
        RouteCase{"ThePageNeedsTheTokenToo", kToken, "GET", "/", {}, "", 401},
        RouteCase{"ThePageWithTheToken", kToken, "GET", "/", {{"token", kToken}}, "", 200},
        RouteCase{
            "PostWithoutTokenSaysOnlyTokenRequired", kToken, "POST", "/api/status", {}, "", 401},
        RouteCase{"PostIsNotAllowed", kToken, "POST", "/api/status", {}, kBearer, 405},
        RouteCase{"PutIsNotAllowed", "", "PUT", "/api/series", {}, "", 405},
        RouteCase{"DeleteIsNotAllowed", "", "DELETE", "/", {}, "", 405},
        RouteCase{"HeadIsAllowed", "", "HEAD", "/api/status", {}, "", 200},
        RouteCase{"HeadWithoutTokenIsRefused", kToken, "HEAD", "/api/status", {}, "", 401},
        RouteCase{"UnknownApiPathIsNotFound", "", "GET", "/api/nothing", {}, "", 404},
        RouteCase{"UnknownFileIsNotFound", "", "GET", "/nothing.html", {}, "", 404},
        RouteCase{"ThePageAtTheRoot", "", "GET", "/", {}, "", 200},
        RouteCase{"ThePageByName", "", "GET", "/index.html", {}, "", 200},
        RouteCase{"EveryRoute", "", "GET", "/api/alarms", {}, "", 200},
        RouteCase{"PassesRoute", "", "GET", "/api/passes", {}, "", 200}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

// HEAD is GET without the body: the same status and headers, whatever the path.
TEST(Routes, HeadAnswersAsGetWithoutTheBody) {
  test_support::SessionFixture f;
  for (const char* token : {"", kToken}) {
    web::WebContent content(f.session, web_test::Facts(), token);
    for (const char* path : {"/api/status", "/api/channels", "/", "/api/nothing", "/x.js"}) {
      const web::WebAnswer get = content.Answer({"GET", path, {}, ""}, web_test::kDayStart);
      const web::WebAnswer head = content.Answer({"HEAD", path, {}, ""}, web_test::kDayStart);
      EXPECT_EQ(head.status, get.status) << path;
      EXPECT_EQ(head.content_type, get.content_type) << path;
      EXPECT_EQ(head.headers, get.headers) << path;
      EXPECT_TRUE(head.body.empty()) << path;
      EXPECT_FALSE(get.body.empty()) << path;
    }
  }
}

// The page is served as it was built in, with its own type and a cache rule that asks again.
TEST(Routes, ThePageIsTheBuiltInFile) {
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  const web::PageFile* index = web::FindPageFile("/index.html");
  ASSERT_NE(index, nullptr);
  const web::WebAnswer answer = content.Answer(web_test::Get("/"), web_test::kDayStart);
  EXPECT_EQ(answer.body, index->bytes);
  EXPECT_EQ(answer.content_type, index->content_type);
  EXPECT_EQ(Header(answer, "Cache-Control"), "no-cache");
}

// The channels the page offers are the 34 of the channel table, coded ones marked.
TEST(Routes, ChannelsAreTheTableInOrder) {
  test_support::SessionFixture f;
  web::WebContent content(f.session, web_test::Facts(), "");
  const nlohmann::json body = Body(content.Answer(web_test::Get("/api/channels"), 0));
  const nlohmann::json& channels = body.at("channels");
  ASSERT_EQ(channels.size(), static_cast<std::size_t>(core::kChannelCount));
  EXPECT_EQ(channels[0],
            nlohmann::json({{"name", "OBDH Temperature"}, {"unit", "C"}, {"coded", false}}));
  EXPECT_EQ(channels[1].at("coded"), true);  // Satellite Mode
  for (int c = 0; c < core::kChannelCount; ++c) {
    EXPECT_EQ(channels[static_cast<std::size_t>(c)].at("name"),
              f.session.display.channel_buttons[static_cast<std::size_t>(c)]);
  }
}

}  // namespace
