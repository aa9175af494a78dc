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
// A beacon is done with when the broker's PUBACK came. Delivery is at least once, as MQTT's QoS 1
// is: of a batch whose connection was lost only the beacons without a PUBACK go again (those
// libmosquitto still holds it sends again itself after reconnecting, with the same message
// id), and a PUBACK lost with the connection, or a broker that stops while its subscribers'
// acknowledgements are on their way, lets a subscriber get a beacon twice. A beacon sent again
// is the same message byte for byte; its topic and its "time" (the reception, to the
// millisecond) name it, so a consumer keeps the first message of each topic and time (InfluxDB
// points stamped with that time need nothing more: a second one replaces the first).
//
// mqtts:// checks the broker's certificate against the system's authorities and its name. Every
// failure to connect carries its reason, one notice each time it changes:
//   MQTT: cannot connect to mqtts://db.example:8883: TLS: error:0A000086:SSL
//     routines::certificate verify failed (not signed by an authority in /etc/ssl/certs, or
//     issued to another name); trying again
//   MQTT: cannot connect to mqtt://127.0.0.1:1883: no CONNACK 30 s after CONNECT (is it an MQTT
//     broker?); trying again
//   MQTT: mqtt://127.0.0.1:1883 refused the connection: Connection Refused: not authorised.
//     (check MQTT_USER and MQTT_PASSWORD)
// A refused login pauses the output (the outbox's longest wait; every beacon stays in the
// journal). The password is handed to libmosquitto only, never to a log line.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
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
  void OnLog(int level, const char* text);

 private:
  bool Publish(const std::string& topic, std::string_view payload, bool retain, int& id,
               std::string& error);
  // With the mutex held: a reason of a failed connection, one notice when it is a new one.
  void Fail(std::string reason);
  // With the mutex held: why no connection is there now.
  std::string NotConnectedReason() const;
  // Starts libmosquitto's network thread again after a TLS failure ended it.
  void StartAgain();

  MqttTarget target_;
  std::chrono::milliseconds timeout_;
  mosquitto* client_ = nullptr;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool connected_ = false;
  std::string failure_;  // why the last connection attempt failed or ended
  bool login_refused_ = false;
  bool thread_ended_ = false;  // a TLS failure ends libmosquitto's thread
  // When the last CONNECT went out without a CONNACK since.
  std::optional<std::chrono::steady_clock::time_point> connect_sent_;
  std::set<int> acknowledged_;
  // Entries of a batch given up when the connection was lost, by their message ids: libmosquitto
  // sends them again itself once connected, so the next attempt waits for their PUBACK instead
  // of publishing them a second time. Only Send touches it.
  std::map<std::string, int> held_;
  std::vector<std::string> notices_;
};

}  // namespace forwarding
