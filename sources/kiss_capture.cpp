#include "sources/kiss_capture.hpp"

#include <functional>
#include <memory>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "sources/byte_file.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"
#include "sources/stream_log.hpp"

namespace sources {

namespace {

// The log goes to FrameLog when the whole file is read and to a file (or nowhere) when the
// input streams; OnBeacon runs after every beacon decoded.
template <typename OnBeacon>
class CaptureReader final {
 public:
  CaptureReader(core::Session& session, StreamLog& log, OnBeacon on_beacon)
      : session_(session), log_(log), on_beacon_(std::move(on_beacon)) {}

  long long DataFrames() const { return data_frames_; }
  long long Beacons() const { return beacons_; }

  void Piece(std::string_view piece) {
    if (piece.empty()) return;
    frame_.clear();
    KissUnescapeAppend(piece, frame_);
    if (IsTimestampFrame(frame_)) {
      TakeTimestamp();
    } else {
      TakeDataFrame();
    }
  }

 private:
  void TakeTimestamp() {
    std::string& rx_time = session_.current_rx_time;
    if (const auto count = NumericTimestamp(frame_)) {
      rx_time.clear();
      AppendUnixMillisText(rx_time, *count, session_.date_format);
      rx_time += " UTC";
    } else if (const auto text = TextTimestamp(frame_)) {
      rx_time.assign(*text);
    }
  }

  void TakeDataFrame() {
    const std::string_view frame = frame_;
    log_.Line(session_.current_rx_time, " | ", frame.substr(1));
    session_.frame_buffer.Store(
        0, {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
    ++data_frames_;
    if (frame.size() == kKissBeaconFrameLength && core::DecodeFrameGuarded(session_)) {
      ++beacons_;
      on_beacon_();
    }
  }

  core::Session& session_;
  StreamLog& log_;
  OnBeacon on_beacon_;
  std::string frame_;
  long long data_frames_ = 0;
  long long beacons_ = 0;
};

}  // namespace

FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes) {
  FileOutcome outcome;
  {
    StreamLog log(FrameLogSink(session.display.frame_log));
    CaptureReader reader(session, log, [] {});
    ForEachKissPiece(bytes, [&](std::string_view piece) { reader.Piece(piece); });
    outcome.beacons = reader.Beacons();
    outcome.skipped = reader.DataFrames() - reader.Beacons();
  }
  core::ShowChannelZeroAfterFile(session);
  return outcome;
}

FileOutcome ReadKissFile(core::Session& session, const std::string& path) {
  const FileBytes file = ReadByteFile(path);
  FileOutcome outcome = ReadKissBytes(session, file.bytes);
  outcome.path = path;
  outcome.error = file.error;
  return outcome;
}

struct KissStreamReader::State {
  using Reader = CaptureReader<std::function<void()>>;
  State(core::Session& session, StreamLog& log, std::function<void()> on_beacon)
      : reader(session, log, std::move(on_beacon)) {}

  Reader reader;
  // The escaped bytes of a frame that a chunk ended in, until the chunk with its closing FEND.
  std::string carried;
  bool seen_fend = false;  // bytes before the first FEND belong to no frame
};

KissStreamReader::KissStreamReader(core::Session& session, StreamLog& log,
                                   std::function<void()> on_beacon)
    : state_(std::make_unique<State>(session, log, std::move(on_beacon))) {}

KissStreamReader::~KissStreamReader() = default;

void KissStreamReader::Feed(std::string_view chunk) {
  State& s = *state_;
  std::size_t start = 0;
  for (;;) {
    const std::size_t fend = chunk.find(kFend, start);
    if (fend == std::string_view::npos) {
      if (s.seen_fend) s.carried.append(chunk.substr(start));
      return;
    }
    if (s.seen_fend) {
      const std::string_view rest = chunk.substr(start, fend - start);
      if (s.carried.empty()) {
        s.reader.Piece(rest);
      } else {
        // Escapes are undone only on the whole piece, so a FESC at a chunk's end still pairs
        // with the byte that starts the next chunk.
        s.carried.append(rest);
        s.reader.Piece(s.carried);
        s.carried.clear();
      }
    }
    s.seen_fend = true;
    start = fend + 1;
  }
}

FileOutcome KissStreamReader::Outcome() const {
  FileOutcome outcome;
  outcome.beacons = state_->reader.Beacons();
  outcome.skipped = state_->reader.DataFrames() - state_->reader.Beacons();
  return outcome;
}

bool WriteKissTimestamp(core::Session& session, std::ostream& out) {
  session.current_rx_time = UtcStamp(session.platform) + " UTC";
  const std::string& text = session.current_rx_time;
  return out.put(kFend) && out.put(kTimestampCommand) &&
         out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.put(kFend);
}

}  // namespace sources
