#include "web/web_content.hpp"

#include <optional>
#include <utility>
#include <variant>

#include "core/pass_list.hpp"
#include "core/session.hpp"
#include "web/alarms_json.hpp"
#include "web/capture_series.hpp"
#include "web/channels_json.hpp"
#include "web/json_writer.hpp"
#include "web/latest_json.hpp"
#include "web/page_files.hpp"
#include "web/passes_json.hpp"
#include "web/record_series.hpp"
#include "web/series_json.hpp"
#include "web/series_query.hpp"
#include "web/status_json.hpp"
#include "web/token_check.hpp"

namespace web {

namespace {

constexpr std::string_view kJsonType = "application/json";

WebAnswer Json(std::string body, int status = 200) {
  WebAnswer answer;
  answer.status = status;
  answer.content_type = kJsonType;
  answer.body = std::move(body);
  // What the station is doing changes from one beacon to the next: nothing may be kept.
  answer.headers.emplace_back("Cache-Control", "no-store");
  return answer;
}

WebAnswer Error(int status, std::string_view reason) {
  JsonWriter json;
  json.BeginObject().Key("error").String(reason).EndObject();
  return Json(json.Take(), status);
}

WebAnswer Page(const PageFile& file) {
  WebAnswer answer;
  answer.content_type = file.content_type;
  answer.body = file.bytes;
  // The page is built into the program: a browser asks again, so a new version is never missed.
  answer.headers.emplace_back("Cache-Control", "no-cache");
  return answer;
}

}  // namespace

struct WebContent::State {
  State(const core::Session& session, WebFacts facts, std::string token)
      : session(session), facts(std::move(facts)), token(std::move(token)) {
    if (this->facts.series_from_captures) {
      passes.FollowNewestOnly();
      captures.emplace(this->facts.capture_folder, session.date_format);
    }
  }

  void NoteRecords();
  // The answer, body and all, to a HEAD as to a GET.
  WebAnswer Decide(const WebRequest& request, std::int64_t now_ms);
  WebAnswer Route(const WebRequest& request, std::int64_t now_ms);
  WebAnswer Series(const WebRequest& request, std::int64_t now_ms);
  WebAnswer Alarms(const WebRequest& request);

  const core::Session& session;
  WebFacts facts;
  std::string token;
  LatestRecords latest;
  core::PassList passes;
  RecordSeries records;
  std::optional<CaptureSeries> captures;  // the recorder's series
};

WebAnswer WebContent::State::Series(const WebRequest& request, std::int64_t now_ms) {
  std::variant<SeriesQuery, std::string> read = ReadSeriesQuery(request, now_ms);
  if (const std::string* reason = std::get_if<std::string>(&read)) return Error(400, *reason);
  const SeriesQuery& query = std::get<SeriesQuery>(read);
  std::size_t count = 0;
  const std::vector<SeriesPoint> points =
      captures ? captures->Points(query, count) : records.Points(session, query, count);
  return Json(SeriesJson(query, count, points));
}

WebAnswer WebContent::State::Alarms(const WebRequest& request) {
  int limit = kDefaultAlarmLimit;
  if (const std::string* text = QueryValue(request, "limit")) {
    const std::optional<int> n = ReadCount(*text, 0, kMaxAlarmLimit);
    if (!n) return Error(400, "limit must be a whole number from 0 to 100000");
    limit = *n;
  }
  return Json(AlarmsJson(session, static_cast<std::size_t>(limit)));
}

WebAnswer WebContent::State::Route(const WebRequest& request, std::int64_t now_ms) {
  const std::string& path = request.path;
  if (path == "/api/status") return Json(StatusJson(session, facts, latest, now_ms));
  if (path == "/api/latest") return Json(LatestJson(session, latest));
  if (path == "/api/series") return Series(request, now_ms);
  if (path == "/api/alarms") return Alarms(request);
  if (path == "/api/passes") return Json(PassesJson(passes));
  if (path == "/api/channels") return Json(ChannelsJson());
  if (!path.starts_with("/api/")) {
    if (const PageFile* file = FindPageFile(path)) return Page(*file);
  }
  return Error(404, "not found");
}

WebContent::WebContent(const core::Session& session, WebFacts facts, std::string token)
    : state_(std::make_unique<State>(session, std::move(facts), std::move(token))) {}

WebContent::~WebContent() = default;

void WebContent::NoteRecords() { state_->NoteRecords(); }

void WebContent::State::NoteRecords() {
  latest.Note(session, facts.series_from_captures);
  passes.CatchUp(session);
}

WebAnswer WebContent::Answer(const WebRequest& request, std::int64_t now_ms) {
  WebAnswer answer = state_->Decide(request, now_ms);
  // HEAD: what GET would answer, status and headers alike, without the body.
  if (request.method == "HEAD") answer.body.clear();
  return answer;
}

WebAnswer WebContent::State::Decide(const WebRequest& request, std::int64_t now_ms) {
  if (!TokenAccepted(request, token)) {
    WebAnswer answer = Error(401, "token required");
    answer.headers.emplace_back("WWW-Authenticate", "Bearer");
    return answer;
  }
  if (request.method != "GET" && request.method != "HEAD") {
    WebAnswer answer = Error(405, "only GET and HEAD");
    answer.headers.emplace_back("Allow", "GET, HEAD");
    return answer;
  }
  // A program that holds every record (the window) is caught up here as well, so an answer never
  // lags behind its records whoever forgot to call NoteRecords.
  NoteRecords();
  return Route(request, now_ms);
}

}  // namespace web
