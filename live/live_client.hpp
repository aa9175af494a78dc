#pragma once
// LiveClient: the live TCP KISS client. It owns KissSocket, runs the TcpClientBox click and
// handles the bytes that arrive: whole frames are cut from the stream and each one is logged,
// decoded, redrawn in the model and appended to the day's capture
// (sources/live_frame_handler.hpp). The chart's pixels are left to ChartDue, which comes at most
// every kReplotInterval however fast frames arrive, so a burst never stalls the window.
//
// Without a window (the headless recorder, tests) the client handles its socket's data arrival
// itself; the window routes it through its own handler instead (ui/live_attachment.hpp).

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/session.hpp"
#include "live/kiss_socket.hpp"
#include "live/live_replot_throttle.hpp"
#include "settings/configuration.hpp"
#include "sources/live_frame_handler.hpp"
#include "sources/live_stream_assembler.hpp"

namespace live {

class LiveClient final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kReplotInterval{250};
  // Bytes handled per data arrival before the event loop gets its turn again.
  static constexpr qint64 kReceiveChunkBytes = qint64{1} << 20;

  // `capture_folder` is the program folder that receives the daily capture files. The click
  // starts and stops `state_timer` (the window's StateTimer), when there is one.
  LiveClient(core::Session& session, std::string capture_folder, QTimer* state_timer = nullptr,
             QObject* parent = nullptr);

  void SetServer(const settings::KissServer& server) { socket_.SetRemote(server); }
  // Free space and foreign-frame limits of the capture (see sources/capture_guard.hpp).
  void SetCaptureLimits(const sources::CaptureLimits& limits) {
    guard_ = sources::CaptureGuard(limits);
  }
  KissSocket& Socket() { return socket_; }

  // TcpClientBox's new state is in the model. Ticked: connect, start StateTimer, empty
  // FrameLog. Cleared: close, show the closed state at once, stop StateTimer.
  void ApplyTcpClientBox();
  // Fetches up to kReceiveChunkBytes of what is waiting and handles every frame it completes;
  // asks to be called again when more is waiting.
  void ReadArrivedBytes();

  // For an unattended client: after a failed attempt or a close by the server, connect again
  // after `delay`. Off (nullopt) in the window, where the operator decides.
  void SetReconnectDelay(std::optional<std::chrono::milliseconds> delay) {
    reconnect_delay_ = delay;
  }

  // Frames that passed the length gate since the start.
  std::uint64_t FramesHandled() const { return frames_handled_; }

 signals:
  // Time to replot the chart from the model's chart description.
  void ChartDue();
  // One frame was handled; its log line and StatusLine are in the model.
  void FrameHandled(const sources::LiveFrameOutcome& outcome);

 private:
  void OnStateChanged(int state);

  core::Session& session_;
  std::string capture_folder_;
  QTimer* state_timer_;
  KissSocket socket_;
  ReplotThrottle replot_{kReplotInterval};
  QTimer reconnect_timer_;
  std::optional<std::chrono::milliseconds> reconnect_delay_;
  sources::KissStreamAssembler assembler_;
  sources::LiveStreamState stream_;
  sources::CaptureGuard guard_;
  std::uint64_t frames_handled_ = 0;
};

}  // namespace live
