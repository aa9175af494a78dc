#include "core/alarm_monitor.hpp"

#include "core/reception_time.hpp"
#include "core/record_display.hpp"
#include "core/session.hpp"

namespace core {

namespace {

// A station left running for months keeps the newest alarms; a flapping channel cannot fill
// the memory.
constexpr std::size_t kAlarmsKept = 20000;

}  // namespace

std::string AlarmLine(const Alarm& alarm, const RegionalDateFormat& format) {
  const LevelChange& change = alarm.change;
  std::string line = "ALARM ";
  line += ReceptionText(alarm.rx_time, format);
  line += ' ';
  const std::string_view satellite = SatelliteText(change.satellite);
  line += satellite.empty() ? "other" : satellite;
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
  if (alarms_.size() > kAlarmsKept) {
    alarms_.erase(alarms_.begin(), alarms_.end() - static_cast<std::ptrdiff_t>(kAlarmsKept / 2));
  }
  return added;
}

void AlarmMonitor::Reset() {
  watch_ = LimitWatch(limits_);
  alarms_.clear();
  heard_ = {};
  seen_ = 0;
}

}  // namespace core
