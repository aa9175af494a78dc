#include "forwarding/station_outputs.hpp"

#include <chrono>
#include <cstdio>
#include <unordered_set>

#include "core/satellite.hpp"
#include "exports/jsonl_export.hpp"
#include "forwarding/alarm_message.hpp"
#include "forwarding/capture_mark.hpp"
#include "forwarding/line_protocol.hpp"

namespace forwarding {

namespace {

// FNV-1a: a stable file name for a destination, whose URL no file name could hold.
std::string JournalPath(const std::string& folder, std::string_view kind, std::string_view url) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : url) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  char name[48];
  std::snprintf(name, sizeof name, "%.*s-outbox-%016llx.txt", static_cast<int>(kind.size()),
                kind.data(), static_cast<unsigned long long>(hash));
  return folder + name;
}

// The entry without the receiver that heard the beacon, which a capture does not name: the same
// beacon from the live path and from a capture then compare equal.
//   ...,rx_bytes=3i,receiver="127.0.0.1:8001" 1658311872005 => ...,rx_bytes=3i 1658311872005
//   ..."source": "DL1ABC", "receiver": "pty", "values": ... => ..."source": "DL1ABC", "values": ...
std::string WithoutReceiver(std::string entry) {
  for (const std::string_view opening :
       {std::string_view(", \"receiver\": \""), std::string_view(",receiver=\"")}) {
    const auto start = entry.find(opening);
    if (start == std::string::npos) continue;
    std::size_t at = start + opening.size();
    while (at < entry.size() && entry[at] != '"') at += entry[at] == '\\' ? 2 : 1;
    entry.erase(start, std::min(at + 1, entry.size()) - start);
    break;
  }
  return entry;
}

std::string Folder(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

std::string OffText(std::string_view name, std::string_view why) {
  return std::string(name) + " off: " + std::string(why);
}

constexpr std::string_view kMqttName = "MQTT";
constexpr std::string_view kInfluxName = "InfluxDB";

// Why the keys of a destination cannot be used, "" when they can.
std::string MqttProblem(const settings::DashboardKeys& keys, std::string_view station,
                        std::string_view host_name, MqttTarget& target) {
  return ParseMqttSetup(*keys.mqtt_url, keys.mqtt_user.value_or(""),
                        keys.mqtt_password.value_or(""), keys.mqtt_topic.value_or(""), station,
                        host_name, target);
}

}  // namespace

std::vector<std::string> UnusableDashboards(const settings::DashboardKeys& keys) {
  std::vector<std::string> lines;
  if (keys.mqtt_url && !keys.mqtt_url->empty()) {
    MqttTarget target;
    // The station's name only fills the default topic prefix, which is always usable.
    const std::string problem = MqttProblem(keys, "", "", target);
    if (!problem.empty()) lines.push_back(OffText(kMqttName, problem));
  }
  if (keys.influx_url && !keys.influx_url->empty()) {
    InfluxTarget target;
    const std::string problem =
        ParseInfluxUrl(*keys.influx_url, keys.influx_token.value_or(""), target);
    if (!problem.empty()) lines.push_back(OffText(kInfluxName, problem));
  }
  return lines;
}

struct StationOutputs::Destination {
  std::string name;  // "MQTT", "InfluxDB"
  bool enabled = false;
  std::unique_ptr<OutboxLock> lock;
  std::unique_ptr<OutboxWorker> worker;
};

StationOutputs::StationOutputs(settings::DashboardKeys keys, std::string callsign,
                               StationOutputOptions options)
    : keys_(std::move(keys)),
      station_(callsign.empty() ? options.host_name : std::move(callsign)),
      options_(std::move(options)),
      mqtt_(std::make_unique<Destination>()),
      influx_(std::make_unique<Destination>()) {
  options_.capture_folder = Folder(options_.capture_folder);
  mqtt_->name = kMqttName;
  influx_->name = kInfluxName;
}

