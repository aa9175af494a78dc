#include "web/http_wire.hpp"

#include <algorithm>
#include <array>

#include "exports/jsonl_export.hpp"

namespace web {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// RFC 9110's token characters: a method or a header's name.
bool IsTokenChar(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = Lower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "%XY" becomes its byte; a "%" without two hex digits stays as it is. In a query (form
// encoding, as browsers and Python's urlencode write it) "+" is a blank.
std::string PercentDecoded(std::string_view text, bool plus_is_blank = false) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (plus_is_blank && text[i] == '+') {
      out.push_back(' ');
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string_view ReasonPhrase(int status) {
  struct Reason {
    int status;
    std::string_view text;
  };
  static constexpr std::array<Reason, 17> kReasons{{{200, "OK"},
                                                    {204, "No Content"},
                                                    {304, "Not Modified"},
                                                    {400, "Bad Request"},
                                                    {401, "Unauthorized"},
                                                    {403, "Forbidden"},
                                                    {404, "Not Found"},
                                                    {405, "Method Not Allowed"},
                                                    {408, "Request Timeout"},
                                                    {413, "Content Too Large"},
                                                    {414, "URI Too Long"},
                                                    {429, "Too Many Requests"},
                                                    {431, "Request Header Fields Too Large"},
                                                    {500, "Internal Server Error"},
                                                    {501, "Not Implemented"},
                                                    {503, "Service Unavailable"},
                                                    {505, "HTTP Version Not Supported"}}};
  for (const Reason& reason : kReasons) {
    if (reason.status == status) return reason.text;
  }
  return {};  // a reason phrase may be empty
}

bool HoldsLineEnd(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

RequestHeadReader::State RequestHeadReader::Feed(std::string_view bytes) {
  for (const char c : bytes) {
    if (state_ == State::kRefused) break;
    if (state_ == State::kComplete) {
      // Qt 6.4 would read the second of two requests that arrive together only once more
      // bytes come, which may be never.
      Refuse(400, "one request at a time: wait for each answer");
      break;
    }
    if (++bytes_ > limits_.max_bytes) {
      if (have_request_line_) {
        Refuse(431, "request header fields too large");
      } else {
        Refuse(414, "URI too long");
      }
      break;
    }
    // A control character ends the request at once: a TLS hello or other binary never waits
    // for a line end that may not come.
    if (IsControl(c) && c != '\r' && c != '\n') {
      Refuse(400, "a control character in the request");
      break;
    }
    if (c == '\n') {
      if (!line_.empty() && line_.back() == '\r') line_.pop_back();
      Line(line_);
      line_.clear();
      continue;
    }
    line_.push_back(c);
    // The method and the version add a few bytes to the URL.
    if (!have_request_line_ && line_.size() > limits_.max_target_bytes + 32) {
      Refuse(414, "URI too long");
    }
  }
  return state_;
}

void RequestHeadReader::Reset() {
  const HeadLimits limits = limits_;
  *this = RequestHeadReader(limits);
}

void RequestHeadReader::Refuse(int status, std::string reason) {
  state_ = State::kRefused;
  refusal_status_ = status;
  refusal_reason_ = std::move(reason);
  line_.clear();
  line_.shrink_to_fit();
}

void RequestHeadReader::Line(std::string_view line) {
  if (std::any_of(line.begin(), line.end(), IsControl)) {
    return Refuse(400, "a control character in the request");
  }
  if (!have_request_line_) {
    // Blank lines before a request are allowed (RFC 9112 2.2); the byte bound counts them.
    if (!line.empty()) RequestLine(line);
    return;
  }
  if (!line.empty()) return HeaderLine(line);
  state_ = State::kComplete;
  close_ = close_ || (http10_ && !keep_alive_);
}

void RequestHeadReader::RequestLine(std::string_view line) {
  have_request_line_ = true;
  const auto first = line.find(' ');
  const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    return Refuse(400, "not a request line");
  }
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (method.empty() || method.size() > 16 ||
      !std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
    return Refuse(400, "not a request line");
  }
  // Methods beyond the common ones (CONNECT, TRACE, WebDAV's) are refused here; the rest reach
  // the view, which answers anything but GET and HEAD with 405 itself.
  static constexpr std::array<std::string_view, 7> kMethods{"GET",    "HEAD",    "POST", "PUT",
                                                            "DELETE", "OPTIONS", "PATCH"};
  if (std::find(kMethods.begin(), kMethods.end(), method) == kMethods.end()) {
    return Refuse(405, "method not allowed");
  }
  if (target.size() > limits_.max_target_bytes) return Refuse(414, "URI too long");
  if (target.empty() || target.front() != '/' || target.find('#') != std::string_view::npos) {
    return Refuse(400, "not a request target");
  }
  if (version == "HTTP/1.0") {
    http10_ = true;
  } else if (version != "HTTP/1.1") {
    return Refuse(505, "HTTP/1.0 or HTTP/1.1 only");
  }
  request_ = RequestFromTarget(std::string(method), target, {});
}

void RequestHeadReader::HeaderLine(std::string_view line) {
  if (++header_lines_ > limits_.max_header_lines) {
    return Refuse(431, "too many header fields");
  }
  const auto colon = line.find(':');
  const std::string_view name = line.substr(0, colon);
  if (colon == std::string_view::npos || name.empty() ||
      !std::all_of(name.begin(), name.end(), IsTokenChar)) {
    // A line that starts with a blank continues the one before it: obsolete, not read here.
    return Refuse(400, "not a header field");
  }
  const std::string_view value = Trimmed(line.substr(colon + 1));
  if (SameWord(name, "authorization")) {
    request_.authorization = std::string(value);
  } else if (SameWord(name, "content-length")) {
    if (seen_content_length_) return Refuse(400, "two Content-Length fields");
    seen_content_length_ = true;
    if (value != "0") return Refuse(413, "a request with a body");
  } else if (SameWord(name, "transfer-encoding")) {
    return Refuse(413, "a request with a body");
  } else if (SameWord(name, "upgrade")) {
    return Refuse(400, "no protocol upgrade here");
  } else if (SameWord(name, "connection")) {
    for (std::size_t start = 0; start <= value.size();) {
      const auto comma = std::min(value.find(',', start), value.size());
      const std::string_view option = Trimmed(value.substr(start, comma - start));
      if (SameWord(option, "close")) close_ = true;
      if (SameWord(option, "keep-alive")) keep_alive_ = true;
      start = comma + 1;
    }
  }
}

WebRequest RequestFromTarget(std::string method, std::string_view target,
                             std::string authorization) {
  WebRequest request;
  request.method = std::move(method);
  request.authorization = std::move(authorization);
  const auto question = target.find('?');
  request.path = PercentDecoded(target.substr(0, question));
  if (question == std::string_view::npos) return request;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const auto amp = std::min(query.find('&'), query.size());
    const std::string_view pair = query.substr(0, amp);
    query.remove_prefix(std::min(amp + 1, query.size()));
    if (pair.empty()) continue;
    const auto equals = std::min(pair.find('='), pair.size());
    request.query.emplace_back(
        PercentDecoded(pair.substr(0, equals), true),
        PercentDecoded(pair.substr(std::min(equals + 1, pair.size())), true));
  }
  return request;
}

std::string AnswerBytes(const WebAnswer& answer, bool head_only, bool close) {
  std::string out;
  out.reserve(160 + (head_only ? 0 : answer.body.size()));
  out += "HTTP/1.1 " + std::to_string(answer.status) + " ";
  out += ReasonPhrase(answer.status);
  out += "\r\n";
  if (!answer.content_type.empty() && !HoldsLineEnd(answer.content_type)) {
    out += "Content-Type: " + answer.content_type + "\r\n";
  }
  out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
  for (const auto& [name, value] : answer.headers) {
    // A line end in a header would start another one.
    if (HoldsLineEnd(name) || HoldsLineEnd(value)) continue;
    out += name + ": " + value + "\r\n";
  }
  if (close) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head_only) out += answer.body;
  return out;
}

WebAnswer RefusalAnswer(int status, const std::string& reason) {
  WebAnswer answer;
  answer.status = status;
  answer.body = "{\"error\": ";
  exports::AppendJsonString(answer.body, reason);
  answer.body += "}";
  answer.headers = {{"Cache-Control", "no-store"}};
  if (status == 405) answer.headers.emplace_back("Allow", "GET, HEAD");
  return answer;
}

}  // namespace web
