#include "sources/kiss_read_ahead.hpp"

#include <utility>

#include "sources/kiss_capture.hpp"

namespace sources {

namespace {

// Batches filled ahead of the decoder at most: a megabyte of capture, enough to keep the reader
// busy while the decoder works through one.
constexpr std::size_t kQueuedBatches = 4;

}  // namespace

void KissBatch::DecodeBeacons() {
  if (decoded) return;
  decoded = true;
  beacons.clear();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const std::string_view frame = FrameBytes(i);
    if (!IsBeaconFrame(frame)) continue;
    frames[i].beacon = static_cast<std::int32_t>(beacons.size());
    core::DecodeBeacon({reinterpret_cast<const std::uint8_t*>(frame.data()), frame.size()},
                       beacons.emplace_back());
  }
}

void KissBatch::Clear() {
  bytes.clear();
  frames.clear();
  beacons.clear();
  decoded = false;
  read_bytes = 0;
}

KissReadAhead::KissReadAhead(ChunkedFile& file) : file_(file), queue_(kQueuedBatches) {
  thread_ = std::thread([this] { Run(); });
}

KissReadAhead::~KissReadAhead() {
  queue_.Stop();
  thread_.join();
  file_.keep_going = nullptr;
}

std::unique_ptr<KissBatch> KissReadAhead::Next() { return queue_.Pop(); }

void KissReadAhead::Recycle(std::unique_ptr<KissBatch> batch) {
  const std::lock_guard lock(spare_mutex_);
  spare_.push_back(std::move(batch));
}

std::unique_ptr<KissBatch> KissReadAhead::EmptyBatch() {
  {
    const std::lock_guard lock(spare_mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<KissBatch> batch = std::move(spare_.back());
      spare_.pop_back();
      batch->Clear();
      return batch;
    }
  }
  return std::make_unique<KissBatch>();
}

void KissReadAhead::Run() {
  file_.keep_going = [this] { return !queue_.Stopping(); };
  ChunkPieces pieces;
  std::unique_ptr<KissBatch> batch = EmptyBatch();
  std::string error = file_.ReadForward([&](std::string_view chunk) {
    batch->read_bytes = chunk.size();
    pieces.Feed(chunk, [&batch](std::string_view piece, std::uint64_t offset) {
      batch->Add(piece, offset);
    });
    // The beacons are decoded here while the decoding thread has batches waiting; a decoding
    // thread that waits gets the batch at once and decodes its beacons itself. So the two threads
    // share the work whichever of them is the slower on this machine.
    if (queue_.Waiting() > 0) batch->DecodeBeacons();
    // Once stopping, the batch goes nowhere and the next keep_going ends the reading.
    queue_.Push(std::move(batch));
    batch = EmptyBatch();
  });
  batch->last = true;
  batch->error = std::move(error);
  queue_.Push(std::move(batch));
}

}  // namespace sources
