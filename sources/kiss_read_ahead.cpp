#include "sources/kiss_read_ahead.hpp"

#include <utility>

namespace sources {

namespace {

// Batches filled ahead of the decoder at most: a megabyte of capture, enough to keep the reader
// busy while the decoder works through one.
constexpr std::size_t kQueuedBatches = 4;

}  // namespace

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
      // Emptied, keeping its room: a batch of the same size is filled without allocating.
      batch->bytes.clear();
      batch->frames.clear();
      batch->read_bytes = 0;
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
    // Once stopping, the batch goes nowhere and the next keep_going ends the reading.
    queue_.Push(std::move(batch));
    batch = EmptyBatch();
  });
  batch->last = true;
  batch->error = std::move(error);
  queue_.Push(std::move(batch));
}

}  // namespace sources
