#include "forwarding/sids_forwarder.hpp"

#include <cstdio>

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

std::string AnswerText(const SidsAnswer& answer) {
  if (answer.status == 0) return ": no answer (" + answer.reason + ")";
  std::string text = " answered " + std::to_string(answer.status);
  if (!answer.reason.empty()) text += " " + answer.reason;
  return text;
}

}  // namespace

struct SidsForwarder::Server {
  std::string url;
  std::string name;  // for log lines: the host, never the whole URL
  std::unique_ptr<SidsSpool> spool;
  bool in_flight = false;
  int failures = 0;  // attempts in a row that failed
  std::int64_t next_attempt_ms = 0;
  bool spool_error_reported = false;
};

std::string SpoolPath(const std::string& folder, std::string_view url) {
  char name[40];
  std::snprintf(name, sizeof name, "sids-spool-%016llx.txt",
                static_cast<unsigned long long>(UrlHash(url)));
  return Folder(folder) + name;
}

SidsForwarder::SidsForwarder(SidsSetup setup, std::string spool_folder, std::string version,
                             RetryPolicy policy, std::size_t spool_limit)
    : setup_(std::move(setup)),
      folder_(Folder(spool_folder)),
      version_(std::move(version)),
      policy_(policy),
      spool_limit_(spool_limit) {
  for (const std::string& notice : setup_.notices) Note(notice);
}

SidsForwarder::~SidsForwarder() = default;

bool SidsForwarder::SetEnabled(bool on) {
  if (on && !setup_.problem.empty()) {
    Note("SiDS forwarding off: " + setup_.problem);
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
    server->spool = std::make_unique<SidsSpool>(SpoolPath(folder_, url), url, spool_limit_);
    const SidsSpool& spool = *server->spool;
    if (spool.DamagedLines() > 0) {
      Note("SiDS " + server->name + ": " + std::to_string(spool.DamagedLines()) +
           " damaged line(s) of " + spool.Path() + " ignored");
    }
    NoteSpoolError(*server);
    Note("SiDS: forwarding to " + LoggedUrl(url) + ", " + std::to_string(spool.Size()) +
         " waiting");
    servers_.push_back(std::move(server));
  }
  return true;
}

void SidsForwarder::NoteSpoolError(Server& server) {
  if (server.spool_error_reported || server.spool->Error().empty()) return;
  server.spool_error_reported = true;
  Note("SiDS " + server.name + ": " + server.spool->Error() +
       "; frames wait in memory only until the program ends");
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
    if (const auto dropped = server->spool->Append(form)) {
      ++failed_;
      Note("SiDS " + server->name + ": spool full (" + std::to_string(spool_limit_) +
           " frames): oldest frame, of " + FormField(dropped->form, "timestamp") + ", dropped");
    }
    NoteSpoolError(*server);
  }
  return true;
}

std::vector<SidsForwarder::Request> SidsForwarder::DueRequests(std::int64_t now_ms) {
  std::vector<Request> due;
  if (!enabled_) return due;
  for (std::size_t i = 0; i < servers_.size(); ++i) {
    Server& server = *servers_[i];
    const SidsSpool::Entry* front = server.spool->Front();
    if (server.in_flight || front == nullptr || now_ms < server.next_attempt_ms) continue;
    server.in_flight = true;
    due.push_back({i, front->number, server.url, front->form});
  }
  return due;
}

void SidsForwarder::Answered(const Request& request, const SidsAnswer& answer,
                             std::int64_t now_ms) {
  if (request.server >= servers_.size()) return;
  Server& server = *servers_[request.server];
  server.in_flight = false;
  switch (ClassifyAnswer(answer.status)) {
    case AnswerKind::kDelivered:
      server.spool->Remove(request.number);
      ++sent_;
      if (server.failures > 0) {
        Note("SiDS " + server.name + ": delivering again after " + std::to_string(server.failures) +
             " failed attempt(s), " + std::to_string(server.spool->Size()) + " waiting");
      }
      server.failures = 0;
      server.next_attempt_ms = now_ms;
      break;
    case AnswerKind::kRetry: {
      ++server.failures;
      const std::chrono::milliseconds delay = RetryDelay(policy_, server.failures);
      server.next_attempt_ms = now_ms + delay.count();
      Note("SiDS " + server.name + AnswerText(answer) + "; " +
           std::to_string(server.spool->Size()) + " waiting, next attempt in " + Seconds(delay));
      break;
    }
    case AnswerKind::kDrop:
      server.spool->Remove(request.number);
      ++failed_;
      server.failures = 0;
      server.next_attempt_ms = now_ms;
      Note("SiDS " + server.name + AnswerText(answer) + ": frame of " +
           FormField(request.form, "timestamp") + " dropped");
      break;
  }
  NoteSpoolError(server);
}

std::optional<std::int64_t> SidsForwarder::NextAttemptAt() const {
  std::optional<std::int64_t> next;
  for (const auto& server : servers_) {
    if (server->in_flight || server->spool->Size() == 0) continue;
    if (!next || server->next_attempt_ms < *next) next = server->next_attempt_ms;
  }
  return next;
}

SidsCounts SidsForwarder::Counts() const {
  SidsCounts counts{sent_, 0, failed_};
  for (const auto& server : servers_) counts.waiting += server->spool->Size();
  return counts;
}

std::string SidsForwarder::QueueText() const {
  const SidsCounts counts = Counts();
  return "SiDS: " + std::to_string(counts.sent) + " sent, " + std::to_string(counts.waiting) +
         " waiting, " + std::to_string(counts.failed) + " failed";
}

std::vector<std::string> SidsForwarder::TakeNotices() {
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

}  // namespace forwarding
