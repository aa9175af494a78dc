#include "core/pass_list.hpp"

#include <algorithm>
#include <cstdio>

#include "core/reception_time.hpp"
#include "core/session.hpp"

namespace core {

namespace {

// "2022-07-20 10:00:00": the reception time to the second, the column's name saying UTC.
std::string PassTime(double seconds) {
  const std::string text = UtcText(seconds);
  return text.substr(0, std::min<std::size_t>(text.size(), 19));
}

// "127.0.0.1:8001, /dev/ttyUSB0": the receivers in the order they first heard the pass.
std::string JoinedSources(const std::vector<std::string>& sources) {
  std::string text;
  for (const std::string& source : sources) {
    if (!text.empty()) text += ", ";
    text += source;
  }
  return text;
}

}  // namespace

std::array<std::string, kPassColumnCount> PassColumns(const PassSummary& pass) {
  const std::string_view satellite = SatelliteText(pass.satellite);
  char completeness[32];
  std::snprintf(completeness, sizeof completeness, "%.1f", pass.Completeness());
  return {satellite.empty() ? std::string("other") : std::string(satellite),
          PassTime(pass.start),
          PassTime(pass.end),
          std::to_string(pass.beacons),
          std::to_string(pass.expected),
          completeness,
          std::to_string(pass.resets),
          std::to_string(pass.alarms),
          JoinedSources(pass.sources)};
}

void PassList::Start(const Session& session) {
  generation_ = session.records.Generation();
  seen_ = 0;
  started_ = true;
  tracker_ = PassTracker(gap_);
  limits_ = LimitWatch(session.alarms.Limits());
  open_ = {};
  closed_.clear();
  open_list_.clear();
}

void PassList::AddClosed(const PassSummary& pass) {
  Open& open = open_[static_cast<std::size_t>(pass.satellite)];
  ListedPass listed{pass, open.first_record, open.last_record};
  open.active = false;
  // Passes close in the order their satellites are heard again, nearly their order of start.
  const auto at = std::upper_bound(
      closed_.begin(), closed_.end(), pass.start,
      [](double start, const ListedPass& other) { return start < other.summary.start; });
  closed_.insert(at, listed);
}

void PassList::ListOpen() {
  open_list_.clear();
  PassTracker copy = tracker_;  // finishing a copy leaves the open passes open
  copy.Finish([this](const PassSummary& pass) {
    const Open& open = open_[static_cast<std::size_t>(pass.satellite)];
    open_list_.push_back({pass, open.first_record, open.last_record});
  });
}

bool PassList::CatchUp(const Session& session) {
  const RecordStore& store = session.records;
  const bool new_generation = store.Generation() != generation_;
  const bool restarted = !started_ || (new_generation && !newest_only_);
  if (restarted) {
    Start(session);
  } else if (new_generation) {
    generation_ = store.Generation();
    seen_ = 0;
  }
  const int records = store.RecordCount();
  if (seen_ >= records) return restarted;
  for (int n = seen_ + 1; n <= records; ++n) {
    const TelemetryRecord& record = *store.Slot(n);
    const std::optional<double> seconds =
        ReceptionSeconds(record.rx_time.view(), session.date_format);
    if (!seconds) continue;  // a record without a reception time belongs to no pass
    tracker_.Observe(
        record.satellite, record.values, *seconds,
        [this](const PassSummary& pass) { AddClosed(pass); },
        session.receivers.Name(record.receiver));
    Open& open = open_[static_cast<std::size_t>(record.satellite)];
    if (!open.active) open = {true, n, n};
    open.last_record = n;
    changes_.clear();
    limits_.Observe(record.satellite, record.values, changes_);
    for (std::size_t i = 0; i < changes_.size(); ++i) tracker_.CountAlarm(record.satellite);
  }
  seen_ = records;
  ListOpen();
  return true;
}

const ListedPass& PassList::At(int index) const {
  const auto closed = static_cast<int>(closed_.size());
  return index < closed ? closed_[static_cast<std::size_t>(index)]
                        : open_list_[static_cast<std::size_t>(index - closed)];
}

}  // namespace core
