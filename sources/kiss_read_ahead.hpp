#pragma once
// Reading a KISS capture on a thread of its own, ahead of the thread that decodes it: the
// reading thread reads the file chunk by chunk, cuts each chunk into the pieces between FENDs
// and undoes their escapes, and hands over one batch per chunk read; the decoding thread takes
// the batches in file order. A million-beacon capture then spends its reading, splitting and
// unescaping on the other core while its beacons are decoded and kept; the reading thread also
// decodes the beacons of a batch whenever it is ahead (KissBatch::DecodeBeacons).
//   chunks "C0 09 <stamp> C0 C0 00 96" "A4 C0"  => batch 1: the stamp frame at 1
//                                                  batch 2: the data frame 00 96 A4 at 31
//                                                  batch 3: the end
//
// What each thread owns: the reading thread alone uses the ChunkedFile (its buffer, its
// descriptor, its callbacks) and the ChunkPieces from the start to the join in the destructor;
// the decoding thread does not touch the file meanwhile. A batch belongs to one thread at a
// time: the reading thread fills it and hands it over through a bounded queue
// (hand_over_queue.hpp), and the decoding thread reads it (decoding its beacons first when the
// reading thread did not) and gives it back under the spare batches' mutex, so no batch is read
// and written at once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/beacon_decoder.hpp"
#include "sources/chunked_file.hpp"
#include "sources/hand_over_queue.hpp"
#include "sources/kiss_format.hpp"

namespace sources {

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

// Captures from this size on are read on a thread of their own while the beacons are decoded;
// below it, starting the thread would cost more than it saves.
inline constexpr std::uint64_t kReadAheadBytes = 4 * kInputChunkBytes;

// The frames that one read of the capture completed, un-escaped, in file order.
struct KissBatch {
  struct Frame {
    std::uint64_t offset;   // where its escaped bytes start in the file
    std::uint32_t escaped;  // how many escaped bytes it has there
    std::size_t end;        // where it ends in `bytes`; it starts where the one before ends
    std::int32_t beacon;    // its index in `beacons`, -1 when it is no beacon
  };
  std::string bytes;
  std::vector<Frame> frames;
  // The beacons among the frames, once DecodeBeacons has run; their messages point into `bytes`.
  std::vector<core::DecodedBeacon> beacons;
  bool decoded = false;
  std::size_t read_bytes = 0;  // of the file, by the read that filled this batch
  // The last batch: the file ended at this read, or the read failed for `error`.
  bool last = false;
  std::string error;

  // The escaped bytes of a frame, `piece`, which starts at `offset` in the file: unescaped and
  // added as the next frame (an empty piece is no frame).
  void Add(std::string_view piece, std::uint64_t offset) {
    if (piece.empty()) return;
    KissUnescapeAppend(piece, bytes);
    frames.push_back({offset, static_cast<std::uint32_t>(piece.size()), bytes.size(), -1});
  }

  // Decodes the beacons among the frames added, once they are all added (`bytes` no longer
  // moves). Decoding reads nothing but the batch, so whichever thread holds it may do it.
  void DecodeBeacons();

  // Empties the batch, keeping its room: a batch of the same size is filled without allocating.
  void Clear();

  std::string_view FrameBytes(std::size_t i) const {
    const std::size_t start = i == 0 ? 0 : frames[i - 1].end;
    return std::string_view(bytes).substr(start, frames[i].end - start);
  }
};

class KissReadAhead final {
 public:
  // Starts reading `file`, which stays this object's until it is gone.
  explicit KissReadAhead(ChunkedFile& file);
  KissReadAhead(const KissReadAhead&) = delete;
  KissReadAhead& operator=(const KissReadAhead&) = delete;
  // Stops the reading where it stands and waits for the thread.
  ~KissReadAhead();

  // The next batch in file order, waiting for it when the reader is behind. Not asked again
  // after the last batch.
  std::unique_ptr<KissBatch> Next();
  // Gives a batch read back for the reader to fill again.
  void Recycle(std::unique_ptr<KissBatch> batch);

 private:
  void Run();
  std::unique_ptr<KissBatch> EmptyBatch();

  ChunkedFile& file_;
  HandOverQueue<std::unique_ptr<KissBatch>> queue_;
  std::mutex spare_mutex_;
  std::vector<std::unique_ptr<KissBatch>> spare_;  // batches given back, under spare_mutex_
  std::thread thread_;
};

}  // namespace sources
