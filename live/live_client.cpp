#include "live/live_client.hpp"

#include <QDateTime>

#include "sources/live_pass.hpp"
#include "sources/live_socket_state.hpp"

namespace live {

LiveClient::LiveClient(core::Session& session, std::string capture_folder, QTimer* state_timer,
                       QObject* parent)
    : QObject(parent),
      session_(session),
      capture_folder_(std::move(capture_folder)),
      state_timer_(state_timer) {
  connect(&socket_, &KissSocket::DataArrival, this, &LiveClient::ReadArrivedBytes);
  connect(&socket_, &KissSocket::StateChanged, this, &LiveClient::OnStateChanged);
  connect(&replot_, &ReplotThrottle::Due, this, &LiveClient::ChartDue);
  reconnect_timer_.setSingleShot(true);
  connect(&reconnect_timer_, &QTimer::timeout, &socket_, &KissSocket::Connect);
}

void LiveClient::ApplyTcpClientBox() {
  core::DisplayModel& display = session_.display;
  if (display.tcp_client_checked) {
    // The operator's tick starts afresh: the first failure waits the shortest time again.
    if (reconnect_wait_) reconnect_wait_->Connected();
    socket_.Connect();
    if (state_timer_ != nullptr) state_timer_->start();
    display.frame_log.Clear();
  } else {
    reconnect_timer_.stop();
    socket_.Close();
    stream_.captures.Close();
    display.connection_text = sources::ShowSocketState(display, socket_.State());
    if (state_timer_ != nullptr) state_timer_->stop();
  }
}

void LiveClient::ReadArrivedBytes() {
  const QByteArray bytes = socket_.Read(kReceiveChunkBytes);
  bool any = false;
  assembler_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                  [this, &any](std::string_view raw) {
                    const sources::LiveFrameOutcome outcome =
                        sources::HandleLiveFrame(session_, raw, capture_folder_, stream_, &guard_);
                    if (!outcome.handled) return;
                    any = true;
                    ++frames_handled_;
                    if (outcome.decoded) ++pass_beacons_;
                    emit FrameHandled(outcome);
                  });
  if (any) replot_.Request();
  if (socket_.BytesWaiting() > 0) socket_.ContinueLater();
}

void LiveClient::OnStateChanged(int state) {
  // A new connection starts a new stream: nothing half-received from the last one counts, nor a
  // timestamp that waited for its frame.
  if (state == sources::kSocketConnecting) {
    assembler_.Reset();
    stream_.sender_time_ms.reset();
  }
  if (state == sources::kSocketConnected) {
    connected_utc_ms_ = QDateTime::currentMSecsSinceEpoch();
    pass_beacons_ = 0;
    if (reconnect_wait_) reconnect_wait_->Connected();
  } else {
    connected_utc_ms_.reset();
  }
  const bool lost = state == sources::kSocketError || state == sources::kSocketPeerClosing;
  if (lost && reconnect_wait_) {
    pending_wait_ = reconnect_wait_->Failed();
    reconnect_timer_.start(pending_wait_);
  }
}

std::optional<std::chrono::milliseconds> LiveClient::PendingRetry() const {
  if (!reconnect_timer_.isActive()) return std::nullopt;
  return pending_wait_;
}

std::string LiveClient::PassText() const {
  if (!connected_utc_ms_) return {};
  return sources::LivePassText(*connected_utc_ms_, pass_beacons_);
}

}  // namespace live
