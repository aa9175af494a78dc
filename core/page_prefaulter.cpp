#include "core/page_prefaulter.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

namespace core {

namespace {

// A range is faulted in a piece at a time, so that a stop waits for one piece at most.
constexpr std::size_t kPieceBytes = std::size_t{2} << 20;

}  // namespace

PagePrefaulter::PagePrefaulter() : thread_([this] { Run(); }) {}

PagePrefaulter::~PagePrefaulter() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void PagePrefaulter::Populate(std::byte* data, std::size_t bytes) {
  if (bytes == 0) return;
  {
    const std::lock_guard lock(mutex_);
    waiting_.emplace_back(data, bytes);
  }
  wake_.notify_one();
}

void PagePrefaulter::WaitUntilIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

void PagePrefaulter::Run() {
  std::unique_lock lock(mutex_);
  bool supported = true;
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    if (stopping_) return;
    auto [data, bytes] = waiting_.front();
    waiting_.erase(waiting_.begin());
    busy_ = true;
    while (supported && bytes > 0 && !stopping_) {
      const std::size_t piece = std::min(bytes, kPieceBytes);
      lock.unlock();
      // An older kernel refuses the advice: from then on every page is left to its writer.
      supported = madvise(data, piece, MADV_POPULATE_WRITE) == 0 || errno != EINVAL;
      lock.lock();
      data += piece;
      bytes -= piece;
    }
    busy_ = false;
    if (waiting_.empty()) idle_.notify_all();
  }
}

}  // namespace core
