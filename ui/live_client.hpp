#pragma once
// LiveClient: the live TCP KISS client of the main window, without the window. It owns
// KissSocket and StateTimer, runs the TcpClientBox click and the timer tick, and handles the
// bytes that arrive: whole frames are cut from the stream and each one is logged, decoded,
// redrawn in the model and appended to the day's capture (sources/live_frame_handler.hpp).
// The window connects two signals: ModelChanged to show the model's texts, ChartDue to replot
// the chart's pixels, which happens at most every kReplotInterval however fast frames come.
// The headless recorder uses the same client with reconnecting switched on.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "core/session.hpp"
#include "sources/live_frame_handler.hpp"
#include "sources/live_stream_assembler.hpp"
#include "ui/configuration.hpp"
#include "ui/kiss_socket.hpp"
#include "ui/live_replot_throttle.hpp"

namespace ui {

class LiveClient final : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kStateTimerInterval{1000};
  static constexpr std::chrono::milliseconds kReplotInterval{250};

  // `capture_folder` is the program folder that receives the daily capture files. StateTimer
  // starts ticking at once, as it does when the window opens.
  LiveClient(core::Session& session, std::string capture_folder, QObject* parent = nullptr);

  void SetServer(const KissServer& server) { socket_.SetRemote(server); }
  KissSocket& Socket() { return socket_; }
  const QTimer& StateTimer() const { return state_timer_; }

  // The box's new state: ticked connects, starts StateTimer and empties FrameLog; cleared
  // closes, shows the closed state at once and stops StateTimer.
  void TcpClientBox_Click(bool checked);
  // ConnectionText becomes the socket's state text; the lamp follows.
  void StateTimer_Tick();

  // For an unattended client: after a failed attempt or a close by the server, connect again
  // after `delay`. Off (nullopt) in the window, where the operator decides.
  void SetReconnectDelay(std::optional<std::chrono::milliseconds> delay) { reconnect_delay_ = delay; }

  // Frames that passed the length gate since the start.
  std::uint64_t FramesHandled() const { return frames_handled_; }
  const sources::KissStreamAssembler& Assembler() const { return assembler_; }

 signals:
  // The model changed: after a tick, a click, or a data arrival that handled frames.
  void ModelChanged();
  // Time to replot the chart from the model's chart description.
  void ChartDue();
  // One frame was handled; its log line and StatusLine are in the model.
  void FrameHandled(const sources::LiveFrameOutcome& outcome);

 private:
  void OnDataArrival();
  void OnStateChanged(int state);

  core::Session& session_;
  std::string capture_folder_;
  KissSocket socket_;
  QTimer state_timer_;
  ReplotThrottle replot_{kReplotInterval};
  QTimer reconnect_timer_;
  std::optional<std::chrono::milliseconds> reconnect_delay_;
  sources::KissStreamAssembler assembler_;
  std::vector<std::string> frames_;
  std::uint64_t frames_handled_ = 0;
};

}  // namespace ui