StationOutputs::~StationOutputs() = default;

StationOutputs::Destination& StationOutputs::Of(Dashboard which) const {
  return which == Dashboard::kMqtt ? *mqtt_ : *influx_;
}

bool StationOutputs::Configured(Dashboard which) const {
  const auto& url = which == Dashboard::kMqtt ? keys_.mqtt_url : keys_.influx_url;
  return url && !url->empty();
}

bool StationOutputs::Enabled(Dashboard which) const { return Of(which).enabled; }

bool StationOutputs::SetEnabled(Dashboard which, bool on) {
  Destination& destination = Of(which);
  if (!on) {
    // The worker ends after the attempt on its way; the journal keeps the rest.
    destination.worker.reset();
    destination.lock.reset();
    destination.enabled = false;
    return false;
  }
  if (!destination.enabled) destination.enabled = Open(which);
  return destination.enabled;
}

bool StationOutputs::Open(Dashboard which) {
  Destination& destination = Of(which);
  const auto off = [this, &destination](const std::string& why) {
    notices_.push_back(OffText(destination.name, why));
    destination.lock.reset();
    return false;
  };
  if (!Configured(which)) {
    return off(which == Dashboard::kMqtt ? "conf.ini sets no MQTT_URL"
                                         : "conf.ini sets no "
                                           "INFLUX_URL");
  }
  std::unique_ptr<OutboxTransport> transport;
  std::string journal_key;
  std::string logged;
  if (which == Dashboard::kMqtt) {
    MqttTarget target;
    const std::string problem = MqttProblem(keys_, station_, options_.host_name, target);
    if (!problem.empty()) return off(problem);
    journal_key = target.logged + "/" + target.prefix;
    logged = target.logged + " under " + target.prefix + "/";
    destination.lock = std::make_unique<OutboxLock>(options_.capture_folder + "mqtt-outbox.lock");
    if (!destination.lock->Held()) return off(destination.lock->Error());
    transport = std::make_unique<MqttTransport>(std::move(target));
  } else {
    InfluxTarget target;
    const std::string problem =
        ParseInfluxUrl(*keys_.influx_url, keys_.influx_token.value_or(""), target);
    if (!problem.empty()) return off(problem);
    journal_key = *keys_.influx_url;
    logged = target.logged;
    destination.lock = std::make_unique<OutboxLock>(options_.capture_folder + "influx-outbox.lock");
    if (!destination.lock->Held()) return off(destination.lock->Error());
    transport = std::make_unique<InfluxTransport>(std::move(target));
  }
  auto outbox = std::make_unique<Outbox>(
      destination.name,
      JournalPath(options_.capture_folder, which == Dashboard::kMqtt ? "mqtt" : "influx",
                  journal_key),
      logged, options_.policy, options_.journal);
  Replay(which, *outbox);
  notices_.push_back(destination.name + ": writing to " + logged + ", " +
                     std::to_string(outbox->Counts().waiting) + " waiting");
  for (std::string& notice : outbox->TakeNotices()) notices_.push_back(std::move(notice));
  destination.worker = std::make_unique<OutboxWorker>(std::move(outbox), std::move(transport));
  return true;
}

std::string StationOutputs::Entry(Dashboard which, const core::Session& session,
                                  const core::TelemetryRecord& record,
                                  std::int64_t reception_unix_ms) {
  if (which == Dashboard::kInflux) {
    std::string point;
    AppendLineProtocol(point, record, station_, reception_unix_ms,
                       session.receivers.Name(record.receiver));
    point.pop_back();  // the journal's entry is the line without its end
    return point;
  }
  if (!json_) json_ = exports::JsonLinesFormat(session);
  std::string json;
  json_->append_record(json, record);
  // "...}}\n" => "...}, "station": "DL1ABC"}"
  json.resize(json.size() - 2);
  json += ", \"station\": ";
  exports::AppendJsonString(json, station_);
  json += '}';
  return MqttEntry(core::SatelliteText(record.satellite), json, record);
}

