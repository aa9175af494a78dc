#include "forwarding/mqtt_output.hpp"

#include <mosquitto.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "core/code_tables.hpp"
#include "core/record_display.hpp"
#include "forwarding/line_protocol.hpp"

namespace forwarding {

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kQos = 1;

void InitLibrary() {
  static const int once = mosquitto_lib_init();
  (void)once;
}

void ConnectCallback(mosquitto*, void* self, int code) {
  static_cast<MqttTransport*>(self)->OnConnect(code);
}
void DisconnectCallback(mosquitto*, void* self, int code) {
  static_cast<MqttTransport*>(self)->OnDisconnect(code);
}
void PublishCallback(mosquitto*, void* self, int message_id) {
  static_cast<MqttTransport*>(self)->OnPublish(message_id);
}

constexpr std::string_view kAlarmTopic = "/alarm";

struct Beacon {
  std::string_view satellite;
  std::string_view json;
  std::string_view values;  // "<key>\t<value>" lines
};

Beacon ReadEntry(std::string_view entry) {
  Beacon beacon;
  const auto first = entry.find('\n');
  beacon.satellite = entry.substr(0, first);
  if (first == std::string_view::npos) return beacon;
  const auto second = entry.find('\n', first + 1);
  beacon.json = entry.substr(first + 1, second - first - 1);
  if (second != std::string_view::npos) beacon.values = entry.substr(second + 1);
  return beacon;
}

}  // namespace

std::string ParseMqttSetup(std::string_view url, std::string user, std::string password,
                           std::string_view topic, std::string_view station,
                           std::string_view host_name, MqttTarget& target) {
  if (url.starts_with("mqtts://")) {
    target.tls = true;
    target.port = 8883;
    url.remove_prefix(8);
  } else if (url.starts_with("mqtt://")) {
    target.port = 1883;
    url.remove_prefix(7);
  } else {
    return "MQTT_URL: give mqtt://HOST[:PORT] or mqtts://HOST[:PORT]";
  }
  if (url.ends_with("/")) url.remove_suffix(1);
  if (url.find_first_of("/@?") != std::string_view::npos) {
    return "MQTT_URL: only a host and a port (user and password are MQTT_USER, MQTT_PASSWORD)";
  }
  const auto colon = url.rfind(':');
  if (colon != std::string_view::npos) {
    const std::string_view digits = url.substr(colon + 1);
    int port = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    if (ec != std::errc() || end != digits.data() + digits.size() || port < 1 || port > 65535) {
      return "MQTT_URL: bad port";
    }
    target.port = port;
    url = url.substr(0, colon);
  }
  if (url.empty()) return "MQTT_URL: no host";
  target.host = std::string(url);
  if (!password.empty() && user.empty()) return "MQTT_PASSWORD needs MQTT_USER";
  target.user = std::move(user);
  target.password = std::move(password);
  std::string prefix(topic);
  if (prefix.empty()) prefix = "tlm-decoder/" + std::string(station.empty() ? host_name : station);
  while (prefix.ends_with("/")) prefix.pop_back();
  if (prefix.empty() || prefix.find_first_of("+#") != std::string::npos) {
    return "MQTT_TOPIC: a topic prefix without + or #";
  }
  target.prefix = std::move(prefix);
  target.logged = std::string(target.tls ? "mqtts://" : "mqtt://") + target.host + ":" +
                  std::to_string(target.port);
  return {};
}

std::string MqttEntry(std::string_view satellite, std::string_view json_object,
                      const core::TelemetryRecord& record) {
  std::string entry(satellite);
  entry += '\n';
  entry += json_object;
  for (int c = 0; c < core::kChannelCount; ++c) {
    const double value = record.values[static_cast<std::size_t>(c)];
    entry += '\n';
    entry += ChannelKey(c);
    entry += '\t';
    if (!core::IsCodedChannel(c)) {
      entry += core::NumberText(value);
      continue;
    }
    // A coded channel's topic always holds a name and its <key>_code topic always a number, as
    // the fields of InfluxDB do.
    entry += core::CodeName(c, value);
    entry += '\n';
    entry += ChannelKey(c);
    entry += "_code\t";
    entry += core::NumberText(value);
  }
  return entry;
}

std::string MqttAlarmEntry(std::string_view satellite, std::string_view json_object) {
  std::string entry(satellite);
  entry += kAlarmTopic;
  entry += '\n';
  entry += json_object;
  return entry;
}

MqttTransport::MqttTransport(MqttTarget target, std::chrono::milliseconds timeout)
    : target_(std::move(target)), timeout_(timeout) {
  InitLibrary();
  client_ = mosquitto_new(nullptr, true, this);
  if (client_ == nullptr) {
    failure_ = "cannot make an MQTT client";
    return;
  }
  mosquitto_connect_callback_set(client_, ConnectCallback);
  mosquitto_disconnect_callback_set(client_, DisconnectCallback);
  mosquitto_publish_callback_set(client_, PublishCallback);
  mosquitto_reconnect_delay_set(client_, 1, 30, true);
  if (!target_.user.empty()) {
    mosquitto_username_pw_set(client_, target_.user.c_str(),
                              target_.password.empty() ? nullptr : target_.password.c_str());
  }
  const std::string status = target_.prefix + "/status";
  mosquitto_will_set(client_, status.c_str(), 7, "offline", kQos, true);
  if (target_.tls) {
    // The system's authorities; mosquitto checks the host name against the certificate too.
    mosquitto_tls_set(client_, nullptr, "/etc/ssl/certs", nullptr, nullptr, nullptr);
    mosquitto_tls_opts_set(client_, 1, nullptr, nullptr);
  }
  const int code =
      mosquitto_connect_async(client_, target_.host.c_str(), target_.port, kKeepAliveSeconds);
  if (code != MOSQ_ERR_SUCCESS) {
    failure_ = std::string("cannot connect to ") + target_.logged + ": " +
               (code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code));
    notices_.push_back("MQTT: " + failure_ + "; trying again");
  }
  // The network thread connects again by itself after a failure or a lost connection.
  mosquitto_loop_start(client_);
}

