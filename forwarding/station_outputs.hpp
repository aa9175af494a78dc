#pragma once
// The station's dashboards: the MQTT broker and the InfluxDB database that conf.ini names, each
// one destination of the outbox with its journal in the capture folder, fed the same decoded
// beacons. The window, the recorder and the batch (--influx) all go through this.
//   MQTT_URL=mqtt://127.0.0.1:1883, CALLSIGN=DL1ABC
//     => /caps/mqtt-outbox-<hash>.txt, topics tlm-decoder/DL1ABC/ORVANIX/beacon, ...
//   INFLUX_URL=http://127.0.0.1:8086/write?db=tlm
//     => /caps/influx-outbox-<hash>.txt, points beacon,satellite=ORVANIX,...
// Each destination keeps a capture mark beside its journal (capture_mark.hpp); at the start every
// beacon of the captures received after it is queued again, decoded as the live path does, so
// what only waited in memory when the program ended (a full disk) still goes. A destination new
// to the folder starts its mark at the present.
// One program at a time works on a folder's journals of a destination: the lock files
// mqtt-outbox.lock and influx-outbox.lock keep a second one away, which would send twice.
// Notices carry every failure and drop, one line each, the password and the token never.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session.hpp"
#include "exports/record_file.hpp"
#include "forwarding/influx_output.hpp"
#include "forwarding/mqtt_output.hpp"
#include "forwarding/outbox_worker.hpp"
#include "settings/configuration.hpp"

namespace forwarding {

enum class Dashboard { kMqtt, kInflux };

struct StationOutputOptions {
  std::string capture_folder;
  SpoolOptions journal;  // limit and free-space floor
  RetryPolicy policy;
  std::string host_name;  // for the station's name when conf.ini sets no CALLSIGN
};

// Why the destinations that `keys` name would stay off, a line each as the outputs say it when
// they are turned on: "MQTT off: MQTT_URL: give mqtt://HOST[:PORT] or mqtts://HOST[:PORT]".
std::vector<std::string> UnusableDashboards(const settings::DashboardKeys& keys);

class StationOutputs final {
 public:
  StationOutputs(settings::DashboardKeys keys, std::string callsign, StationOutputOptions options);
  ~StationOutputs();

  // Whether conf.ini names the destination at all.
  bool Configured(Dashboard which) const;
  // Starts or stops one destination: on opens its journal (what waits there goes at once) and
  // connects; off stops sending, and what waits stays in the journal. Gives whether it is on:
  // not when its keys cannot be used or another program holds the folder (a notice says why).
  bool SetEnabled(Dashboard which, bool on);
  bool Enabled(Dashboard which) const;

  // A decoded beacon received at `reception_unix_ms`, for every destination that is on. The
  // session gives the JSON object's captions and must outlive this object.
  void Offer(const core::Session& session, const core::TelemetryRecord& record,
             std::int64_t reception_unix_ms);

  // An alarm of the live sources, for the MQTT broker when it is on (<prefix>/<SATELLITE>/alarm).
  void OfferAlarm(const core::Session& session, const core::Alarm& alarm);

  // "MQTT: 120 sent, 0 waiting" and "InfluxDB: ..." of the destinations that are on.
  std::vector<std::string> QueueTexts() const;
  std::optional<OutboxCounts> Counts(Dashboard which) const;
  std::vector<std::string> TakeNotices();
  // Sends what waits and waits until nothing does or `limit` has passed; whether nothing waits.
  bool Drain(Dashboard which, std::chrono::milliseconds limit);
  // A clean stop's grace for every destination that is on (OutboxWorker::DeliverBeforeStop),
  // all at once: Flush sends what waits now, DeliverBeforeStop waits; whether nothing waits.
  void Flush();
  bool DeliverBeforeStop(std::chrono::steady_clock::time_point deadline);
  const std::string& Station() const { return station_; }

 private:
  struct Destination;
  Destination& Of(Dashboard which) const;
  bool Open(Dashboard which);
  // The outbox entry of a beacon for the destination.
  std::string Entry(Dashboard which, const core::Session& session,
                    const core::TelemetryRecord& record, std::int64_t reception_unix_ms);
  // Queues again what the captures hold after the destination's capture mark.
  void Replay(Dashboard which, Outbox& outbox);

  settings::DashboardKeys keys_;
  std::string station_;
  StationOutputOptions options_;
  std::unique_ptr<Destination> mqtt_;
  std::unique_ptr<Destination> influx_;
  std::optional<exports::RecordFormat> json_;
  std::vector<std::string> notices_;
};

}  // namespace forwarding
