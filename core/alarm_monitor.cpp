#include "core/alarm_monitor.hpp"

#include <cmath>

#include "core/reception_time.hpp"
#include "core/record_display.hpp"
#include "core/session.hpp"

namespace core {

namespace {

// A station left running for months keeps the newest alarms; a flapping channel cannot fill
// the memory.
constexpr std::size_t kAlarmsKept = 20000;

constexpr int ChannelOf(std::string_view caption) {
  for (int c = 0; c < kChannelCount; ++c) {
    if (kFieldTable[static_cast<std::size_t>(c)].caption == caption) return c;
  }
  return -1;
}

constexpr int kBeaconPeriod = ChannelOf("Beacon Period");
static_assert(kBeaconPeriod >= 0);

void AppendSeconds(std::string& out, double seconds) {
  out += std::to_string(std::llround(seconds));
  out += " s";
}

}  // namespace

std::string StaleText(const Alarm& alarm) {
  std::string text;
  if (alarm.kind == AlarmKind::kStale) {
    text = "no beacon for ";
    AppendSeconds(text, alarm.silent_seconds);
    text += " (period ";
    AppendSeconds(text, alarm.period);
    text += ')';
  } else if (alarm.kind == AlarmKind::kFresh) {
    text = "beacon after ";
    AppendSeconds(text, alarm.silent_seconds);
  }
  return text;
}

std::string_view AlarmLevelText(const Alarm& alarm) {
  switch (alarm.kind) {
    case AlarmKind::kStale:
      return "stale";
    case AlarmKind::kFresh:
      return "fresh";
    case AlarmKind::kLevel:
      break;
  }
  return LevelText(alarm.change.to);
}

std::string AlarmLine(const Alarm& alarm, const RegionalDateFormat& format) {
  const LevelChange& change = alarm.change;
  std::string line = alarm.kind == AlarmKind::kStale   ? "STALE "
                     : alarm.kind == AlarmKind::kFresh ? "FRESH "
                                                       : "ALARM ";
  line += ReceptionText(alarm.rx_time, format);
  line += ' ';
  const std::string_view satellite = SatelliteText(change.satellite);
  line += satellite.empty() ? "other" : satellite;
  if (alarm.kind != AlarmKind::kLevel) {
    line += ": ";
    line += StaleText(alarm);
    return line;
  }
  line += ' ';
  line += kFieldTable[static_cast<std::size_t>(change.channel)].caption;
  line += ' ';
  AppendNumberText(line, change.value);
  line += ": ";
  line += LevelText(change.from);
  line += " -> ";
  line += LevelText(change.to);
  return line;
}

void AlarmMonitor::SetLimits(const LimitTable& limits) {
  limits_ = limits;
  watch_ = LimitWatch(limits);
  alarms_.clear();
}

std::size_t AlarmMonitor::CatchUp(const Session& session) {
  if (!watch_.HasLimits()) return 0;
  const RecordStore& store = session.records;
  if (store.Generation() != seen_generation_) {
    // A new store, or a newest-only store's next record: its records are all new.
    seen_generation_ = store.Generation();
    seen_ = 0;
  }
  const std::size_t before = alarms_.size();
  for (int n = seen_ + 1; n <= store.RecordCount(); ++n) {
    const TelemetryRecord& record = *store.Slot(n);
    heard_[static_cast<std::size_t>(record.satellite)] = true;
    changes_.clear();
    watch_.Observe(record.satellite, record.values, changes_);
    for (const LevelChange& change : changes_) {
      alarms_.push_back(Alarm{n, std::string(record.rx_time.view()), change});
    }
  }
  seen_ = store.RecordCount();
  const std::size_t added = alarms_.size() - before;
  Trim();
  return added;
}

void AlarmMonitor::Trim() {
  if (alarms_.size() > kAlarmsKept) {
    alarms_.erase(alarms_.begin(), alarms_.end() - static_cast<std::ptrdiff_t>(kAlarmsKept / 2));
  }
}

std::size_t AlarmMonitor::BeaconHeard(const Session& session, std::int64_t now_ms) {
  const int newest = session.RecordCount();
  if (newest <= 0) return 0;
  const TelemetryRecord& record = *session.records.Slot(newest);
  const std::optional<StaleChange> fresh = stale_.Heard(
      record.satellite, record.values[static_cast<std::size_t>(kBeaconPeriod)], now_ms);
  if (!fresh) return 0;
  Alarm alarm{newest,
              std::string(record.rx_time.view()),
              {},
              AlarmKind::kFresh,
              fresh->silent_seconds,
              fresh->period};
  alarm.change.satellite = fresh->satellite;
  alarms_.push_back(std::move(alarm));
  Trim();
  return 1;
}

std::size_t AlarmMonitor::CheckStale(std::int64_t now_ms, bool source_connected) {
  std::vector<StaleChange> changes;
  stale_.Check(now_ms, source_connected, changes);
  for (const StaleChange& change : changes) {
    Alarm alarm{0,
                UtcText(static_cast<double>(now_ms) / 1000.0),
                {},
                AlarmKind::kStale,
                change.silent_seconds,
                change.period};
    alarm.change.satellite = change.satellite;
    alarms_.push_back(std::move(alarm));
  }
  Trim();
  return changes.size();
}

void AlarmMonitor::Reset() {
  watch_ = LimitWatch(limits_);
  alarms_.clear();
  heard_ = {};
  seen_ = 0;
}

}  // namespace core