MqttTransport::~MqttTransport() {
  if (client_ == nullptr) return;
  if (Connected()) {
    int id = 0;
    const std::string status = target_.prefix + "/status";
    mosquitto_publish(client_, &id, status.c_str(), 7, "offline", kQos, true);
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(2), [&] { return acknowledged_.contains(id); });
  }
  mosquitto_disconnect(client_);
  mosquitto_loop_stop(client_, false);
  mosquitto_destroy(client_);
}

void MqttTransport::OnConnect(int code) {
  const std::lock_guard lock(mutex_);
  if (code != 0) {
    const std::string reason = mosquitto_connack_string(code);
    if (reason != failure_) {
      notices_.push_back("MQTT: " + target_.logged + " refused the connection: " + reason +
                         (code == 4 || code == 5 ? " (check MQTT_USER and MQTT_PASSWORD)" : ""));
    }
    failure_ = reason;
    return;
  }
  connected_ = true;
  if (!failure_.empty()) notices_.push_back("MQTT: connected to " + target_.logged);
  failure_.clear();
  const std::string status = target_.prefix + "/status";
  mosquitto_publish(client_, nullptr, status.c_str(), 6, "online", kQos, true);
  changed_.notify_all();
}

void MqttTransport::OnDisconnect(int code) {
  const std::lock_guard lock(mutex_);
  const bool was_connected = connected_;
  connected_ = false;
  if (code != 0) {
    const std::string reason =
        std::string("connection to ") + target_.logged +
        " lost: " + (code == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(code));
    if (was_connected) notices_.push_back("MQTT: " + reason + "; connecting again");
    failure_ = reason;
  }
  changed_.notify_all();
}

void MqttTransport::OnPublish(int message_id) {
  const std::lock_guard lock(mutex_);
  acknowledged_.insert(message_id);
  changed_.notify_all();
}

bool MqttTransport::Connected() const {
  const std::lock_guard lock(mutex_);
  return connected_;
}

bool MqttTransport::Publish(const std::string& topic, std::string_view payload, bool retain,
                            std::set<int>& waiting, std::string& error) {
  int id = 0;
  const int code = mosquitto_publish(client_, &id, topic.c_str(), static_cast<int>(payload.size()),
                                     payload.data(), kQos, retain);
  if (code != MOSQ_ERR_SUCCESS) {
    error = std::string("cannot publish: ") + mosquitto_strerror(code);
    return false;
  }
  waiting.insert(id);
  return true;
}

OutboxAnswer MqttTransport::Send(const std::vector<std::string>& entries) {
  OutboxAnswer answer;
  {
    std::unique_lock lock(mutex_);
    // A connection on its way gets a moment before the batch counts as failed.
    changed_.wait_for(lock, std::chrono::seconds(2), [this] { return connected_ || !client_; });
    if (!connected_) {
      answer.reason = "not connected to " + target_.logged +
                      (failure_.empty() ? std::string() : " (" + failure_ + ")");
      return answer;
    }
  }
  {
    // Message ids come round again; an old acknowledgement must not stand for a new message.
    const std::lock_guard lock(mutex_);
    acknowledged_.clear();
  }
  std::set<int> waiting;
  std::string error;
  // Of each satellite only the newest values are retained.
  std::map<std::string_view, std::string_view> newest_values;
  for (const std::string& entry : entries) {
    const Beacon beacon = ReadEntry(entry);
    // An alarm's first line names its topic below the prefix; it has no values to retain.
    const bool alarm = beacon.satellite.ends_with(kAlarmTopic);
    if (!Publish(target_.prefix + "/" + std::string(beacon.satellite) + (alarm ? "" : "/beacon"),
                 beacon.json, false, waiting, error)) {
      answer.reason = error;
      return answer;
    }
    if (!alarm) newest_values[beacon.satellite] = beacon.values;
  }
  for (const auto& [satellite, values] : newest_values) {
    std::string_view rest = values;
    while (!rest.empty()) {
      const auto end = rest.find('\n');
      const std::string_view line = rest.substr(0, end);
      rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
      const auto tab = line.find('\t');
      if (tab == std::string_view::npos) continue;
      const std::string topic =
          target_.prefix + "/" + std::string(satellite) + "/" + std::string(line.substr(0, tab));
      if (!Publish(topic, line.substr(tab + 1), true, waiting, error)) {
        answer.reason = error;
        return answer;
      }
    }
  }
  std::unique_lock lock(mutex_);
  const bool all = changed_.wait_for(lock, timeout_, [&] {
    std::erase_if(waiting, [this](int id) { return acknowledged_.erase(id) > 0; });
    return waiting.empty() || !connected_;
  });
  if (all && waiting.empty()) {
    answer.kind = AnswerKind::kDelivered;
    return answer;
  }
  // Not acknowledged: the broker may have some of them; they go again.
  answer.timed_out = true;
  answer.reason = connected_ ? "no PUBACK from " + target_.logged + " in time"
                             : "connection to " + target_.logged + " lost before the PUBACK";
  return answer;
}

std::vector<std::string> MqttTransport::TakeNotices() {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

}  // namespace forwarding
