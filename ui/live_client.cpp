#include "ui/live_client.hpp"

#include "sources/live_socket_state.hpp"

namespace ui {

LiveClient::LiveClient(core::Session& session, std::string capture_folder, QObject* parent)
    : QObject(parent), session_(session), capture_folder_(std::move(capture_folder)) {
  connect(&socket_, &KissSocket::DataArrival, this, &LiveClient::OnDataArrival);
  connect(&socket_, &KissSocket::StateChanged, this, &LiveClient::OnStateChanged);
  connect(&state_timer_, &QTimer::timeout, this, &LiveClient::StateTimer_Tick);
  connect(&replot_, &ReplotThrottle::Due, this, &LiveClient::ChartDue);
  reconnect_timer_.setSingleShot(true);
  connect(&reconnect_timer_, &QTimer::timeout, &socket_, &KissSocket::Connect);
  state_timer_.start(kStateTimerInterval);
}

void LiveClient::TcpClientBox_Click(bool checked) {
  core::DisplayModel& display = session_.display;
  display.tcp_client_checked = checked;
  if (checked) {
    assembler_.Reset();
    socket_.Connect();
    state_timer_.start(kStateTimerInterval);
    display.frame_log.Clear();
  } else {
    reconnect_timer_.stop();
    socket_.Close();
    display.connection_text = sources::Winsock_State(display, socket_.State());
    state_timer_.stop();
  }
  emit ModelChanged();
}

void LiveClient::StateTimer_Tick() {
  session_.display.connection_text = sources::Winsock_State(session_.display, socket_.State());
  emit ModelChanged();
}

void LiveClient::OnDataArrival() {
  const QByteArray bytes = socket_.ReadAll();
  frames_.clear();
  assembler_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), frames_);
  bool any = false;
  for (const std::string& raw : frames_) {
    const sources::LiveFrameOutcome outcome = sources::HandleLiveFrame(session_, raw, capture_folder_);
    if (!outcome.handled) continue;
    any = true;
    ++frames_handled_;
    emit FrameHandled(outcome);
  }
  if (!any) return;
  emit ModelChanged();
  replot_.Request();
}

void LiveClient::OnStateChanged(int state) {
  if (state == sources::kSocketClosed || state == sources::kSocketConnecting) assembler_.Reset();
  const bool lost = state == sources::kSocketError || state == sources::kSocketPeerClosing;
  if (lost && reconnect_delay_) reconnect_timer_.start(*reconnect_delay_);
}

}  // namespace ui
