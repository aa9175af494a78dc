#include "forwarding/outbox_worker.hpp"

#include "forwarding/capture_mark.hpp"

namespace forwarding {

OutboxWorker::OutboxWorker(std::unique_ptr<Outbox> outbox,
                           std::unique_ptr<OutboxTransport> transport)
    : outbox_(std::move(outbox)), transport_(std::move(transport)) {
  // What an earlier run left goes at once.
  if (outbox_->Counts().waiting > 0) flush_ = true;
  thread_ = std::thread([this] { Run(); });
}

OutboxWorker::~OutboxWorker() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
  SaveMark(true);
}

void OutboxWorker::SaveMark(bool now) {
  const std::optional<std::int64_t> mark = outbox_->Mark();
  if (!mark || mark == mark_written_) return;
  if (!now && Now() - mark_written_at_ < kMarkInterval) return;
  // A mark that cannot be written stays as it was: the older one loses nothing.
  if (WriteCaptureMark(outbox_->JournalPath(), *mark)) mark_written_ = mark;
  mark_written_at_ = Now();
}

std::chrono::milliseconds OutboxWorker::Now() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                               start_);
}

void OutboxWorker::Add(std::string_view entry, std::int64_t position) {
  bool full = false;
  {
    const std::lock_guard lock(mutex_);
    outbox_->Add(entry, position);
    if (oldest_waiting_since_.count() < 0) oldest_waiting_since_ = Now();
    full = outbox_->Counts().waiting >= transport_->BatchLimit();
    for (std::string& notice : outbox_->TakeNotices()) notices_.push_back(std::move(notice));
  }
  if (full) wake_.notify_all();
}

void OutboxWorker::Flush() {
  {
    const std::lock_guard lock(mutex_);
    flush_ = true;
  }
  wake_.notify_all();
}

bool OutboxWorker::WaitUntilEmpty(std::chrono::milliseconds limit) {
  Flush();
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, limit,
                        [this] { return outbox_->Counts().waiting == 0 && !outbox_->InFlight(); });
}

bool OutboxWorker::DeliverBeforeStop(std::chrono::steady_clock::time_point deadline) {
  Flush();
  std::unique_lock lock(mutex_);
  idle_.wait_until(lock, deadline, [this] {
    return !outbox_->InFlight() && (outbox_->Counts().waiting == 0 || outbox_->Failing());
  });
  return outbox_->Counts().waiting == 0;
}

void OutboxWorker::Run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const std::chrono::milliseconds now = Now();
    const std::size_t waiting = outbox_->Counts().waiting;
    const bool batch_ready = waiting >= transport_->BatchLimit() || flush_ ||
                             (waiting > 0 && oldest_waiting_since_.count() >= 0 &&
                              now - oldest_waiting_since_ >= kBatchWait) ||
                             (waiting > 0 && oldest_waiting_since_.count() < 0);
    Outbox::Batch batch;
    if (batch_ready) batch = outbox_->Due(now.count(), transport_->BatchLimit());
    if (batch.numbers.empty()) {
      if (waiting == 0) {
        flush_ = false;
        idle_.notify_all();
      }
      // Sleep until the batch fills, its oldest entry has waited long enough, or the wait after
      // a failure is over; a journal that could not be written is tried again meanwhile.
      std::chrono::milliseconds until = now + kBatchWait;
      if (oldest_waiting_since_.count() >= 0) until = oldest_waiting_since_ + kBatchWait;
      if (const auto next = outbox_->NextAttemptAt()) {
        until = std::max(until, std::chrono::milliseconds(*next));
      }
      if (until <= now) until = now + std::chrono::milliseconds(50);
      wake_.wait_for(lock, until - now);
      outbox_->RetryJournal();
      SaveMark(false);
      continue;
    }
    oldest_waiting_since_ = std::chrono::milliseconds(-1);
    lock.unlock();
    const OutboxAnswer answer = transport_->Send(batch.entries);
    std::vector<std::string> transport_notices = transport_->TakeNotices();
    lock.lock();
    for (std::string& notice : transport_notices) notices_.push_back(std::move(notice));
    outbox_->Answered(batch, answer, Now().count());
    idle_.notify_all();
    SaveMark(false);
    for (std::string& notice : outbox_->TakeNotices()) notices_.push_back(std::move(notice));
    if (outbox_->Counts().waiting > 0 && oldest_waiting_since_.count() < 0 &&
        (answer.kind == AnswerKind::kDelivered || answer.kind == AnswerKind::kDrop)) {
      // Entries that came while the batch was away go as one more batch without a new wait.
      oldest_waiting_since_ = Now() - kBatchWait;
    }
  }
}

OutboxCounts OutboxWorker::Counts() const {
  const std::lock_guard lock(mutex_);
  return outbox_->Counts();
}

std::string OutboxWorker::QueueText() const {
  const std::lock_guard lock(mutex_);
  return outbox_->QueueText();
}

std::vector<std::string> OutboxWorker::TakeNotices() {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

}  // namespace forwarding
