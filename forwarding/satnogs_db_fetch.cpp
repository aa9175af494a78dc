#include "forwarding/satnogs_db_fetch.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/date_time.hpp"
#include "forwarding/http_get.hpp"
#include "sources/satnogs_mirror.hpp"

namespace forwarding {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A page of SatNOGS DB is a few hundred kB; the bound only stops a server that sends no end.
constexpr std::size_t kPageLimit = 16 * 1024 * 1024;
constexpr milliseconds kLongestWait = std::chrono::minutes(10);
constexpr milliseconds kLongestBackOff = std::chrono::minutes(1);
constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t SystemNowMs() {
  return std::chrono::duration_cast<milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool SleepFor(milliseconds span) {
  std::this_thread::sleep_for(span);
  return false;
}

std::int64_t FloorDiv(std::int64_t value, std::int64_t by) {
  return value / by - (value % by != 0 && value < 0 ? 1 : 0);
}

std::string Encoded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == ':') {
      out += "%3A";
    } else {
      out += c;
    }
  }
  return out;
}

// The URL of `rel="next"` in a Link header, "" when there is none.
//   <https://db.satnogs.org/api/telemetry/?cursor=cD0y&satellite=1>; rel="next", <..>; rel="prev"
std::string NextLink(std::string_view link) {
  while (!link.empty()) {
    const auto open = link.find('<');
    const auto close = link.find('>', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return {};
    const std::string_view url = link.substr(open + 1, close - open - 1);
    const auto next_entry = link.find('<', close);
    const std::string_view params = link.substr(close + 1, next_entry - close - 1);
    if (params.find("rel=\"next\"") != std::string_view::npos ||
        params.find("rel=next") != std::string_view::npos) {
      return std::string(url);
    }
    if (next_entry == std::string_view::npos) return {};
    link.remove_prefix(next_entry);
  }
  return {};
}

// Whether `url` is on the API's server (scheme, host and port): the token goes nowhere else.
bool SameServer(const std::string& url, const std::string& api) {
  HttpUrl a;
  HttpUrl b;
  return ParseWebUrl(url, a).empty() && ParseWebUrl(api, b).empty() && a.tls == b.tls &&
         a.host == b.host && a.port == b.port;
}

// Retry-After in seconds (the API sends a number; an HTTP date is read as a minute).
milliseconds RetryAfter(std::string_view value) {
  long long secs = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), secs);
  if (value.empty() || ec != std::errc() || end != value.data() + value.size() || secs < 0) {
    return seconds(60);
  }
  return std::min<milliseconds>(seconds(secs), kLongestWait);
}

std::string SecondsText(milliseconds span) {
  return std::to_string((span.count() + 999) / 1000) + " s";
}

// The span of a run that stopped, left in the folder until a run covers it: "START END" in ms
// since 1970, START "all" for the whole history.
struct ResumeSpan {
  std::optional<std::int64_t> start;
  std::int64_t end = 0;
  // Whether a complete run of [start, end] leaves nothing of this span unread.
  bool CoveredBy(const std::optional<std::int64_t>& from, std::int64_t to) const {
    return (!from || (start && *from <= *start)) && to >= end;
  }
};

struct ResumeMark {
  std::string path;
  std::optional<ResumeSpan> Read() const {
    std::ifstream in(path);
    std::string first;
    ResumeSpan span;
    if (!(in >> first >> span.end)) return std::nullopt;
    if (first != "all") {
      std::int64_t ms = 0;
      const auto [end, ec] = std::from_chars(first.data(), first.data() + first.size(), ms);
      if (ec != std::errc() || end != first.data() + first.size()) return std::nullopt;
      span.start = ms;
    }
    return span;
  }
  bool Write(const ResumeSpan& span) const {
    // Hidden, and written whole before it takes the mark's place: a killed run leaves either mark.
    const auto slash = path.rfind('/');
    const std::string temporary =
        path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".part";
    {
      std::ofstream out(temporary, std::ios::trunc);
      out << (span.start ? std::to_string(*span.start) : std::string("all")) << ' ' << span.end
          << '\n';
      if (!out.flush()) return false;
    }
    return std::rename(temporary.c_str(), path.c_str()) == 0;
  }
  void Remove() const { ::unlink(path.c_str()); }
};

