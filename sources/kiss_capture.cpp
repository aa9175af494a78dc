#include "sources/kiss_capture.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "core/beacon_decoder.hpp"
#include "core/channel_selection.hpp"
#include "sources/archive_read_ahead.hpp"
#include "sources/capture_log_origin.hpp"
#include "sources/chunked_file.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"
#include "sources/kiss_read_ahead.hpp"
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

  // Beacons decoded and frames skipped so far, into `outcome`.
  void Count(FileOutcome& outcome) const {
    outcome.beacons = beacons_;
    outcome.skipped = data_frames_ - beacons_;
  }

  // The escaped bytes between two FENDs, which start at `offset` in the input.
  void Piece(std::string_view piece, std::uint64_t offset) {
    if (piece.empty()) return;
    frame_.clear();
    KissUnescapeAppend(piece, frame_);
    Frame(frame_, static_cast<std::uint32_t>(piece.size()), offset);
  }

  // The same frame with its escapes undone already: `escaped` bytes at `offset` in the input.
  // `beacon` is the frame decoded already, when another thread did it (KissBatch).
  void Frame(std::string_view frame, std::uint32_t escaped, std::uint64_t offset,
             const core::DecodedBeacon* beacon = nullptr) {
    if (beacon == nullptr && IsTimestampFrame(frame)) {
      if (TakeTimestamp(frame) && index_ != nullptr) index_->Stamp(offset);
    } else {
      TakeDataFrame(frame, escaped, offset, beacon);
    }
  }

 private:
  // Whether the frame set CurrentRxTime.
  bool TakeTimestamp(std::string_view frame) {
    std::string& rx_time = session_.current_rx_time;
    if (const auto count = NumericTimestamp(frame)) {
      rx_time.clear();
      AppendUnixMillisText(rx_time, *count, session_.date_format);
      rx_time += " UTC";
      return true;
    }
    if (const auto text = TextTimestamp(frame)) {
      rx_time.assign(*text);
      return true;
    }
    return false;
  }

  void TakeDataFrame(std::string_view frame, std::uint32_t escaped, std::uint64_t offset,
                     const core::DecodedBeacon* beacon) {
    if (index_ != nullptr) {
      index_->Frame(offset, escaped, session_.current_rx_time.size() + 3 + 2 * (frame.size() - 1));
    } else {
      log_.Line(session_.current_rx_time, " | ", frame.substr(1));
    }
    session_.frame_buffer.Store(
        0, {reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()});
    ++data_frames_;
    if (beacon != nullptr) {
      core::KeepBeacon(session_, *beacon);
    } else if (!IsBeaconFrame(frame) || !core::DecodeFrameGuarded(session_)) {
      return;
    }
    ++beacons_;
    on_beacon_();
  }

  core::Session& session_;
  StreamLog& log_;
  OnBeacon on_beacon_;
  CaptureLogIndex* index_;
  std::string frame_;
  long long data_frames_ = 0;
  long long beacons_ = 0;
};

// Chunks of a capture read between two yields to the event loop: a few milliseconds of work.
constexpr std::size_t kChunksBetweenYields = 16;

template <typename Reader>
void DecodeBatch(const KissBatch& batch, Reader& reader) {
  for (std::size_t i = 0; i < batch.frames.size(); ++i) {
    const KissBatch::Frame& frame = batch.frames[i];
    reader.Frame(
        batch.FrameBytes(i), frame.escaped, frame.offset,
        frame.beacon >= 0 ? &batch.beacons[static_cast<std::size_t>(frame.beacon)] : nullptr);
  }
}

// Decodes the batches a KissReadAhead reads from `file`, in file order, asking `keep_going`
// before every read but the first as ChunkedFile::ReadForward asks it, so that the yields, the
// cancel and the frames taken before them are those of reading on one thread. "" or why a read
// failed.
template <typename Reader, typename KeepGoing>
std::string ReadAhead(ChunkedFile& file, Reader& reader, const KeepGoing& keep_going) {
  // The file's reading progress is told here, batch by batch, on the thread that asked for it,
  // never on the reading thread.
  const std::function<void(std::size_t)> on_read = std::exchange(file.on_read, nullptr);
  std::string error;
  {
    KissReadAhead ahead(file);
    for (bool first = true;; first = false) {
      if (!first && !keep_going()) break;
      std::unique_ptr<KissBatch> batch = ahead.Next();
      if (on_read && batch->read_bytes > 0) on_read(batch->read_bytes);
      batch->DecodeBeacons();
      DecodeBatch(*batch, reader);
      if (batch->last) {
        error = std::move(batch->error);
        break;
      }
      ahead.Recycle(std::move(batch));
    }
  }
  file.on_read = on_read;
  return error;
}

