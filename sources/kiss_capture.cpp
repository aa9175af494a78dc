#include "sources/kiss_capture.hpp"

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "sources/byte_file.hpp"
#include "sources/clock.hpp"
#include "sources/frame_log_writer.hpp"
#include "sources/kiss_format.hpp"

namespace sources {

namespace {

class CaptureReader final {
 public:
  explicit CaptureReader(core::Session& session) : session_(session), log_(session) {}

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
    if (frame.size() == kKissBeaconFrameLength && core::DecodeFrameGuarded(session_)) ++beacons_;
  }

  core::Session& session_;
  FrameLogWriter log_;
  std::string frame_;
  long long data_frames_ = 0;
  long long beacons_ = 0;
};

}  // namespace

FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes) {
  FileOutcome outcome;
  {
    CaptureReader reader(session);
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

bool WriteKissTimestamp(core::Session& session, std::ostream& out) {
  session.current_rx_time = UtcStamp(session.platform) + " UTC";
  const std::string& text = session.current_rx_time;
  return out.put(kFend) && out.put(kTimestampCommand) &&
         out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.put(kFend);
}

}  // namespace sources