// One run: the requests, their waits, and the day being gathered.
class FetchRun final {
 public:
  explicit FetchRun(const SatnogsFetchOptions& options)
      : options_(options),
        mirror_(options.folder, options.norad),
        mark_{options.folder + "/satnogs-" + std::to_string(options.norad) + ".resume"} {}

  SatnogsFetchResult Run();

 private:
  enum class Outcome { kPage, kStop };
  // Gets one page, waiting out 429s and trying again after failures.
  Outcome Get(const std::string& url, HttpGetAnswer& answer);
  bool Wait(milliseconds span, std::string why);
  bool Report() { return options_.progress && options_.progress(result_.counts); }
  // Adds the day gathered so far; false when the mirror could not take it.
  bool FlushDay();
  bool Take(std::vector<sources::SatnogsFrame>& frames);
  SatnogsFetchResult Stop(std::string why) {
    if (!day_.empty() && !FlushDay() && !result_.failure.empty()) why = result_.failure;
    result_.failure = std::move(why);
    result_.resume_ms = uncovered_ ? uncovered_->start : start_;
    result_.resume_text = result_.resume_ms ? SatnogsIsoTime(*result_.resume_ms) : "the beginning";
    return Finish();
  }
  SatnogsFetchResult Finish() {
    std::sort(result_.files.begin(), result_.files.end());
    result_.files.erase(std::unique(result_.files.begin(), result_.files.end()),
                        result_.files.end());
    result_.counts.waiting.clear();
    return std::move(result_);
  }

  const SatnogsFetchOptions& options_;
  sources::SatnogsMirror mirror_;
  SatnogsFetchResult result_;
  ResumeMark mark_;
  // The span a stopped run left, when this run does not cover it: kept as it is, and where the
  // next run goes on.
  std::optional<ResumeSpan> uncovered_;
  bool mark_written_ = false;  // before the first frame is added, so a refused run writes nothing
  std::optional<std::int64_t> start_;
  std::int64_t end_ = 0;
  std::vector<sources::SatnogsFrame> day_;
  std::int64_t day_number_ = 0;
};

bool FetchRun::Wait(milliseconds span, std::string why) {
  result_.counts.waiting = std::move(why);
  if (Report()) return true;
  const bool cancelled = options_.wait ? options_.wait(span) : SleepFor(span);
  result_.counts.waiting.clear();
  return cancelled;
}

FetchRun::Outcome FetchRun::Get(const std::string& url, HttpGetAnswer& answer) {
  HttpUrl parsed;
  if (const std::string error = ParseWebUrl(url, parsed); !error.empty()) {
    result_.failure = "the API address " + url + ": " + error;
    return Outcome::kStop;
  }
  const std::vector<std::string> headers{"Authorization: Token " + options_.token};
  int failures = 0;
  int throttled = 0;
  milliseconds back_off = seconds(1);
  for (;;) {
    answer = HttpGet(parsed, headers, options_.request_timeout, kPageLimit);
    if (answer.status == 200 && answer.body_whole) return Outcome::kPage;
    if (answer.status == 200 && answer.body_cut) {
      result_.failure = "a page larger than 16 MiB: not a page of SatNOGS DB's API";
      return Outcome::kStop;
    }
    if (answer.status == 401 || answer.status == 403) {
      result_.token_refused = true;
      result_.failure = SatnogsTokenRefusal(answer.status, answer.reason);
      return Outcome::kStop;
    }
    std::string why;
    if (answer.status == 429) {
      if (++throttled > options_.retries) {
        result_.failure = "SatNOGS DB kept asking to wait (429), " + std::to_string(throttled) +
                          " times in a row";
        return Outcome::kStop;
      }
      const milliseconds asked = RetryAfter(answer.retry_after);
      if (Wait(asked, "429: waiting " + SecondsText(asked) + " as asked")) {
        result_.failure = "cancelled";
        return Outcome::kStop;
      }
      continue;
    }
    if (answer.status >= 500 || answer.status == 0 ||
        (answer.status == 200 && !answer.body_whole)) {
      why = answer.status == 0     ? answer.reason
            : answer.status == 200 ? "page cut short: " + answer.reason
                                   : std::to_string(answer.status) + " " + answer.reason;
    } else {
      result_.failure =
          "SatNOGS DB answered " + std::to_string(answer.status) + " " + answer.reason;
      return Outcome::kStop;
    }
    if (++failures > options_.retries) {
      result_.failure = why + " (tried " + std::to_string(failures) + " times)";
      return Outcome::kStop;
    }
    if (Wait(back_off, why + ": trying again in " + SecondsText(back_off))) {
      result_.failure = "cancelled";
      return Outcome::kStop;
    }
    back_off = std::min(back_off * 2, kLongestBackOff);
  }
}

