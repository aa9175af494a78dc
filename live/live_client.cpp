#include "live/live_client.hpp"

#include <QDateTime>
#include <QElapsedTimer>

#include "live/serial_link.hpp"
#include "sources/clock.hpp"
#include "sources/live_pass.hpp"
#include "sources/live_socket_state.hpp"

namespace live {

// One receiver: its link and what its stream carries from read to read.
struct LiveClient::Source {
  std::unique_ptr<KissLink> link;
  sources::KissStreamAssembler assembler;
  std::optional<std::int64_t> sender_time_ms;
  QTimer reconnect_timer;
  std::optional<sources::LiveReconnectWait> reconnect_wait;
  std::chrono::milliseconds pending_wait{0};
  std::optional<std::int64_t> connected_utc_ms;
  std::string since;  // connected_utc_ms as the status shows it, made once per connection
  std::uint64_t pass_beacons = 0;
  std::string last_failure;
};

namespace {

// A clock that never goes back, for the duplicate window.
std::int64_t SteadyMillis() {
  static QElapsedTimer clock = [] {
    QElapsedTimer started;
    started.start();
    return started;
  }();
  return clock.elapsed();
}

core::SourceState StateOf(int state) {
  switch (state) {
    case sources::kSocketClosed:
      return core::SourceState::kClosed;
    case sources::kSocketConnected:
      return core::SourceState::kConnected;
    case sources::kSocketError:
    case sources::kSocketPeerClosing:
      return core::SourceState::kFailed;
    default:
      return core::SourceState::kConnecting;
  }
}

}  // namespace

LiveClient::LiveClient(core::Session& session, std::string capture_folder, QTimer* state_timer,
                       QObject* parent)
    : QObject(parent),
      session_(session),
      capture_folder_(std::move(capture_folder)),
      state_timer_(state_timer) {
  auto first = std::make_unique<Source>();
  auto socket = std::make_unique<KissSocket>();
  socket_ = socket.get();
  first->link = std::move(socket);
  sources_.push_back(std::move(first));
  Source& source = *sources_.front();
  connect(source.link.get(), &KissLink::DataArrival, this, &LiveClient::ReadArrivedBytes);
  connect(source.link.get(), &KissLink::StateChanged, this,
          [this, &source](int state) { OnStateChanged(source, 0, state); });
  connect(&replot_, &ReplotThrottle::Due, this, &LiveClient::ChartDue);
  source.reconnect_timer.setSingleShot(true);
  connect(&source.reconnect_timer, &QTimer::timeout, source.link.get(), &KissLink::Connect);
  NoteStatus();
}

LiveClient::~LiveClient() = default;

KissLink& LiveClient::Link(std::size_t source) { return *sources_.at(source)->link; }

void LiveClient::SetServer(const settings::KissServer& server) {
  socket_->SetRemote(server);
  NoteStatus();
}

void LiveClient::AddSource(const settings::SourceAddress& address) {
  auto added = std::make_unique<Source>();
  if (address.kind == settings::SourceKind::kSerial) {
    added->link = std::make_unique<SerialLink>(address);
  } else {
    added->link = std::make_unique<KissSocket>(address);
  }
  added->reconnect_wait = reconnect_wait_;
  Source& source = *added;
  const std::size_t index = sources_.size();
  sources_.push_back(std::move(added));
  connect(source.link.get(), &KissLink::DataArrival, this, &LiveClient::ReadArrivedBytes);
  connect(source.link.get(), &KissLink::StateChanged, this,
          [this, &source, index](int state) { OnStateChanged(source, index, state); });
  source.reconnect_timer.setSingleShot(true);
  connect(&source.reconnect_timer, &QTimer::timeout, source.link.get(), &KissLink::Connect);
  duplicates_.emplace(sources_.size());
  NoteStatus();
}

void LiveClient::SetReconnectWait(std::optional<sources::LiveReconnectWait> wait) {
  reconnect_wait_ = wait;
  for (auto& source : sources_) source->reconnect_wait = wait;
}

bool LiveClient::Used(std::size_t index) const {
  // Without TCP_SERVER/TCP_PORT the socket is only used when it is the one source.
  if (index != 0 || sources_.size() == 1) return true;
  return !socket_->Remote().host.empty() && socket_->Remote().port.has_value();
}

void LiveClient::ApplyTcpClientBox() {
  core::DisplayModel& display = session_.display;
  if (display.tcp_client_checked) {
    std::size_t used = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i) used += Used(i) ? 1 : 0;
    // One source alone keeps its log lines and outputs as they always were.
    several_sources_ = used > 1;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      if (!Used(i)) continue;
      Source& source = *sources_[i];
      // The operator's tick starts afresh: the first failure waits the shortest time again.
      if (source.reconnect_wait) source.reconnect_wait->Connected();
      source.link->Connect();
    }
    if (state_timer_ != nullptr) state_timer_->start();
    display.frame_log.Clear();
  } else {
    for (auto& source : sources_) {
      source->reconnect_timer.stop();
      source->link->Close();
    }
    stream_.captures.Close();
    display.connection_text = sources::ShowSocketState(display, CombinedState());
    if (state_timer_ != nullptr) state_timer_->stop();
  }
}

void LiveClient::ReadArrivedBytes() {
  bool any = false;
  for (std::size_t i = 0; i < sources_.size(); ++i) any = ReadSource(*sources_[i], i) || any;
  if (any) replot_.Request();
}

