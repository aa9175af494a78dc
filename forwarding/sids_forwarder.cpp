#include "forwarding/sids_forwarder.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <unordered_set>

#include "forwarding/capture_mark.hpp"
#include "forwarding/sids_form.hpp"

namespace forwarding {

namespace {

// FNV-1a: a stable name for a URL, for which a file name could hold none of its characters.
std::uint64_t UrlHash(std::string_view url) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : url) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

std::string Folder(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string Seconds(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

constexpr int kLongestFrameWaitStep = 3;

SpoolOptions SpoolLimit(std::size_t limit) {
  SpoolOptions options;
  options.limit = limit;
  return options;
}

std::string AnswerText(const SidsAnswer& answer) {
  if (answer.status == 0) return ": no answer (" + EscapedText(answer.reason) + ")";
  std::string text = " answered " + std::to_string(answer.status);
  if (!answer.reason.empty()) text += " " + EscapedText(answer.reason);
  if (answer.status >= 300 && answer.status <= 399) {
    text += " (to " + (answer.location.empty() ? "nowhere" : LoggedUrl(answer.location)) + ")";
  }
  return text;
}

// What the operator can mend when a server refuses the sender rather than the frame.
std::string RefusalHint(int status) {
  if (status == 401) {
    return "; the server asks who sends: its user name and password go into SIDS_URL "
           "(https://USER:PASSWORD@host/...)";
  }
  if (status == 403) {
    return "; the server refuses this station: check CALLSIGN and SIDS_URL, or ask the "
           "server's operators";
  }
  return {};
}

}  // namespace

struct SidsForwarder::Server {
  struct Held {
    int failures = 0;  // attempts of this form that failed
    std::int64_t until_ms = 0;
  };
  std::string url;
  std::string name;  // for log lines: the host, never the whole URL
  std::unique_ptr<SidsSpool> spool;
  std::set<std::uint64_t> in_flight;
  std::map<std::uint64_t, Held> held;        // forms that wait after a failure
  std::set<std::uint64_t> timed_out;         // forms whose last attempt ran out of time
  int failures = 0;                          // answers in a row that failed
  std::int64_t next_attempt_ms = 0;          // the whole server waits until then
  std::optional<std::int64_t> mark_written;  // the spool's capture mark (capture_mark.hpp)

  void SaveMark() {
    const std::optional<std::int64_t> mark = spool->Mark();
    // A mark that cannot be written stays as it was: the older one loses nothing.
    if (mark && mark != mark_written && WriteCaptureMark(spool->Path(), *mark)) {
      mark_written = mark;
    }
  }

  void Forget(std::uint64_t number) {
    held.erase(number);
    timed_out.erase(number);
  }
};

std::string SpoolPath(const std::string& folder, std::string_view url) {
  char name[40];
  std::snprintf(name, sizeof name, "sids-spool-%016llx.txt",
                static_cast<unsigned long long>(UrlHash(url)));
  return Folder(folder) + name;
}

SidsForwarder::SidsForwarder(SidsSetup setup, std::string spool_folder, std::string version,
                             RetryPolicy policy, SpoolOptions spool)
    : setup_(std::move(setup)),
      folder_(Folder(spool_folder)),
      version_(std::move(version)),
      policy_(policy),
      spool_options_(std::move(spool)) {
  for (const std::string& notice : setup_.notices) Note(notice);
  spool_options_.describe = [](const std::string& form) {
    return "of " + FormField(form, "timestamp");
  };
}

SidsForwarder::SidsForwarder(SidsSetup setup, std::string spool_folder, std::string version,
                             RetryPolicy policy, std::size_t spool_limit)
    : SidsForwarder(std::move(setup), std::move(spool_folder), std::move(version), policy,
                    SpoolLimit(spool_limit)) {}

SidsForwarder::~SidsForwarder() {
  for (auto& server : servers_) server->SaveMark();
}

bool SidsForwarder::SetEnabled(bool on) {
  if (on && !setup_.problem.empty()) {
    Note(SidsOffText(setup_));
    on = false;
  }
  if (on && servers_.empty() && !OpenSpools()) on = false;
  enabled_ = on;
  return enabled_;
}

bool SidsForwarder::OpenSpools() {
  lock_ = std::make_unique<SpoolLock>(folder_ + "sids-spool.lock");
  if (!lock_->Held()) {
    Note("SiDS forwarding off: " + lock_->Error());
    lock_.reset();
    return false;
  }
  for (const std::string& url : setup_.servers) {
    auto server = std::make_unique<Server>();
    server->url = url;
    server->name = ServerName(url);
    // The file is named after the whole URL, so that a spool left by an earlier run is found;
    // its title shows no password.
    server->spool =
        std::make_unique<SidsSpool>(SpoolPath(folder_, url), LoggedUrl(url), spool_options_);
    const SidsSpool& spool = *server->spool;
    if (spool.DamagedLines() > 0) {
      Note("SiDS " + server->name + ": " + std::to_string(spool.DamagedLines()) +
           " damaged line(s) of " + spool.Path() + " ignored");
    }
    TakeSpoolNotices(*server);
    Replay(*server);
    Note("SiDS: forwarding to " + LoggedUrl(url) + ", " + std::to_string(spool.Size()) +
         " waiting");
    servers_.push_back(std::move(server));
  }
  return true;
}

void SidsForwarder::Replay(Server& server) {
  const std::optional<std::int64_t> mark = StartCaptureMark(server.spool->Path());
  if (!mark) return;
  std::unordered_set<std::string> waiting;
  for (std::size_t k = 0; k < server.spool->Size(); ++k) waiting.insert(server.spool->At(k).form);
  std::size_t queued = 0;
  ReplayCapturedFrames(
      folder_, *mark,
      [&](const std::string& satellite, std::int64_t unix_ms, const std::string& frame) {
        const std::optional<std::uint32_t> norad = NoradIdOf(setup_, satellite);
        if (!norad) return;
        std::string form = SidsForm(setup_.station, {*norad, unix_ms, frame}, version_);
        server.spool->KeepMarkAtLeast(unix_ms);  // in the spool already or from now on
        if (waiting.contains(form)) return;
        if (const auto dropped = server.spool->Append(std::move(form), unix_ms)) {
          ++failed_;
          server.Forget(dropped->number);
        }
        ++queued;
      });
  // Without a beacon this run, the mark stays where it was rather than going back to none.
  server.spool->KeepMarkAtLeast(*mark);
  TakeSpoolNotices(server);
  if (queued > 0) {
    Note("SiDS " + server.name + ": " + std::to_string(queued) +
         " frame(s) captured after the mark queued again from the captures");
  }
}

void SidsForwarder::TakeSpoolNotices(Server& server) {
  for (const std::string& notice : server.spool->TakeNotices()) {
    Note("SiDS " + server.name + ": " + notice);
  }
}

void SidsForwarder::RetrySpools() {
  for (auto& server : servers_) {
    server->spool->Retry();
    TakeSpoolNotices(*server);
    server->SaveMark();
  }
}

std::size_t SidsForwarder::InFlightLimit(const Server& server) const {
  // A server that seems away is tried with one request until one works.
  if (server.failures >= policy_.failures_before_pause) return 1;
  return static_cast<std::size_t>(std::max(1, policy_.requests_in_flight));
}

bool SidsForwarder::Offer(const sources::LiveFrameOutcome& outcome) {
  if (!enabled_ || !outcome.decoded || outcome.satellite.empty()) return false;
  const std::optional<std::uint32_t> norad = NoradIdOf(setup_, outcome.satellite);
  if (!norad) {
    if (unnumbered_reported_.insert(outcome.satellite).second) {
      const std::string key = outcome.satellite == "PELIKO-5" ? "NORAD_PELIKO5" : "NORAD_ORVANIX";
      Note("SiDS: conf.ini sets no " + key + ": " + outcome.satellite +
           " beacons are not forwarded");
    }
    return false;
  }
  const std::string form =
      SidsForm(setup_.station, {*norad, outcome.reception_unix_ms, outcome.frame}, version_);
  for (auto& server : servers_) {
    if (const auto dropped = server->spool->Append(form, outcome.reception_unix_ms)) {
      ++failed_;
      server->Forget(dropped->number);
    }
    TakeSpoolNotices(*server);
  }
  return true;
}

std::vector<SidsForwarder::Request> SidsForwarder::DueRequests(std::int64_t now_ms) {
  std::vector<Request> due;
  if (!enabled_) return due;
  for (std::size_t i = 0; i < servers_.size(); ++i) {
    Server& server = *servers_[i];
    if (now_ms < server.next_attempt_ms) continue;
    const std::size_t limit = InFlightLimit(server);
    const SidsSpool& spool = *server.spool;
    // Only the forms on their way or waiting are passed over, so the walk stays short.
    for (std::size_t k = 0; k < spool.Size() && server.in_flight.size() < limit; ++k) {
      const SidsSpool::Entry& entry = spool.At(k);
      if (server.in_flight.contains(entry.number)) continue;
      const auto held = server.held.find(entry.number);
      if (held != server.held.end() && now_ms < held->second.until_ms) continue;
      server.in_flight.insert(entry.number);
      due.push_back({i, entry.number, server.url, entry.form});
    }
  }
  return due;
}

void SidsForwarder::Answered(const Request& request, const SidsAnswer& answer,
                             std::int64_t now_ms) {
  if (request.server >= servers_.size()) return;
  Server& server = *servers_[request.server];
  server.in_flight.erase(request.number);
  switch (ClassifyAnswer(answer.status)) {
    case AnswerKind::kDelivered:
      server.spool->Remove(request.number);
      ++sent_;
      if (server.timed_out.contains(request.number)) {
        ++maybe_twice_;
        Note("SiDS " + server.name + ": frame of " + FormField(request.form, "timestamp") +
             " accepted after an attempt that ran out of time; the server may hold it twice");
      }
      server.Forget(request.number);
      // A single failure among successes is said by its own line already.
      if (server.failures > 1) {
        Note("SiDS " + server.name + ": delivering again after " + std::to_string(server.failures) +
             " failed attempt(s), " + std::to_string(server.spool->Size()) + " waiting");
      }
      server.failures = 0;
      server.next_attempt_ms = now_ms;
      break;
    case AnswerKind::kRetry:
    case AnswerKind::kPause: {
      if (answer.timed_out) server.timed_out.insert(request.number);
      // Answers that come in while the server already waits add nothing to its wait.
      if (now_ms >= server.next_attempt_ms) ++server.failures;
      Server::Held& held = server.held[request.number];
      ++held.failures;
      // While the server answers others, a frame's own failures are chance: its wait grows only
      // a little (5, 10, 20 s), and the long waits are the server's.
      std::chrono::milliseconds delay =
          RetryDelay(policy_, std::min(held.failures, kLongestFrameWaitStep));
      if (server.failures >= policy_.failures_before_pause) {
        delay = RetryDelay(policy_, server.failures - policy_.failures_before_pause + 1);
        server.next_attempt_ms = std::max(server.next_attempt_ms, now_ms + delay.count());
      }
      held.until_ms = now_ms + delay.count();
      last_failure_ = server.name + AnswerText(answer);
      Note("SiDS " + server.name + AnswerText(answer) + "; " +
           std::to_string(server.spool->Size()) + " waiting, next attempt in " + Seconds(delay));
      break;
    }
    case AnswerKind::kDrop:
      server.spool->Remove(request.number);
      server.Forget(request.number);
      ++failed_;
      server.failures = 0;
      last_failure_ = server.name + AnswerText(answer) + ": dropped";
      server.next_attempt_ms = now_ms;
      Note("SiDS " + server.name + AnswerText(answer) + ": frame of " +
           FormField(request.form, "timestamp") + " dropped" + RefusalHint(answer.status));
      break;
  }
  TakeSpoolNotices(server);
}

std::optional<std::int64_t> SidsForwarder::NextAttemptAt(std::int64_t now_ms) const {
  std::optional<std::int64_t> next;
  const auto consider = [&next](std::int64_t at) {
    if (!next || at < *next) next = at;
  };
  for (const auto& server : servers_) {
    // A server with all its requests on their way is woken by their answers.
    if (server->spool->Size() == 0 || server->in_flight.size() >= InFlightLimit(*server)) {
      continue;
    }
    if (now_ms < server->next_attempt_ms) {
      consider(server->next_attempt_ms);
      continue;
    }
    for (const auto& [number, held] : server->held) {
      if (held.until_ms > now_ms && !server->in_flight.contains(number)) consider(held.until_ms);
    }
  }
  return next;
}

bool SidsForwarder::Delivering() const {
  return std::any_of(servers_.begin(), servers_.end(), [](const auto& server) {
    return server->spool->Size() > 0 && server->failures == 0;
  });
}

SidsCounts SidsForwarder::Counts() const {
  SidsCounts counts{sent_, 0, failed_, maybe_twice_, false, last_failure_};
  for (const auto& server : servers_) {
    counts.waiting += server->spool->Size();
    counts.failing = counts.failing || server->failures > 0;
  }
  return counts;
}

std::string SidsForwarder::QueueText() const {
  const SidsCounts counts = Counts();
  std::string text = "SiDS: " + std::to_string(counts.sent) + " sent, " +
                     std::to_string(counts.waiting) + " waiting, " + std::to_string(counts.failed) +
                     " failed";
  if (counts.maybe_twice > 0) text += ", " + std::to_string(counts.maybe_twice) + " maybe twice";
  for (const auto& server : servers_) text += UnsavedText(*server->spool);
  return text;
}

std::vector<std::string> SidsForwarder::TakeNotices() {
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

}  // namespace forwarding