bool FetchRun::FlushDay() {
  if (!mark_written_ && !uncovered_) {
    std::error_code ignored;  // the mirror says why a folder cannot be made
    std::filesystem::create_directories(options_.folder, ignored);
    mark_written_ = mark_.Write({start_, end_});
    if (!mark_written_) {
      result_.failure = "cannot write " + mark_.path;
      return false;
    }
  }
  std::stable_sort(day_.begin(), day_.end(),
                   [](const auto& a, const auto& b) { return a.time_ms < b.time_ms; });
  const sources::MirrorAdded added = mirror_.Add(day_);
  day_.clear();
  result_.counts.added += added.added;
  result_.files.insert(result_.files.end(), added.files.begin(), added.files.end());
  if (!added.failure.empty()) result_.failure = added.failure;
  return added.failure.empty();
}

// Pages come newest first: a frame of another day ends the day gathered so far.
bool FetchRun::Take(std::vector<sources::SatnogsFrame>& frames) {
  for (sources::SatnogsFrame& frame : frames) {
    const std::int64_t day = FloorDiv(frame.time_ms, kDayMs);
    if (!day_.empty() && day != day_number_ && !FlushDay()) return false;
    day_number_ = day;
    day_.push_back(std::move(frame));
  }
  return true;
}

SatnogsFetchResult FetchRun::Run() {
  const std::optional<std::int64_t> held = mirror_.NewestHeldMs();
  const std::optional<ResumeSpan> left = mark_.Read();
  end_ = options_.until_ms.value_or(options_.now_ms ? options_.now_ms() : SystemNowMs());
  if (options_.since_ms) {
    start_ = options_.since_ms;
  } else if (left) {
    start_ = left->start;
  } else if (held) {
    start_ = *held - sources::kSatnogsOverlapMs;
  }
  if (left && !left->CoveredBy(start_, end_)) uncovered_ = left;
  const std::int64_t end = end_;
  std::string url = options_.api;
  while (url.ends_with('/')) url.pop_back();
  url += "/telemetry/?satellite=" + std::to_string(options_.norad);
  if (start_) url += "&start=" + Encoded(SatnogsIsoTime(*start_));
  url += "&end=" + Encoded(SatnogsIsoTime(end + 999));

  while (!url.empty()) {
    HttpGetAnswer answer;
    if (Get(url, answer) == Outcome::kStop) return Stop(result_.failure);
    std::string error;
    std::optional<sources::SatnogsPage> page = sources::ParseSatnogsPage(answer.body, error);
    if (!page) return Stop("page " + std::to_string(result_.counts.pages + 1) + ": " + error);
    ++result_.counts.pages;
    result_.counts.frames += page->frames.size();
    result_.counts.skipped += page->skipped;
    if (!Take(page->frames)) return Stop(result_.failure);
    if (Report()) return Stop("cancelled");
    url = NextLink(answer.link);
    if (!url.empty() && !SameServer(url, options_.api)) {
      return Stop("the next page is announced on another server than " + options_.api +
                  ": not followed, so that the token goes to no one else");
    }
  }
  if (!day_.empty() && !FlushDay()) return Stop(result_.failure);
  // A mark this run covered is done with, whether this run wrote it or found it.
  if (mark_written_ || (left && !uncovered_)) mark_.Remove();
  result_.complete = true;
  Report();
  return Finish();
}

}  // namespace

std::string SatnogsTokenRefusal(int status, const std::string& reason) {
  return "SatNOGS DB refused the token (" + std::to_string(status) + " " + reason +
         "): check SATNOGS_DB_TOKEN (or --token-file)";
}

std::string SatnogsIsoTime(std::int64_t ms) {
  const core::CivilTime civil = core::ToCivil(core::DateTime{FloorDiv(ms, 1000)});
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", civil.year, civil.month,
                civil.day, civil.hour, civil.minute, civil.second);
  return text;
}

SatnogsFetchResult FetchSatnogs(const SatnogsFetchOptions& options) {
  return FetchRun(options).Run();
}

}  // namespace forwarding
