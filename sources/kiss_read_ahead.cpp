#include "sources/kiss_read_ahead.hpp"

#include <utility>

namespace sources {

namespace {

// Batches filled ahead of the decoder at most: a megabyte of capture, enough to keep the reader
// busy while the decoder works through one.
constexpr std::size_t kQueuedBatches = 4;

}  // namespace

KissReadAhead::KissReadAhead(ChunkedFile& file) : file_(file) {
  thread_ = std::thread([this] { Run(); });
}

KissReadAhead::~KissReadAhead() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  room_.notify_all();
  thread_.join();
  file_.keep_going = nullptr;
}

std::unique_ptr<KissBatch> KissReadAhead::Next() {
  std::unique_lock lock(mutex_);
  filled_.wait(lock, [this] { return !queue_.empty(); });
  std::unique_ptr<KissBatch> batch = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  room_.notify_one();
  return batch;
}

void KissReadAhead::Recycle(std::unique_ptr<KissBatch> batch) {
  const std::lock_guard lock(mutex_);
  spare_.push_back(std::move(batch));
}

std::unique_ptr<KissBatch> KissReadAhead::EmptyBatch() {
  {
    const std::lock_guard lock(mutex_);
    if (!spare_.empty()) {
      std::unique_ptr<KissBatch> batch = std::move(spare_.back());
      spare_.pop_back();
      // Emptied, keeping its room: a batch of the same size is filled without allocating.
      batch->bytes.clear();
      batch->frames.clear();
      return batch;
    }
  }
  return std::make_unique<KissBatch>();
}

bool KissReadAhead::Hand(std::unique_ptr<KissBatch> batch) {
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock, [this] { return stopping_ || queue_.size() < kQueuedBatches; });
    if (stopping_) return false;
    queue_.push_back(std::move(batch));
  }
  filled_.notify_one();
  return true;
}

void KissReadAhead::Run() {
  file_.keep_going = [this] {
    const std::lock_guard lock(mutex_);
    return !stopping_;
  };
  ChunkPieces pieces;
  std::unique_ptr<KissBatch> batch = EmptyBatch();
  std::string error = file_.ReadForward([&](std::string_view chunk) {
    pieces.Feed(chunk, [&batch](std::string_view piece, std::uint64_t offset) {
      if (piece.empty()) return;
      KissUnescapeAppend(piece, batch->bytes);
      batch->frames.push_back(
          {offset, static_cast<std::uint32_t>(piece.size()), batch->bytes.size()});
    });
    // Once stopping, the batch goes nowhere and the next keep_going ends the reading.
    Hand(std::move(batch));
    batch = EmptyBatch();
  });
  batch->last = true;
  batch->error = std::move(error);
  Hand(std::move(batch));
}

}  // namespace sources
