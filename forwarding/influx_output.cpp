#include "forwarding/influx_output.hpp"

namespace forwarding {

namespace {

// {"error":"partial write: field type conflict: ..."} => partial write: field type conflict: ...
// (2.x says {"code":"not found","message":"bucket \"tlm\" not found"})
std::string ErrorOfBody(std::string_view body) {
  auto key = body.find("\"error\"");
  if (key == std::string_view::npos) key = body.find("\"message\"");
  if (key != std::string_view::npos) {
    const auto open = body.find('"', body.find(':', key) + 1);
    if (open != std::string_view::npos) {
      std::string text;
      for (std::size_t i = open + 1; i < body.size() && body[i] != '"'; ++i) {
        if (body[i] == '\\' && i + 1 < body.size()) ++i;
        text += body[i];
      }
      return text;
    }
  }
  std::string text(body.substr(0, 200));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

bool QueryHas(std::string_view target, std::string_view key) {
  const auto query = target.find('?');
  if (query == std::string_view::npos) return false;
  const std::string_view params = target.substr(query);
  return params.find("?" + std::string(key) + "=") != std::string_view::npos ||
         params.find("&" + std::string(key) + "=") != std::string_view::npos;
}

// database not found: "tlm" => tlm; "" for another error.
std::string MissingDatabase(std::string_view error) {
  constexpr std::string_view kNotFound = "database not found: \"";
  if (!error.starts_with(kNotFound)) return {};
  error.remove_prefix(kNotFound.size());
  return std::string(error.substr(0, error.find('"')));
}

}  // namespace

std::string ParseInfluxUrl(std::string_view url, std::string token, InfluxTarget& target) {
  if (const std::string problem = ParseHttpUrl(url, target.url); !problem.empty()) {
    return "INFLUX_URL: " + problem;
  }
  std::string& path = target.url.target;
  const std::string_view endpoint = std::string_view(path).substr(0, path.find('?'));
  target.version2 = endpoint.ends_with("/api/v2/write");
  if (target.version2) {
    if (!QueryHas(path, "org") || !QueryHas(path, "bucket")) {
      return "INFLUX_URL: /api/v2/write needs org= and bucket= in its query";
    }
  } else if (endpoint.ends_with("/write")) {
    if (!QueryHas(path, "db")) return "INFLUX_URL: /write needs db= in its query";
  } else {
    return "INFLUX_URL: give the write endpoint, .../write?db=NAME (1.x) or "
           ".../api/v2/write?org=ORG&bucket=BUCKET (2.x)";
  }
  if (QueryHas(path, "p") || QueryHas(path, "u")) {
    return "INFLUX_URL: no user or password in the URL: give INFLUX_TOKEN";
  }
  if (target.version2 && token.empty()) return "INFLUX_URL: InfluxDB 2.x needs INFLUX_TOKEN";
  if (QueryHas(path, "precision")) return "INFLUX_URL: the precision is ms and set by the decoder";
  target.logged = target.url.host + ":" + std::to_string(target.url.port) + std::string(endpoint);
  // `endpoint` looks into `path`: it is not read after this.
  path += path.find('?') == std::string::npos ? "?precision=ms" : "&precision=ms";
  target.token = std::move(token);
  return {};
}

OutboxAnswer InfluxAnswer(const HttpAnswer& answer, std::string_view server) {
  OutboxAnswer result;
  result.timed_out = answer.timed_out;
  if (answer.status == 0) {
    result.reason = "no answer (" + answer.reason + ")";
    return result;
  }
  const std::string status = std::to_string(answer.status) + " " + answer.reason;
  const std::string error = ErrorOfBody(answer.body);
  if (answer.status >= 200 && answer.status <= 299) {
    result.kind = AnswerKind::kDelivered;
  } else if (answer.status == 400) {
    result.kind = AnswerKind::kDrop;
    result.reason = "400 " + error;
  } else if (answer.status == 401 || answer.status == 403) {
    result.kind = AnswerKind::kPause;
    result.reason = status + " (" + error +
                    "): check INFLUX_TOKEN and the database's users; the points are kept";
  } else {
    result.reason = "answered " + status;
    if (!error.empty()) result.reason += " (" + error + ")";
    if (const std::string database = MissingDatabase(error);
        answer.status == 404 && !database.empty()) {
      result.reason += ": create it, for example with influx -execute 'CREATE DATABASE \"" +
                       database + "\"' or curl -XPOST 'http://" + std::string(server) +
                       "/query' --data-urlencode 'q=CREATE DATABASE \"" + database +
                       "\"'; the points are kept";
    }
  }
  return result;
}

InfluxTransport::InfluxTransport(InfluxTarget target, std::chrono::milliseconds timeout)
    : target_(std::move(target)), timeout_(timeout) {}

OutboxAnswer InfluxTransport::Send(const std::vector<std::string>& entries) {
  std::string body;
  std::size_t bytes = 0;
  for (const std::string& entry : entries) bytes += entry.size() + 1;
  body.reserve(bytes);
  for (const std::string& entry : entries) {
    body += entry;
    body += '\n';
  }
  std::vector<std::string> headers{"Content-Type: text/plain; charset=utf-8"};
  if (!target_.token.empty()) headers.push_back("Authorization: Token " + target_.token);
  const std::string& host = target_.url.host;
  const std::string server = (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" +
                             std::to_string(target_.url.port);
  return InfluxAnswer(HttpPost(target_.url, body, headers, timeout_), server);
}

}  // namespace forwarding
