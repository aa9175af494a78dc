#pragma once
// DashboardFeed: the station's MQTT broker and InfluxDB database (forwarding/station_outputs.hpp)
// fed with every beacon the live client decodes, for the window and the recorder alike. Sending
// happens on the outbox's own threads, so neither ever waits for a broker or a database; a timer
// here collects their log lines (Notice) and tells when the queues moved (QueueChanged), for the
// status line: "MQTT: 120 sent, 0 waiting".

#include <QObject>
#include <QTimer>
#include <string>

#include "core/session.hpp"
#include "forwarding/station_outputs.hpp"
#include "sources/live_frame_handler.hpp"

namespace live {

class LiveClient;

class DashboardFeed final : public QObject {
  Q_OBJECT

 public:
  DashboardFeed(const core::Session& session, forwarding::StationOutputs& outputs,
                QObject* parent = nullptr);

  // Every decoded beacon the client handles goes to the destinations that are on.
  void Connect(LiveClient& client);
  void Offer(const sources::LiveFrameOutcome& outcome);
  // An alarm of the live sources (live/alarm_outlet.hpp), for the MQTT alarm topic.
  void OfferAlarm(const core::Alarm& alarm);
  // Collects the outbox's lines now (the timer does so every 500 ms).
  void Poll();

 signals:
  void Notice(const std::string& line);
  void QueueChanged();

 private:
  const core::Session& session_;
  forwarding::StationOutputs& outputs_;
  QTimer poll_;
  std::vector<std::string> last_texts_;
};

// The machine's name, for the station's name when conf.ini sets no CALLSIGN.
std::string HostName();

}  // namespace live