void StationOutputs::Offer(const core::Session& session, const core::TelemetryRecord& record,
                           std::int64_t reception_unix_ms) {
  if (record.satellite == core::Satellite::kUnknown) return;
  for (const Dashboard which : {Dashboard::kInflux, Dashboard::kMqtt}) {
    Destination& destination = Of(which);
    if (!destination.enabled) continue;
    destination.worker->Add(Entry(which, session, record, reception_unix_ms), reception_unix_ms);
  }
}

void StationOutputs::Replay(Dashboard which, Outbox& outbox) {
  const std::optional<std::int64_t> mark = StartCaptureMark(outbox.JournalPath());
  if (!mark) return;
  std::unordered_set<std::string> waiting;
  outbox.ForEachWaiting(
      [&waiting](const std::string& entry) { waiting.insert(WithoutReceiver(entry)); });
  std::size_t queued = 0;
  ReplayCaptures(
      options_.capture_folder, *mark,
      [&](const core::Session& session, const core::TelemetryRecord& record, std::int64_t unix_ms) {
        if (record.satellite == core::Satellite::kUnknown) return;
        std::string entry = Entry(which, session, record, unix_ms);
        outbox.KeepMarkAtLeast(unix_ms);  // in the journal already or from now on
        if (waiting.contains(WithoutReceiver(entry))) return;
        outbox.Add(entry, unix_ms);
        ++queued;
      });
  // Without a beacon this run, the mark stays where it was rather than going back to none.
  outbox.KeepMarkAtLeast(*mark);
  // The session the entries were made with is gone: the live one sets the format again.
  json_.reset();
  if (queued > 0) {
    notices_.push_back(Of(which).name + ": " + std::to_string(queued) +
                       " beacon(s) captured after the mark queued again from the captures");
  }
}

void StationOutputs::OfferAlarm(const core::Session& session, const core::Alarm& alarm) {
  if (!mqtt_->enabled || alarm.change.satellite == core::Satellite::kUnknown) return;
  mqtt_->worker->Add(MqttAlarmEntry(core::SatelliteText(alarm.change.satellite),
                                    AlarmJson(alarm, session.date_format, station_)));
}

std::vector<std::string> StationOutputs::QueueTexts() const {
  std::vector<std::string> texts;
  for (const Destination* destination : {mqtt_.get(), influx_.get()}) {
    if (destination->worker) texts.push_back(destination->worker->QueueText());
  }
  return texts;
}

std::optional<OutboxCounts> StationOutputs::Counts(Dashboard which) const {
  const Destination& destination = Of(which);
  if (!destination.worker) return std::nullopt;
  return destination.worker->Counts();
}

std::vector<std::string> StationOutputs::TakeNotices() {
  std::vector<std::string> notices;
  notices.swap(notices_);
  for (const Destination* destination : {mqtt_.get(), influx_.get()}) {
    if (!destination->worker) continue;
    for (std::string& notice : destination->worker->TakeNotices()) {
      notices.push_back(std::move(notice));
    }
  }
  return notices;
}

void StationOutputs::Flush() {
  for (const Destination* destination : {mqtt_.get(), influx_.get()}) {
    if (destination->worker) destination->worker->Flush();
  }
}

bool StationOutputs::DeliverBeforeStop(std::chrono::steady_clock::time_point deadline) {
  bool delivered = true;
  for (const Destination* destination : {mqtt_.get(), influx_.get()}) {
    if (destination->worker && !destination->worker->DeliverBeforeStop(deadline)) {
      delivered = false;
    }
  }
  return delivered;
}

bool StationOutputs::Drain(Dashboard which, std::chrono::milliseconds limit) {
  const Destination& destination = Of(which);
  return !destination.worker || destination.worker->WaitUntilEmpty(limit);
}

}  // namespace forwarding