// Every frame of `file` to `reader`: read ahead on a second thread when the file is big, on this
// one otherwise, asking `keep_going` between reads. "" or why a read failed.
template <typename Reader, typename KeepGoing>
std::string ReadFrames(ChunkedFile& file, Reader& reader, const KeepGoing& keep_going) {
  if (file.Size() >= kReadAheadBytes) return ReadAhead(file, reader, keep_going);
  ChunkPieces pieces;
  file.keep_going = keep_going;
  std::string error = file.ReadForward([&](std::string_view chunk) {
    pieces.Feed(chunk,
                [&](std::string_view piece, std::uint64_t offset) { reader.Piece(piece, offset); });
  });
  file.keep_going = nullptr;
  return error;
}

// An origin for the capture `file` reads, or none when its descriptor cannot be shared (the log
// then keeps the capture's lines as text). The log holds only its newest origins open, so an
// archive of thousands of files does not use up the process's descriptors.
std::shared_ptr<CaptureLogOrigin> OriginFor(const core::Session& session, const ChunkedFile& file,
                                            const std::string& path) {
  const int fd = file.DuplicateDescriptor();
  if (fd < 0) return nullptr;
  return std::make_shared<CaptureLogOrigin>(fd, path, session.date_format, session.current_rx_time);
}

// Reads the capture open in `file` (none when opening it failed for `open_error`): from
// `whole`, its frames read ahead, when they were, otherwise from the file.
FileOutcome ReadCapture(core::Session& session, const std::string& path, ChunkedFile* file,
                        std::string open_error, const KissBatch* whole) {
  FileOutcome outcome;
  outcome.path = path;
  outcome.error = std::move(open_error);
  if (outcome.error.empty()) {
    std::optional<CaptureLogIndex> index;
    if (auto origin = OriginFor(session, *file, path)) {
      index.emplace(session.display.frame_log, std::move(origin));
    }
    StreamLog log(FrameLogSink(session.display.frame_log));
    CaptureReader reader(
        session, log, [] {}, index ? &*index : nullptr);
    // A long capture lets the window show its progress and take a cancel now and then.
    std::size_t chunks = 0;
    const auto keep_going = [&session, &chunks] {
      if (++chunks % kChunksBetweenYields == 0) session.platform.YieldToEventLoop();
      return !session.display.open_progress.cancel_requested;
    };
    if (whole != nullptr) {
      DecodeBatch(*whole, reader);
      outcome.error = whole->error;
    } else {
      outcome.error = ReadFrames(*file, reader, keep_going);
    }
    reader.Count(outcome);
  }
  core::ShowChannelZeroAfterFile(session);
  return outcome;
}

}  // namespace

FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes, StreamLog& log,
                          const std::function<void()>& on_beacon) {
  FileOutcome outcome;
  CaptureReader reader(session, log, std::cref(on_beacon));
  ForEachKissPiece(bytes, [&](std::string_view piece) {
    reader.Piece(piece, static_cast<std::uint64_t>(piece.data() - bytes.data()));
  });
  reader.Count(outcome);
  return outcome;
}

FileOutcome ReadKissBytes(core::Session& session, std::string_view bytes) {
  FileOutcome outcome;
  {
    StreamLog log(FrameLogSink(session.display.frame_log));
    outcome = ReadKissBytes(session, bytes, log, [] {});
  }
  core::ShowChannelZeroAfterFile(session);
  return outcome;
}

FileOutcome ReadKissFile(core::Session& session, const std::string& path) {
  ChunkedFile file;
  std::string error = file.Open(path);
  return ReadCapture(session, path, &file, std::move(error), nullptr);
}

FileOutcome ReadKissFile(core::Session& session, const std::string& path, PreparedFile& prepared) {
  if (!prepared.read) return ReadKissFile(session, path);
  return ReadCapture(session, path, prepared.file.get(), prepared.open_error, &prepared.frames);
}

FileOutcome ReadKissStream(core::Session& session, ChunkedFile& file, StreamLog& log,
                           std::function<void()> on_beacon) {
  CaptureReader<std::function<void()>> reader(session, log, std::move(on_beacon));
  FileOutcome outcome;
  // A stream has no size: it is read as it comes, on this thread.
  outcome.error = ReadFrames(file, reader, [] { return true; });
  reader.Count(outcome);
  return outcome;
}

bool WriteKissTimestamp(core::Session& session, std::ostream& out) {
  session.current_rx_time = UtcStamp(session.platform) + " UTC";
  const std::string& text = session.current_rx_time;
  return out.put(kFend) && out.put(kTimestampCommand) &&
         out.write(text.data(), static_cast<std::streamsize>(text.size())) && out.put(kFend);
}

}  // namespace sources
