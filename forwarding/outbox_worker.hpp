#pragma once
// OutboxWorker: one destination of the outbox delivered on a thread of its own, so that neither
// the window, the recorder's frames nor the batch's reading ever waits for a broker or a
// database. The caller adds entries (they are in the journal when Add returns); the thread takes
// them in batches to the destination's transport and marks them by its answer (outbox.hpp).
// A batch goes when it is full (the transport's BatchLimit) or when its oldest entry has waited
// kBatchWait, so a dashboard sees a beacon within a second while a backfill sends full batches.
//   Add(e1) .. Add(e5000)  => one Send of 5000 entries at once
//   Add(e1), 1 s nothing   => one Send of 1 entry

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "forwarding/outbox.hpp"

namespace forwarding {

inline constexpr std::chrono::milliseconds kBatchWait{1000};
// How often the capture mark (capture_mark.hpp) is written while it moves; a kill loses at most
// this much of it, which only queues those beacons again at the next start.
inline constexpr std::chrono::milliseconds kMarkInterval{5000};

// How entries reach one destination; Send blocks until the destination answered or the attempt
// ran out of time.
class OutboxTransport {
 public:
  virtual ~OutboxTransport() = default;
  virtual OutboxAnswer Send(const std::vector<std::string>& entries) = 0;
  virtual std::size_t BatchLimit() const = 0;
  // Lines worth the operator's attention the transport had since the last call.
  virtual std::vector<std::string> TakeNotices() { return {}; }
};

class OutboxWorker final {
 public:
  OutboxWorker(std::unique_ptr<Outbox> outbox, std::unique_ptr<OutboxTransport> transport);
  // Stops the thread after the attempt on its way; what waits stays in the journal.
  ~OutboxWorker();
  OutboxWorker(const OutboxWorker&) = delete;
  OutboxWorker& operator=(const OutboxWorker&) = delete;

  void Add(std::string_view entry, std::int64_t position = 0);
  // Sends what waits now, without waiting for a batch to fill.
  void Flush();
  // Waits until nothing waits or `limit` has passed; whether nothing waits. The batch calls it
  // at the end of a backfill.
  bool WaitUntilEmpty(std::chrono::milliseconds limit);
  // A clean stop's grace: sends what waits and waits until nothing does, the destination fails
  // (it does not answer: waiting on would only delay the stop) or `deadline` comes; whether
  // nothing waits. What is left stays in the journal.
  bool DeliverBeforeStop(std::chrono::steady_clock::time_point deadline);

  OutboxCounts Counts() const;
  std::string QueueText() const;
  std::vector<std::string> TakeNotices();

 private:
  void Run();
  // Writes the outbox's capture mark when it moved, at most every kMarkInterval unless `now`.
  void SaveMark(bool now);
  std::chrono::milliseconds Now() const;

  std::unique_ptr<Outbox> outbox_;
  std::unique_ptr<OutboxTransport> transport_;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  bool stopping_ = false;
  bool flush_ = false;
  std::chrono::milliseconds oldest_waiting_since_{-1};  // -1: nothing new waits
  std::vector<std::string> notices_;
  std::optional<std::int64_t> mark_written_;
  std::chrono::milliseconds mark_written_at_{0};
  std::thread thread_;
};

}  // namespace forwarding
