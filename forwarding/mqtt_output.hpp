#pragma once
// Publishing beacons to an MQTT broker through libmosquitto: where (MQTT_URL, MQTT_USER,
// MQTT_PASSWORD, MQTT_TOPIC) and how (the outbox's transport). Topics under the prefix
// (MQTT_TOPIC, by default tlm-decoder/<CALLSIGN, or the host's name without one>):
//   <prefix>/<SATELLITE>/beacon         QoS 1, not retained: the beacon's JSON Lines object
//                                       (exports/jsonl_export.hpp) with "station" added
//   <prefix>/<SATELLITE>/<channel key>  QoS 1, retained: the newest value, so a dashboard shows
//                                       values at once: a number, or a coded channel's name
//                                       ("UNKNOWN (102)" for a code that names nothing)
//   <prefix>/<SATELLITE>/<key>_code     QoS 1, retained: a coded channel's code, a number
//                                       (satellite_mode_code, ..., last_error_code_code)
//   <prefix>/<SATELLITE>/alarm          QoS 1, not retained: each alarm of the live sources, a
//                                       level change or the satellite stale or fresh again
//                                       (forwarding/alarm_message.hpp)
//   <prefix>/status                     retained "online" while connected; the broker sets
//                                       "offline" (the last will) when the connection is lost,
//                                       and a clean end publishes it too
//   tlm-decoder/DL1ABC/ORVANIX/beacon     {"time": "2022-07-20T10:11:12.005Z", ..., "station":
//   "DL1ABC"} tlm-decoder/DL1ABC/ORVANIX/battery_volt   4000
// A beacon is done with when the broker's PUBACK came. mqtts:// checks the broker's certificate
// against the system's authorities and its name. The password is handed to libmosquitto only,
// never to a log line.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/telemetry_record.hpp"
#include "forwarding/outbox_worker.hpp"

struct mosquitto;

namespace forwarding {

// Beacons per batch: their PUBACKs are awaited together.
inline constexpr std::size_t kMqttBatchBeacons = 100;

struct MqttTarget {
  std::string host;
  int port = 1883;
  bool tls = false;
  std::string user;
  std::string password;
  std::string prefix;  // without a trailing "/"
  std::string logged;  // mqtt://host:port, for log lines
};

// Reads the keys; "" when they can be used, else why not. `station` is CALLSIGN (or "") and
// `host_name` the machine's, for the default prefix.
std::string ParseMqttSetup(std::string_view url, std::string user, std::string password,
                           std::string_view topic, std::string_view station,
                           std::string_view host_name, MqttTarget& target);

// The outbox entry of a beacon: its satellite, its JSON object and its channels' newest values,
// a line each ("<key>\t<value>").
std::string MqttEntry(std::string_view satellite, std::string_view json_object,
                      const core::TelemetryRecord& record);

// The outbox entry of an alarm: "<SATELLITE>/alarm", then its JSON object.
std::string MqttAlarmEntry(std::string_view satellite, std::string_view json_object);

class MqttTransport final : public OutboxTransport {
 public:
  explicit MqttTransport(MqttTarget target,
                         std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Publishes "offline" and disconnects.
  ~MqttTransport() override;
  MqttTransport(const MqttTransport&) = delete;
  MqttTransport& operator=(const MqttTransport&) = delete;

  OutboxAnswer Send(const std::vector<std::string>& entries) override;
  std::size_t BatchLimit() const override { return kMqttBatchBeacons; }
  std::vector<std::string> TakeNotices() override;
  bool Connected() const;

  // libmosquitto's callbacks, on its network thread.
  void OnConnect(int code);
  void OnDisconnect(int code);
  void OnPublish(int message_id);

 private:
  bool Publish(const std::string& topic, std::string_view payload, bool retain,
               std::set<int>& waiting, std::string& error);

  MqttTarget target_;
  std::chrono::milliseconds timeout_;
  mosquitto* client_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  std::string failure_;  // why the last connection attempt failed or ended
  std::set<int> acknowledged_;
  std::vector<std::string> notices_;
};

}  // namespace forwarding
