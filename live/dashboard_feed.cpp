#include "live/dashboard_feed.hpp"

#include <QSysInfo>

#include "live/live_client.hpp"

namespace live {

namespace {
constexpr int kPollMs = 500;
}  // namespace

DashboardFeed::DashboardFeed(const core::Session& session, forwarding::StationOutputs& outputs,
                             QObject* parent)
    : QObject(parent), session_(session), outputs_(outputs) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &DashboardFeed::Poll);
  poll_.start();
}

void DashboardFeed::Connect(LiveClient& client) {
  connect(&client, &LiveClient::FrameHandled, this, &DashboardFeed::Offer);
}

void DashboardFeed::Offer(const sources::LiveFrameOutcome& outcome) {
  if (!outcome.decoded || outcome.satellite.empty() || session_.RecordCount() == 0) return;
  const core::TelemetryRecord* record = session_.records.Slot(session_.RecordCount());
  if (record == nullptr) return;
  outputs_.Offer(session_, *record, outcome.reception_unix_ms);
}

void DashboardFeed::OfferAlarm(const core::Alarm& alarm) { outputs_.OfferAlarm(session_, alarm); }

void DashboardFeed::Poll() {
  for (const std::string& line : outputs_.TakeNotices()) emit Notice(line);
  std::vector<std::string> texts = outputs_.QueueTexts();
  if (texts != last_texts_) {
    last_texts_ = std::move(texts);
    emit QueueChanged();
  }
}

std::string HostName() { return QSysInfo::machineHostName().toStdString(); }

}  // namespace live
