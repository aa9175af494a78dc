#pragma once
// One destination of the outbox (the MQTT broker, the InfluxDB database): its journal in the
// capture folder (outbox_journal.hpp) and when to send what. Entries leave in batches, oldest
// first, one batch on its way at a time, which keeps the order a dashboard shows; an
// acknowledged batch is done with, a refused one dropped with a line, and a failed one waits by
// the back-off of SiDS (sids_retry.hpp: 5 s, 10 s, 20 s, ... at most 5 minutes) and goes again.
// Times are milliseconds of any steady clock the caller reads.
//
// An entry is any text; the journal holds lines without blanks, so it is kept there with blanks,
// line ends and "%" written as %20, %0A, %0D and %25.
//   "a b%" => journal line "F 7 a%20b%25"
//
// Log lines (TakeNotices), named after the destination:
//   MQTT: no answer (Connection refused); 12 waiting, next attempt in 5 s
//   InfluxDB refused 3 point(s): 400 partial write: field type conflict; dropped
//   MQTT: delivering again after 4 failed attempt(s), 12 waiting
// A batch whose attempt ran out of time may have been stored all the same: when it is
// acknowledged on a later attempt its entries are counted as maybe twice. A destination that
// acknowledges each entry on its own (MQTT's PUBACK) names those of a failed batch it did take:
// they are done with, and only the others go again. One that refused the station's credentials
// pauses it: the next attempt waits the longest delay, and every entry stays in the journal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forwarding/outbox_journal.hpp"
#include "forwarding/sids_retry.hpp"

namespace forwarding {

struct OutboxCounts {
  std::uint64_t sent = 0;         // acknowledged, this run
  std::size_t waiting = 0;        // in the journal
  std::uint64_t dropped = 0;      // refused, or dropped to make room, this run
  std::uint64_t maybe_twice = 0;  // acknowledged after an attempt that ran out of time
  std::size_t unsaved = 0;        // of the waiting, those the journal could not take
  bool failing = false;           // the last attempt failed: the destination does not answer
  std::string last_failure;       // the newest failure's reason this run
};

// What the destination made of a batch.
struct OutboxAnswer {
  AnswerKind kind = AnswerKind::kRetry;
  std::string reason;      // "Connection refused", "400 partial write: ..."; "" when delivered
  bool timed_out = false;  // the attempt was given up: the destination may have stored it
  // Of a failed batch, the places (0 the first) of the entries the destination acknowledged.
  std::vector<std::size_t> acknowledged{};
};

// The journal text of an entry and back.
std::string JournalText(std::string_view entry);
std::string EntryText(std::string_view journal_text);

class Outbox final {
 public:
  struct Batch {
    std::vector<std::uint64_t> numbers;
    std::vector<std::string> entries;
  };

  // `name` starts its log lines ("MQTT"); the journal is `journal_path`, `title` its comment.
  Outbox(std::string name, std::string journal_path, std::string_view title, RetryPolicy policy,
         SpoolOptions options);

  // Appends an entry to the journal, of the beacon captured at `position` (its reception time,
  // capture_mark.hpp); a full journal drops its oldest (a notice says so).
  void Add(std::string_view entry, std::int64_t position = 0);
  // The capture mark its journal has earned, and a position that it never goes below
  // (OutboxJournal::Mark, KeepMarkAtLeast).
  std::optional<std::int64_t> Mark() const { return journal_.Mark(); }
  void KeepMarkAtLeast(std::int64_t position) { journal_.KeepMarkAtLeast(position); }
  // Every waiting entry, oldest first.
  void ForEachWaiting(const std::function<void(const std::string& entry)>& visit) const;
  // The next batch, at most `limit` entries, when none is on its way and the wait after a
  // failure is over; empty otherwise.
  Batch Due(std::int64_t now_ms, std::size_t limit);
  void Answered(const Batch& batch, const OutboxAnswer& answer, std::int64_t now_ms);
  // When the next attempt after a failure may be made; none when nothing waits for one.
  std::optional<std::int64_t> NextAttemptAt() const;
  bool InFlight() const { return in_flight_; }
  // Whether the last attempt failed: the destination does not answer now.
  bool Failing() const { return failures_ > 0; }
  // Tries again to write a journal that could not be written; a timer calls it.
  void RetryJournal();

  OutboxCounts Counts() const;
  // "MQTT: 120 sent, 0 waiting" (", 3 dropped", ", 2 maybe twice" when there are); waiting
  // entries the journal could not take are named with the reason, since a stop loses them:
  //   "MQTT: 0 sent, 7753 waiting, 412 not saved (cannot write /caps/...: No space left on device)"
  std::string QueueText() const;
  std::vector<std::string> TakeNotices();
  const std::string& JournalPath() const { return journal_.Path(); }
  const std::string& Name() const { return name_; }

 private:
  void TakeJournalNotices();
  void Note(std::string line) { notices_.push_back(std::move(line)); }

  std::string name_;
  OutboxJournal journal_;
  RetryPolicy policy_;
  bool in_flight_ = false;
  int failures_ = 0;
  std::int64_t next_attempt_ms_ = 0;
  bool last_timed_out_ = false;
  std::uint64_t sent_ = 0;
  std::uint64_t dropped_ = 0;
  std::string last_failure_;
  std::uint64_t maybe_twice_ = 0;
  std::vector<std::string> notices_;
};

}  // namespace forwarding
