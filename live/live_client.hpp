#pragma once
// LiveClient: the live TCP KISS client. It owns KissSocket, runs the TcpClientBox click and
// handles the bytes that arrive: whole frames are cut from the stream and each one is logged,
// decoded, redrawn in the model and appended to the day's capture
// (sources/live_frame_handler.hpp). The chart's pixels are left to ChartDue, which comes at most
// every kReplotInterval however fast frames arrive, so a burst never stalls the window.
//
// Without a window (the headless recorder, tests) the client handles its socket's data arrival
// itself; the window routes it through its own handler instead (ui/live_attachment.hpp).
//
// Besides the first source (TCP_SERVER/TCP_PORT, the socket) the client reads every further
// source that conf.ini's SOURCE lines name (AddSource): each with its own link, stream
// assembler, timestamp, reconnect wait and pass. With more than one source, a frame that another
// source brought within a few minutes is not handled again (sources/duplicate_filter.hpp): the
// frame log notes the source that heard it too, and DuplicateHeard says so.

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/session.hpp"
#include "live/kiss_link.hpp"
#include "live/kiss_socket.hpp"
#include "live/live_replot_throttle.hpp"
#include "settings/configuration.hpp"
#include "settings/source_address.hpp"
#include "sources/duplicate_filter.hpp"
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
  ~LiveClient() override;

  void SetServer(const settings::KissServer& server);
  // One more source, read from the next tick of TcpClientBox on. When there are further sources
  // and no TCP_SERVER/TCP_PORT, the socket stays closed.
  void AddSource(const settings::SourceAddress& address);
  // Every source's link, the socket first.
  std::size_t SourceCount() const { return sources_.size(); }
  KissLink& Link(std::size_t source);
  // The source's connection line: its state, since when and the beacons of its pass, or the last
  // failure with its reason.
  struct SourceStatus {
    std::string name;
    int state = 0;
    std::string pass;              // while connected (see PassText)
    std::string last_failure;      // the newest failure since the start, with its reason
    std::uint64_t first = 0;       // frames that went on from this source
    std::uint64_t duplicates = 0;  // frames another source had brought already
  };
  SourceStatus Status(std::size_t source) const;
  // Whether the source is read: all are, except the socket when conf.ini names no TCP_SERVER and
  // TCP_PORT but other sources.
  bool Used(std::size_t source) const;
  // The state the lamp shows: connected while any source is, else the socket's.
  int CombinedState() const;
  // Unique frames and duplicates per source, for the status and the recorder's summary:
  //   "3 sources: 201 beacons; duplicates 127.0.0.1:8001 0, 127.0.0.1:8002 120, ..."
  std::string CountsText() const;
  // Free space and foreign-frame limits of the capture (see sources/capture_guard.hpp).
  void SetCaptureLimits(const sources::CaptureLimits& limits) {
    guard_ = sources::CaptureGuard(limits);
  }
  KissSocket& Socket() { return *socket_; }

  // TcpClientBox's new state is in the model. Ticked: connect, start StateTimer, empty
  // FrameLog. Cleared: close, show the closed state at once, stop StateTimer.
  void ApplyTcpClientBox();
  // Fetches up to kReceiveChunkBytes of what is waiting on each source and handles every frame
  // it completes; asks to be called again when more is waiting.
  void ReadArrivedBytes();

  // For a client left running: after a failed attempt or a close by the server, connect again
  // after the wait `wait` gives (growing while the failures go on, short again after a
  // connection). Off (nullopt, the default): the client stays disconnected.
  // Every source waits by the same rule, each counting its own failures.
  void SetReconnectWait(std::optional<sources::LiveReconnectWait> wait);
  // The same with one fixed wait between attempts.
  void SetReconnectDelay(std::optional<std::chrono::milliseconds> delay) {
    SetReconnectWait(delay ? std::optional(sources::LiveReconnectWait(*delay, *delay))
                           : std::nullopt);
  }
  // The wait before the attempt that is due, while one is; nullopt otherwise.
  std::optional<std::chrono::milliseconds> PendingRetry(std::size_t source = 0) const;

  // While connected: since when and the beacons decoded since then (sources/live_pass.hpp);
  // "" otherwise.
  std::string PassText() const;
  core::Session& SessionShown() { return session_; }

  // Frames that passed the length gate since the start.
  std::uint64_t FramesHandled() const { return frames_handled_; }
  // Writes every source that is read into the session's status (core/station_status.hpp); the
  // client does so at each change of state, frame and duplicate.
  void NoteStatus() const;

 signals:
  // Time to replot the chart from the model's chart description.
  void ChartDue();
  // One frame was handled; its log line and StatusLine are in the model.
  void FrameHandled(const sources::LiveFrameOutcome& outcome);
  // `source` brought a frame that `first_source` had brought already; the frame log's last line
  // says so.
  void DuplicateHeard(std::size_t source, std::size_t first_source);
  // A source's state number changed (the socket's also comes as Socket().StateChanged).
  void SourceStateChanged(std::size_t source, int state);

 private:
  struct Source;
  void OnStateChanged(Source& source, std::size_t index, int state);
  bool ReadSource(Source& source, std::size_t index);
  void OnFrame(Source& source, std::size_t index, std::string_view raw, bool& any);

  core::Session& session_;
  std::string capture_folder_;
  QTimer* state_timer_;
  std::vector<std::unique_ptr<Source>> sources_;
  KissSocket* socket_;
  ReplotThrottle replot_{kReplotInterval};
  std::optional<sources::LiveReconnectWait> reconnect_wait_;
  // The captures are shared: a beacon from any source goes to the same day file.
  sources::LiveStreamState stream_;
  sources::CaptureGuard guard_;
  std::optional<sources::DuplicateFilter> duplicates_;
  bool several_sources_ = false;  // more than one source is read: frames name theirs
  std::uint64_t frames_handled_ = 0;
  std::uint64_t beacons_decoded_ = 0;
};

}  // namespace live
