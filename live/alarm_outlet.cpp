#include "live/alarm_outlet.hpp"

#include "live/live_client.hpp"
#include "sources/clock.hpp"
#include "sources/live_socket_state.hpp"

namespace live {

AlarmOutlet::AlarmOutlet(core::Session& session, QObject* parent)
    : QObject(parent), session_(session) {
  timer_.setInterval(kStaleCheckInterval);
  connect(&timer_, &QTimer::timeout, this, &AlarmOutlet::CheckStale);
  timer_.start();
}

void AlarmOutlet::Connect(LiveClient& client) {
  connected_ = [&client] { return client.CombinedState() == sources::kSocketConnected; };
  connect(&client, &LiveClient::FrameHandled, this,
          [this](const sources::LiveFrameOutcome& outcome) {
            bool fresh = false;
            for (const core::Alarm& alarm : outcome.alarm_entries) {
              fresh = fresh || alarm.kind == core::AlarmKind::kFresh;
              emit Raised(alarm);
            }
            if (fresh) emit StaleChanged();
          });
}

void AlarmOutlet::CheckStale() {
  const bool connected = connected_ && connected_();
  const std::int64_t now_ms =
      sources::UtcMillis(session_.platform.LocalNow(), session_.platform.TimeZone());
  const std::size_t added = session_.alarms.CheckStale(now_ms, connected);
  if (added == 0) return;
  const std::vector<core::Alarm>& alarms = session_.alarms.Alarms();
  for (std::size_t i = alarms.size() - added; i < alarms.size(); ++i) {
    emit Line(core::AlarmLine(alarms[i], session_.date_format));
    emit Raised(alarms[i]);
  }
  emit StaleChanged();
}

}  // namespace live
