#pragma once
// AlarmOutlet: the alarms of the live sources as they come, for whatever takes them outward
// (ALARM_COMMAND, the MQTT alarm topic), in the window and the recorder alike. A beacon's alarms
// (its satellite fresh again, its level changes) come with the frame; a timer checks the stale
// rule every second by the session's clock while a source of the client is connected, and each
// satellite it makes stale is a line ("STALE 2022-07-20 10:01:35.000 UTC PELIKO-5: no beacon for
// 95 s (period 30 s)") for the frame log or the recorder's output.

#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "core/session.hpp"

namespace live {

class LiveClient;

inline constexpr int kStaleCheckInterval = 1000;  // ms

class AlarmOutlet final : public QObject {
  Q_OBJECT

 public:
  explicit AlarmOutlet(core::Session& session, QObject* parent = nullptr);

  // The client's beacons bring alarms; its connection decides whether the stale rule runs.
  void Connect(LiveClient& client);
  // The stale rule now (the timer's tick).
  void CheckStale();
  // Whether a source is connected, when not the client's state (a test's window has no server).
  void SetSourceConnected(std::function<bool()> connected) { connected_ = std::move(connected); }

 signals:
  // A stale change's line; the alarms of a frame are in its own lines already.
  void Line(const std::string& line);
  // Every alarm of the live sources, in the order they came.
  void Raised(const core::Alarm& alarm);
  // A satellite became stale or fresh: the value fields' grey may change.
  void StaleChanged();

 private:
  core::Session& session_;
  std::function<bool()> connected_;
  QTimer timer_;
};

}  // namespace live
