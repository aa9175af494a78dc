#pragma once
// HandOverQueue: items handed from a reading thread to the thread that uses them, in order, at
// most `capacity` waiting at once, so a reader faster than its user waits instead of holding
// the whole input. Stop ends the hand-over: a reader waiting for room wakes and drops what it
// holds. An item belongs to one thread at a time: the reader's until Push, the user's from Pop.
//   HandOverQueue<int> queue(2); queue.Push(1); queue.Push(2); queue.Pop() => 1
//   queue.Stop(); queue.Push(3) => false

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace sources {

template <typename T>
class HandOverQueue final {
 public:
  explicit HandOverQueue(std::size_t capacity) : capacity_(capacity) {}
  HandOverQueue(const HandOverQueue&) = delete;
  HandOverQueue& operator=(const HandOverQueue&) = delete;

  // Waits for room; false once stopped, and the item goes nowhere.
  bool Push(T item) {
    {
      std::unique_lock lock(mutex_);
      room_.wait(lock, [this] { return stopping_ || items_.size() < capacity_; });
      if (stopping_) return false;
      items_.push_back(std::move(item));
    }
    filled_.notify_one();
    return true;
  }

  // The next item, waiting for it. Asked only while one is still to come.
  T Pop() {
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [this] { return !items_.empty(); });
    T item = std::move(items_.front());
    items_.pop_front();
    lock.unlock();
    room_.notify_one();
    return item;
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
  }

  // Items pushed and not yet taken.
  std::size_t Waiting() {
    const std::lock_guard lock(mutex_);
    return items_.size();
  }

  bool Stopping() {
    const std::lock_guard lock(mutex_);
    return stopping_;
  }

 private:
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable filled_;  // an item was pushed
  std::condition_variable room_;    // an item was taken, or the hand-over stopped
  std::deque<T> items_;
  bool stopping_ = false;
};

}  // namespace sources