bool LiveClient::ReadSource(Source& source, std::size_t index) {
  if (source.link->BytesWaiting() <= 0) return false;
  const QByteArray bytes = source.link->Read(kReceiveChunkBytes);
  bool any = false;
  source.assembler.Feed(
      std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
      [this, &source, index, &any](std::string_view raw) { OnFrame(source, index, raw, any); });
  if (source.link->BytesWaiting() > 0) source.link->ContinueLater();
  return any;
}

void LiveClient::OnFrame(Source& source, std::size_t index, std::string_view raw, bool& any) {
  if (several_sources_) {
    const std::string text = sources::LiveFrameText(raw);
    // Timestamp frames and other short frames stay with their own stream.
    if (text.size() >= sources::kLiveMinimumLength) {
      const sources::DuplicateFilter::Verdict verdict =
          duplicates_->Heard(text, index, SteadyMillis());
      if (!verdict.first) {
        source.sender_time_ms.reset();
        session_.display.frame_log.Append(
            "(the same frame heard via " + source.link->Address() + ", first via " +
            sources_[verdict.first_source]->link->Address() + ")\r\n");
        NoteStatus();
        emit DuplicateHeard(index, verdict.first_source);
        return;
      }
    }
  }
  stream_.source_name = source.link->Address();
  stream_.log_source = several_sources_;
  stream_.sender_time_ms = source.sender_time_ms;
  const sources::LiveFrameOutcome outcome =
      sources::HandleLiveFrame(session_, raw, capture_folder_, stream_, &guard_);
  source.sender_time_ms = stream_.sender_time_ms;
  if (!outcome.handled) return;
  any = true;
  ++frames_handled_;
  if (outcome.decoded) {
    ++source.pass_beacons;
    ++beacons_decoded_;
  }
  NoteStatus();
  emit FrameHandled(outcome);
}

void LiveClient::OnStateChanged(Source& source, std::size_t index, int state) {
  // A new connection starts a new stream: nothing half-received from the last one counts, nor a
  // timestamp that waited for its frame.
  if (state == sources::kSocketConnecting) {
    source.assembler.Reset();
    source.sender_time_ms.reset();
  }
  if (state == sources::kSocketConnected) {
    source.connected_utc_ms = QDateTime::currentMSecsSinceEpoch();
    source.since = sources::UtcStampText(*source.connected_utc_ms).substr(0, 19) + " UTC";
    source.pass_beacons = 0;
    if (source.reconnect_wait) source.reconnect_wait->Connected();
  } else {
    source.connected_utc_ms.reset();
  }
  const bool lost = state == sources::kSocketError || state == sources::kSocketPeerClosing;
  if (lost) {
    source.last_failure =
        source.link->Failure().empty() ? sources::SocketStateText(state) : source.link->Failure();
  }
  if (lost && source.reconnect_wait) {
    source.pending_wait = source.reconnect_wait->Failed();
    source.reconnect_timer.start(source.pending_wait);
  }
  NoteStatus();
  emit SourceStateChanged(index, state);
}

std::optional<std::chrono::milliseconds> LiveClient::PendingRetry(std::size_t index) const {
  const Source& source = *sources_.at(index);
  if (!source.reconnect_timer.isActive()) return std::nullopt;
  return source.pending_wait;
}

std::string LiveClient::PassText() const {
  const Source& source = *sources_.front();
  if (!source.connected_utc_ms) return {};
  return sources::LivePassText(*source.connected_utc_ms, source.pass_beacons);
}

LiveClient::SourceStatus LiveClient::Status(std::size_t index) const {
  const Source& source = *sources_.at(index);
  SourceStatus status;
  status.name = source.link->Address();
  status.state = source.link->State();
  if (source.connected_utc_ms) {
    status.pass = sources::LivePassText(*source.connected_utc_ms, source.pass_beacons);
  }
  status.last_failure = source.last_failure;
  if (duplicates_) {
    status.first = duplicates_->FirstFrom(index);
    status.duplicates = duplicates_->DuplicatesFrom(index);
  }
  return status;
}

void LiveClient::NoteStatus() const {
  core::StationStatus& status = session_.status;
  status.sources.clear();
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (!Used(i)) continue;
    const Source& source = *sources_[i];
    core::SourceStatus& noted = status.sources.emplace_back();
    noted.name = source.link->Address();
    // The socket before conf.ini names its server: still the source the TCP client box starts.
    if (i == 0 && socket_->Remote().host.empty()) noted.name = "TCP client";
    noted.state = StateOf(source.link->State());
    if (source.connected_utc_ms) noted.since = source.since;
    noted.pass_beacons = source.pass_beacons;
    noted.duplicates = duplicates_ ? duplicates_->DuplicatesFrom(i) : 0;
    noted.last_failure = source.last_failure;
  }
  status.beacons = beacons_decoded_;
}

int LiveClient::CombinedState() const {
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (Used(i) && sources_[i]->link->State() == sources::kSocketConnected) {
      return sources::kSocketConnected;
    }
  }
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (Used(i)) return sources_[i]->link->State();
  }
  return socket_->State();
}

std::string LiveClient::CountsText() const {
  if (!duplicates_ || !several_sources_) return {};
  std::string per_source;
  std::size_t used = 0;
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    if (!Used(i)) continue;
    per_source += used++ == 0 ? " " : ", ";
    per_source +=
        sources_[i]->link->Address() + " " + std::to_string(duplicates_->DuplicatesFrom(i));
  }
  return std::to_string(used) + " sources: " + std::to_string(duplicates_->Unique()) +
         " frames; duplicates" + per_source;
}

}  // namespace live
