#include "sources/kiss_capture.hpp"

#include <functional>
#include <memory>
#include <optional>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "sources/capture_log_origin.hpp"
#include "sources/chunked_file.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"
#include "sources/stream_log.hpp"

namespace sources {

namespace {

// The log goes as text to FrameLog, a file or nowhere, or, when `index` is given, as references
// into the capture that the window's FrameLog reads again; OnBeacon runs after every beacon
// decoded.
template <typename OnBeacon>
class CaptureReader final {
 public:
  CaptureReader(core::Session& session, StreamLog& log, OnBeacon on_beacon,
                CaptureLogIndex* index = nullptr)
      : session_(session), log_(log), on_beacon_(std::move(on_beacon)), index_(index) {}

  long long DataFrames() const { return data_frames_; }
  long long Beacons() const { return beacons_; }

  // The escaped bytes between two FENDs, which start at `offset` in the input.
  void Piece(std::string_view piece, std::uint64_t offset) {
    if (piece.empty()) return;
    frame_.clear();
    KissUnescapeAppend(piece, frame_);
    if (IsTimestampFrame(frame_)) {
      if (TakeTimestamp() && index_ != nullptr) index_->Stamp(offset);
    } else {
      TakeDataFrame(piece, offset);
    }
  }

 private:
  // Whether the frame set CurrentRxTime.
  bool TakeTimestamp() {
    std::string& rx_time = session_.current_rx_time;
    if (const auto count = NumericTimestamp(frame_)) {
      rx_time.clear();
      AppendUnixMillisText(rx_time, *count, session_.date_format);
      rx_time += " UTC";
      return true;
    }
    if (const auto text = TextTimestamp(frame_)) {
      rx_time.assign(*text);
      return true;
    }
    return false;
  }

  void TakeDataFrame(std::string_view piece, std::uint64_t offset) {
    const std::string_view frame = frame_;
    if (index_ != nullptr) {
      index_->Frame(offset, static_cast<std::uint32_t>(piece.size()),
                    session_.current_rx_time.size() + 3 + 2 * (frame.size() - 1));
    } else {
      log_.Line(session_.current_rx_time, " | ", frame.substr(1));
    }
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
  CaptureLogIndex* index_;
  std::string frame_;
  long long data_frames_ = 0;
  long long beacons_ = 0;
};

// Cuts a capture handed over in chunks of any size into the pieces between FENDs, as
// ForEachKissPiece cuts the whole, and tells where each piece starts in the input.
class ChunkPieces final {
 public:
  template <typename Visit>
  void Feed(std::string_view chunk, Visit&& visit) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t fend = chunk.find(kFend, start);
      if (fend == std::string_view::npos) {
        if (seen_fend_) {
          if (carried_.empty()) carried_from_ = fed_ + start;
          carried_.append(chunk.substr(start));
        }
        fed_ += chunk.size();
        return;
      }
      if (seen_fend_) {
        const std::string_view rest = chunk.substr(start, fend - start);
        if (carried_.empty()) {
          visit(rest, fed_ + start);
        } else {
          // Escapes are undone only on the whole piece, so a FESC at a chunk's end still pairs
          // with the byte that starts the next chunk.
          carried_.append(rest);
          visit(std::string_view(carried_), carried_from_);
          carried_.clear();
        }
      }
      seen_fend_ = true;
      start = fend + 1;
    }
  }

 private:
  // The escaped bytes of a frame that a chunk ended in, until the chunk with its closing FEND.
  std::string carried_;
  std::uint64_t carried_from_ = 0;
  std::uint64_t fed_ = 0;   // bytes of the chunks before this one
  bool seen_fend_ = false;  // bytes before the first FEND belong to no frame
};

// Chunks of a capture read between two yields to the event loop: a few milliseconds of work.
constexpr std::size_t kChunksBetweenYields = 16;

// An origin for the capture `file` reads, or none when its descriptor cannot be shared (the log
// then keeps the capture's lines as text). The log holds only its newest origins open, so an
// archive of thousands of files does not use up the process's descriptors.
std::shared_ptr<CaptureLogOrigin> OriginFor(const core::Session& session, const ChunkedFile& file,
                                            const std::string& path) {
  const int fd = file.DuplicateDescriptor();
  if (fd < 0) return nullptr;
  return std::make_shared<CaptureLogOrigin>(fd, path, session.date_format, session.current_rx_time);
}

}  // namespace

FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes) {
  FileOutcome outcome;
  {
    StreamLog log(FrameLogSink(session.display.frame_log));
    CaptureReader reader(session, log, [] {});
    ForEachKissPiece(bytes, [&](std::string_view piece) {
      reader.Piece(piece, static_cast<std::uint64_t>(piece.data() - bytes.data()));
    });
    outcome.beacons = reader.Beacons();
    outcome.skipped = reader.DataFrames() - reader.Beacons();
  }
  core::ShowChannelZeroAfterFile(session);
  return outcome;
}

FileOutcome ReadKissFile(core::Session& session, const std::string& path) {
  FileOutcome outcome;
  outcome.path = path;
  ChunkedFile file;
  outcome.error = file.Open(path);
  if (outcome.error.empty()) {
    std::optional<CaptureLogIndex> index;
    if (auto origin = OriginFor(session, file, path)) {
      index.emplace(session.display.frame_log, std::move(origin));
    }
    StreamLog log(FrameLogSink(session.display.frame_log));
    CaptureReader reader(
        session, log, [] {}, index ? &*index : nullptr);
    ChunkPieces pieces;
    // A long capture lets the window show its progress and take a cancel now and then.
    std::size_t chunks = 0;
    file.keep_going = [&session, &chunks] {
      if (++chunks % kChunksBetweenYields == 0) session.platform.YieldToEventLoop();
      return !session.display.open_progress.cancel_requested;
    };
    outcome.error = file.ReadForward([&](std::string_view chunk) {
      pieces.Feed(chunk, [&](std::string_view piece, std::uint64_t offset) {
        reader.Piece(piece, offset);
      });
    });
    outcome.beacons = reader.Beacons();
    outcome.skipped = reader.DataFrames() - reader.Beacons();
  }
  core::ShowChannelZeroAfterFile(session);
  return outcome;
}

struct KissStreamReader::State {
  using Reader = CaptureReader<std::function<void()>>;
  State(core::Session& session, StreamLog& log, std::function<void()> on_beacon)
      : reader(session, log, std::move(on_beacon)) {}

  Reader reader;
  ChunkPieces pieces;
};

KissStreamReader::KissStreamReader(core::Session& session, StreamLog& log,
                                   std::function<void()> on_beacon)
    : state_(std::make_unique<State>(session, log, std::move(on_beacon))) {}

KissStreamReader::~KissStreamReader() = default;

void KissStreamReader::Feed(std::string_view chunk) {
  state_->pieces.Feed(chunk, [this](std::string_view piece, std::uint64_t offset) {
    state_->reader.Piece(piece, offset);
  });
}

FileOutcome KissStreamReader::Outcome() const {
  FileOutcome outcome;
  outcome.beacons = state_->reader.Beacons();
  outcome.skipped = state_->reader.DataFrames() - state_->reader.Beacons();
  return outcome;
}

FileOutcome ReadKissStream(core::Session& session, ChunkedFile& file, StreamLog& log,
                           std::function<void()> on_beacon) {
  KissStreamReader reader(session, log, std::move(on_beacon));
  const std::string error =
      file.ReadForward([&reader](std::string_view chunk) { reader.Feed(chunk); });
  FileOutcome outcome = reader.Outcome();
  outcome.error = error;
  return outcome;
}

bool WriteKissTimestamp(core::Session& session, std::ostream& out) {
  session.current_rx_time = UtcStamp(session.platform) + " UTC";
  const std::string& text = session.current_rx_time;
  return out.put(kFend) && out.put(kTimestampCommand) &&
         out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.put(kFend);
}

}  // namespace sources
