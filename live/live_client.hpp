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
#include "sources/live_reconnect_wait.hpp"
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

  // For a client left running: after a failed attempt or a close by the server, connect again
  // after the wait `wait` gives (growing while the failures go on, short again after a
  // connection). Off (nullopt, the default): the client stays disconnected.
  void SetReconnectWait(std::optional<sources::LiveReconnectWait> wait) { reconnect_wait_ = wait; }
  // The same with one fixed wait between attempts.
  void SetReconnectDelay(std::optional<std::chrono::milliseconds> delay) {
    SetReconnectWait(delay ? std::optional(sources::LiveReconnectWait(*delay, *delay))
                           : std::nullopt);
  }
  // The wait before the attempt that is due, while one is; nullopt otherwise.
  std::optional<std::chrono::milliseconds> PendingRetry() const;

  // While connected: since when and the beacons decoded since then (sources/live_pass.hpp);
  // "" otherwise.
  std::string PassText() const;
  core::Session& SessionShown() { return session_; }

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
  std::optional<sources::LiveReconnectWait> reconnect_wait_;
  std::chrono::milliseconds pending_wait_{0};
  std::optional<std::int64_t> connected_utc_ms_;
  std::uint64_t pass_beacons_ = 0;
  sources::KissStreamAssembler assembler_;
  sources::LiveStreamState stream_;
  sources::CaptureGuard guard_;
  std::uint64_t frames_handled_ = 0;
};

}  // namespace live
