#include "forwarding/http_answer_reader.hpp"

#include <algorithm>
#include <charconv>

namespace forwarding {

namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "HTTP/1.1 404 Not Found" => 404 and "Not Found"; 0 when it is no status line.
int ReadStatusLine(std::string_view line, std::string& reason) {
  if (!line.starts_with("HTTP/") || line.size() < 12 || !IsDigit(line[5]) || line[6] != '.' ||
      !IsDigit(line[7]) || line[8] != ' ') {
    return 0;
  }
  int status = 0;
  const auto [end, ec] = std::from_chars(line.data() + 9, line.data() + 12, status);
  if (ec != std::errc() || end != line.data() + 12 || status < 100) return 0;
  if (line.size() > 12 && line[12] != ' ') return 0;
  reason = std::string(line.size() > 13 ? line.substr(13) : std::string_view());
  return status;
}

// Content-Length's value, of one header or several that agree ("12", "12, 12"); -1 when bad.
std::int64_t ContentLength(const std::vector<std::pair<std::string, std::string>>& headers) {
  std::int64_t length = -1;
  for (const auto& [name, value] : headers) {
    if (name != "content-length") continue;
    std::string_view values = value;
    while (!values.empty()) {
      const auto comma = values.find(',');
      const std::string_view digits = Trimmed(values.substr(0, comma));
      values = comma == std::string_view::npos ? std::string_view() : values.substr(comma + 1);
      std::int64_t one = 0;
      const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), one);
      if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
          (length >= 0 && one != length)) {
        return -2;
      }
      length = one;
    }
  }
  return length;
}

}  // namespace

HttpAnswerReader::Progress HttpAnswerReader::Feed(std::string_view bytes) {
  while (!bytes.empty() && progress_ == Progress::kReading) {
    switch (phase_) {
      case Phase::kStatus:
        if (TakeLine(bytes)) OnStatusLine();
        break;
      case Phase::kHead:
      case Phase::kTrailer:
        if (TakeLine(bytes)) OnHeaderLine();
        break;
      case Phase::kChunkSize:
        if (TakeLine(bytes)) OnChunkSizeLine();
        break;
      case Phase::kChunkEnd:
        if (TakeLine(bytes)) {
          if (!line_.empty()) return Fail("chunk longer than its size");
          phase_ = Phase::kChunkSize;
        }
        break;
      case Phase::kFixedBody:
      case Phase::kChunkData: {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, bytes.size()));
        if (!KeepBody(bytes.substr(0, n))) return End(Progress::kBoundReached);
        bytes.remove_prefix(n);
        left_ -= n;
        if (left_ == 0 && phase_ == Phase::kFixedBody) return End(Progress::kComplete);
        if (left_ == 0) phase_ = Phase::kChunkEnd;
        break;
      }
      case Phase::kCloseBody:
        if (!KeepBody(bytes)) return End(Progress::kBoundReached);
        bytes = {};
        break;
      case Phase::kDone:
        return progress_;
    }
  }
  return progress_;
}

HttpAnswerReader::Progress HttpAnswerReader::Close() {
  if (progress_ != Progress::kReading) return progress_;
  if (phase_ == Phase::kCloseBody) return End(Progress::kComplete);
  if (phase_ == Phase::kStatus && line_.empty()) return Fail("connection closed without an answer");
  return Fail("connection closed before the answer ended");
}

std::string HttpAnswerReader::Header(std::string_view name) const {
  const std::string lower = Lower(name);
  for (const auto& [key, value] : headers_) {
    if (key == lower) return value;
  }
  return {};
}

bool HttpAnswerReader::TakeLine(std::string_view& bytes) {
  const auto end = bytes.find('\n');
  const std::size_t take = end == std::string_view::npos ? bytes.size() : end;
  if (line_.size() + take > kHttpHeadLimit) {
    Fail("a line of the answer is longer than " + std::to_string(kHttpHeadLimit) + " bytes");
    return false;
  }
  line_.append(bytes.substr(0, take));
  bytes.remove_prefix(end == std::string_view::npos ? take : take + 1);
  if (end == std::string_view::npos) return false;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

void HttpAnswerReader::OnStatusLine() {
  status_ = ReadStatusLine(line_, reason_);
  if (status_ == 0) {
    Fail("not an HTTP answer");
    return;
  }
  head_bytes_ = line_.size();
  line_.clear();
  phase_ = Phase::kHead;
}

void HttpAnswerReader::OnHeaderLine() {
  head_bytes_ += line_.size() + 2;
  if (head_bytes_ > kHttpHeadLimit) {
    Fail("the answer's head is longer than " + std::to_string(kHttpHeadLimit) + " bytes");
    return;
  }
  if (line_.empty()) {
    if (phase_ == Phase::kTrailer) {
      End(Progress::kComplete);
    } else if (status_ < 200 && status_ != 101) {
      // "100 Continue" and the like come before the real answer.
      headers_.clear();
      phase_ = Phase::kStatus;
    } else {
      StartBody();
    }
    return;
  }
  const auto colon = line_.find(':');
  if (colon == std::string::npos || colon == 0 || kBlanks.find(line_[0]) != std::string::npos) {
    Fail("bad header line");
    return;
  }
  // A trailer's fields say nothing we use: they are only read past.
  if (phase_ == Phase::kHead) {
    headers_.emplace_back(Lower(std::string_view(line_).substr(0, colon)),
                          std::string(Trimmed(std::string_view(line_).substr(colon + 1))));
  }
  line_.clear();
}

void HttpAnswerReader::StartBody() {
  line_.clear();
  if (status_ == 204 || status_ == 304) {
    End(Progress::kComplete);
    return;
  }
  const std::string coding = Lower(Header("transfer-encoding"));
  if (!coding.empty()) {
    // Chunked is the last coding applied, or the body runs until the server closes.
    const std::string_view last = Trimmed(std::string_view(coding).substr(coding.rfind(',') + 1));
    phase_ = last == "chunked" ? Phase::kChunkSize : Phase::kCloseBody;
    return;
  }
  const std::int64_t length = ContentLength(headers_);
  if (length == -2) {
    Fail("bad Content-Length");
  } else if (length < 0) {
    phase_ = Phase::kCloseBody;
  } else if (length == 0) {
    End(Progress::kComplete);
  } else {
    left_ = static_cast<std::uint64_t>(length);
    phase_ = Phase::kFixedBody;
  }
}

void HttpAnswerReader::OnChunkSizeLine() {
  // "1a3f", "1a3f;name=value": the extensions say nothing we use.
  const std::string_view size_text = Trimmed(std::string_view(line_).substr(0, line_.find(';')));
  std::uint64_t size = 0;
  const auto [end, ec] =
      std::from_chars(size_text.data(), size_text.data() + size_text.size(), size, 16);
  if (size_text.empty() || ec != std::errc() || end != size_text.data() + size_text.size()) {
    Fail("bad chunk size");
    return;
  }
  line_.clear();
  left_ = size;
  phase_ = size == 0 ? Phase::kTrailer : Phase::kChunkData;
}

bool HttpAnswerReader::KeepBody(std::string_view bytes) {
  const std::size_t room = body_limit_ - body_.size();
  body_.append(bytes.substr(0, room));
  return bytes.size() <= room;
}

HttpAnswerReader::Progress HttpAnswerReader::Fail(std::string why) {
  error_ = std::move(why);
  return End(Progress::kMalformed);
}

HttpAnswerReader::Progress HttpAnswerReader::End(Progress progress) {
  progress_ = progress;
  phase_ = Phase::kDone;
  line_.clear();
  line_.shrink_to_fit();
  return progress_;
}

}  // namespace forwarding
