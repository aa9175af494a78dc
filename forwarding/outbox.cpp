#include "forwarding/outbox.hpp"

#include <cstdio>

namespace forwarding {

namespace {

std::string Seconds(std::chrono::milliseconds delay) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(delay.count()) / 1000.0);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string JournalText(std::string_view entry) {
  std::string text;
  text.reserve(entry.size() + entry.size() / 8);
  for (const char c : entry) {
    switch (c) {
      case ' ':
        text += "%20";
        break;
      case '\n':
        text += "%0A";
        break;
      case '\r':
        text += "%0D";
        break;
      case '%':
        text += "%25";
        break;
      default:
        text += c;
    }
  }
  return text;
}

std::string EntryText(std::string_view journal_text) {
  std::string entry;
  entry.reserve(journal_text.size());
  for (std::size_t i = 0; i < journal_text.size(); ++i) {
    if (journal_text[i] == '%' && i + 2 < journal_text.size() &&
        HexValue(journal_text[i + 1]) >= 0 && HexValue(journal_text[i + 2]) >= 0) {
      entry +=
          static_cast<char>(HexValue(journal_text[i + 1]) * 16 + HexValue(journal_text[i + 2]));
      i += 2;
    } else {
      entry += journal_text[i];
    }
  }
  return entry;
}

Outbox::Outbox(std::string name, std::string journal_path, std::string_view title,
               RetryPolicy policy, SpoolOptions options)
    : name_(std::move(name)),
      journal_(std::move(journal_path), title,
               [&options] {
                 options.journal_name = "outbox journal";
                 return std::move(options);
               }()),
      policy_(policy) {
  if (journal_.DamagedLines() > 0) {
    Note(name_ + ": " + std::to_string(journal_.DamagedLines()) + " damaged line(s) of " +
         journal_.Path() + " ignored");
  }
  TakeJournalNotices();
}

void Outbox::TakeJournalNotices() {
  for (std::string& notice : journal_.TakeNotices()) Note(name_ + ": " + notice);
}

void Outbox::Add(std::string_view entry, std::int64_t position) {
  if (journal_.Append(JournalText(entry), position)) ++dropped_;
  TakeJournalNotices();
}

Outbox::Batch Outbox::Due(std::int64_t now_ms, std::size_t limit) {
  Batch batch;
  if (in_flight_ || now_ms < next_attempt_ms_) return batch;
  const std::size_t count = std::min(limit, journal_.Size());
  batch.numbers.reserve(count);
  batch.entries.reserve(count);
  for (std::size_t k = 0; k < count; ++k) {
    const OutboxJournal::Entry& entry = journal_.At(k);
    batch.numbers.push_back(entry.number);
    batch.entries.push_back(EntryText(entry.form));
  }
  in_flight_ = count > 0;
  return batch;
}

void Outbox::Answered(const Batch& batch, const OutboxAnswer& answer, std::int64_t now_ms) {
  in_flight_ = false;
  const std::size_t count = batch.numbers.size();
  switch (answer.kind) {
    case AnswerKind::kDelivered:
      for (const std::uint64_t number : batch.numbers) journal_.Remove(number);
      sent_ += count;
      if (last_timed_out_) maybe_twice_ += count;
      if (failures_ > 1) {
        Note(name_ + ": delivering again after " + std::to_string(failures_) +
             " failed attempt(s), " + std::to_string(journal_.Size()) + " waiting");
      }
      failures_ = 0;
      last_timed_out_ = false;
      next_attempt_ms_ = now_ms;
      break;
    case AnswerKind::kRetry:
    case AnswerKind::kPause: {
      for (const std::size_t place : answer.acknowledged) {
        if (place >= count) continue;
        journal_.Remove(batch.numbers[place]);
        ++sent_;
        if (last_timed_out_) ++maybe_twice_;
      }
      last_timed_out_ = last_timed_out_ || answer.timed_out;
      ++failures_;
      const std::chrono::milliseconds delay = answer.kind == AnswerKind::kPause
                                                  ? policy_.longest_delay
                                                  : RetryDelay(policy_, failures_);
      next_attempt_ms_ = now_ms + delay.count();
      last_failure_ = answer.reason;
      Note(name_ + ": " + answer.reason + "; " + std::to_string(journal_.Size()) +
           " waiting, next attempt in " + Seconds(delay));
      break;
    }
    case AnswerKind::kDrop:
      for (const std::uint64_t number : batch.numbers) journal_.Remove(number);
      dropped_ += count;
      failures_ = 0;
      last_failure_ = "refused: " + answer.reason;
      last_timed_out_ = false;
      next_attempt_ms_ = now_ms;
      Note(name_ + " refused " + std::to_string(count) + " entr" + (count == 1 ? "y" : "ies") +
           ": " + answer.reason + "; dropped");
      break;
  }
  TakeJournalNotices();
}

void Outbox::ForEachWaiting(const std::function<void(const std::string& entry)>& visit) const {
  for (std::size_t k = 0; k < journal_.Size(); ++k) visit(EntryText(journal_.At(k).form));
}

std::optional<std::int64_t> Outbox::NextAttemptAt() const {
  if (failures_ == 0 || journal_.Size() == 0) return std::nullopt;
  return next_attempt_ms_;
}

void Outbox::RetryJournal() {
  journal_.Retry();
  TakeJournalNotices();
}

OutboxCounts Outbox::Counts() const {
  return {sent_,         journal_.Size(), dropped_, maybe_twice_, journal_.Unsaved(),
          failures_ > 0, last_failure_};
}

std::string Outbox::QueueText() const {
  std::string text = name_ + ": " + std::to_string(sent_) + " sent, " +
                     std::to_string(journal_.Size()) + " waiting";
  if (dropped_ > 0) text += ", " + std::to_string(dropped_) + " dropped";
  if (maybe_twice_ > 0) text += ", " + std::to_string(maybe_twice_) + " maybe twice";
  text += UnsavedText(journal_);
  return text;
}

std::vector<std::string> Outbox::TakeNotices() {
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

}  // namespace forwarding
