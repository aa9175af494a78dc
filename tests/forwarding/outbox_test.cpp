#include "forwarding/outbox.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>

#include <string>
#include <vector>

#include "tests/support/failing_disk.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using forwarding::AnswerKind;
using forwarding::Outbox;
using forwarding::OutboxAnswer;
using test_support::TempFolder;

struct EscapeCase {
  std::string entry;
  std::string journal;
};

class JournalEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(JournalEscape, EntryBecomesOneBlankFreeLineAndComesBackWhole) {
  const EscapeCase& c = GetParam();
  EXPECT_EQ(forwarding::JournalText(c.entry), c.journal);
  EXPECT_EQ(forwarding::EntryText(c.journal), c.entry);
}

INSTANTIATE_TEST_SUITE_P(Entries, JournalEscape,
                         testing::Values(EscapeCase{"plain", "plain"}, EscapeCase{"a b", "a%20b"},
                                         EscapeCase{"100%", "100%25"}, EscapeCase{"%20", "%2520"},
                                         EscapeCase{"ORVANIX\n{\"a\": 1}\r\n",
                                                    "ORVANIX%0A{\"a\":%201}%0D%0A"},
                                         EscapeCase{"", ""}));

forwarding::RetryPolicy Policy() {
  forwarding::RetryPolicy policy;
  policy.first_delay = std::chrono::milliseconds(1000);
  policy.longest_delay = std::chrono::milliseconds(4000);
  return policy;
}

std::vector<std::string> Delivered(Outbox& outbox, std::int64_t now_ms) {
  std::vector<std::string> all;
  for (;;) {
    const Outbox::Batch batch = outbox.Due(now_ms, 2);
    if (batch.entries.empty()) return all;
    all.insert(all.end(), batch.entries.begin(), batch.entries.end());
    outbox.Answered(batch, {AnswerKind::kDelivered, "", false}, now_ms);
  }
}

class OutboxTest : public testing::Test {
 protected:
  Outbox Open(std::size_t limit = 1000) {
    forwarding::SpoolOptions options;
    options.limit = limit;
    return Outbox("InfluxDB", path, "http://db:8086/write", Policy(), options);
  }
  TempFolder folder;
  std::string path = folder.File("influx-outbox.txt");
};

TEST_F(OutboxTest, FailedBatchWaitsByTheBackOffAndGoesAgainWhole) {
  Outbox outbox = Open();
  outbox.Add("p 1");
  outbox.Add("p 2");
  outbox.Add("p 3");
  const Outbox::Batch first = outbox.Due(0, 2);
  ASSERT_EQ(first.entries, (std::vector<std::string>{"p 1", "p 2"}));
  // One batch at a time keeps the order.
  EXPECT_TRUE(outbox.Due(0, 2).entries.empty());
  outbox.Answered(first, {AnswerKind::kRetry, "no answer (Connection refused)", false}, 0);
  EXPECT_EQ(outbox.TakeNotices(),
            std::vector<std::string>{
                "InfluxDB: no answer (Connection refused); 3 waiting, next attempt in 1 s"});
  EXPECT_EQ(outbox.NextAttemptAt(), 1000);
  EXPECT_TRUE(outbox.Due(999, 2).entries.empty());
  const Outbox::Batch second = outbox.Due(1000, 2);
  EXPECT_EQ(second.entries, first.entries);
  outbox.Answered(second, {AnswerKind::kRetry, "answered 503 Service Unavailable", false}, 1000);
  EXPECT_EQ(outbox.NextAttemptAt(), 3000);  // the wait doubles
  // The status says it fails, and why: the newest reason.
  EXPECT_TRUE(outbox.Counts().failing);
  EXPECT_EQ(outbox.Counts().last_failure, "answered 503 Service Unavailable");
  EXPECT_EQ(Delivered(outbox, 3000), (std::vector<std::string>{"p 1", "p 2", "p 3"}));
  EXPECT_FALSE(outbox.Counts().failing);
  EXPECT_EQ(outbox.Counts().last_failure, "answered 503 Service Unavailable");
  EXPECT_EQ(outbox.QueueText(), "InfluxDB: 3 sent, 0 waiting");
  EXPECT_EQ(outbox.TakeNotices().back(),
            "InfluxDB: delivering again after 2 failed attempt(s), 1 waiting");
}

TEST_F(OutboxTest, RefusedBatchIsDroppedWithItsReasonAndTheNextGoesAtOnce) {
  Outbox outbox = Open();
  outbox.Add("bad");
  outbox.Add("good");
  const Outbox::Batch refused = outbox.Due(0, 1);
  outbox.Answered(refused, {AnswerKind::kDrop, "400 unable to parse 'bad'", false}, 0);
  EXPECT_EQ(
      outbox.TakeNotices(),
      std::vector<std::string>{"InfluxDB refused 1 entry: 400 unable to parse 'bad'; dropped"});
  EXPECT_EQ(Delivered(outbox, 0), std::vector<std::string>{"good"});
  EXPECT_EQ(outbox.QueueText(), "InfluxDB: 1 sent, 0 waiting, 1 dropped");
  EXPECT_FALSE(outbox.Counts().failing);
  EXPECT_EQ(outbox.Counts().last_failure, "refused: 400 unable to parse 'bad'");
}

// A refused token would be refused again: the batch is kept and waits the longest wait at once,
// not 1 s, 2 s, ... of fast attempts.
TEST_F(OutboxTest, PausedBatchIsKeptAndWaitsTheLongestWait) {
  Outbox outbox = Open();
  outbox.Add("p 1");
  const Outbox::Batch batch = outbox.Due(0, 2);
  outbox.Answered(batch, {AnswerKind::kPause, "401 Unauthorized: check INFLUX_TOKEN", false}, 0);
  EXPECT_EQ(outbox.TakeNotices(),
            std::vector<std::string>{
                "InfluxDB: 401 Unauthorized: check INFLUX_TOKEN; 1 waiting, next attempt in 4 s"});
  EXPECT_EQ(outbox.NextAttemptAt(), 4000);
  EXPECT_TRUE(outbox.Due(3999, 2).entries.empty());
  EXPECT_EQ(Delivered(outbox, 4000), std::vector<std::string>{"p 1"});
}

TEST_F(OutboxTest, UnacknowledgedEntriesOutliveTheProgramAndTimedOutOnesCountAsMaybeTwice) {
  {
    Outbox outbox = Open();
    outbox.Add("ORVANIX\n{\"a\": 1}");
    outbox.Add("second entry");
    outbox.Add("third");
    // Acknowledged: gone for good.
    outbox.Answered(outbox.Due(0, 1), {AnswerKind::kDelivered, "", false}, 0);
    // On its way when the program ends: sent again by the next run.
    outbox.Due(0, 1);
  }
  Outbox outbox = Open();
  EXPECT_EQ(outbox.Counts().waiting, 2U);
  const Outbox::Batch batch = outbox.Due(0, 5);
  EXPECT_EQ(batch.entries, (std::vector<std::string>{"second entry", "third"}));
  outbox.Answered(batch, {AnswerKind::kRetry, "no PUBACK in time", true}, 0);
  outbox.Answered(outbox.Due(1000, 5), {AnswerKind::kDelivered, "", false}, 1000);
  EXPECT_EQ(outbox.QueueText(), "InfluxDB: 2 sent, 0 waiting, 2 maybe twice");
  EXPECT_EQ(Open().Counts().waiting, 0U);
}

// A destination that acknowledges entry by entry: what it took of a failed batch is done with
// and counted once, and only the rest goes again.
TEST_F(OutboxTest, FailedBatchGoesAgainWithoutItsAcknowledgedEntries) {
  Outbox outbox = Open();
  for (const char* entry : {"b 1", "b 2", "b 3", "b 4", "b 5"}) outbox.Add(entry);
  const Outbox::Batch batch = outbox.Due(0, 4);
  OutboxAnswer answer{AnswerKind::kRetry, "connection lost before the PUBACK", true};
  answer.acknowledged = {0, 2, 7};  // a place beyond the batch names nothing
  outbox.Answered(batch, answer, 0);
  EXPECT_EQ(outbox.QueueText(), "InfluxDB: 2 sent, 3 waiting");
  EXPECT_EQ(outbox.TakeNotices(),
            std::vector<std::string>{
                "InfluxDB: connection lost before the PUBACK; 3 waiting, next attempt in 1 s"});
  EXPECT_EQ(Delivered(outbox, 1000), (std::vector<std::string>{"b 2", "b 4", "b 5"}));
  // The two that went again after the lost connection may have reached the destination twice.
  EXPECT_EQ(outbox.QueueText(), "InfluxDB: 5 sent, 0 waiting, 2 maybe twice");
  EXPECT_EQ(Open().Counts().waiting, 0U);
}

TEST_F(OutboxTest, FullJournalDropsItsOldestWithAWarning) {
  Outbox outbox = Open(2);
  outbox.Add("1");
  outbox.Add("2");
  outbox.Add("3");
  const std::vector<std::string> notices = outbox.TakeNotices();
  ASSERT_FALSE(notices.empty());
  EXPECT_NE(
      notices.front().find("InfluxDB: spool full (2 frames): oldest frame, number 1, dropped"),
      std::string::npos)
      << notices.front();
  EXPECT_EQ(outbox.Counts().dropped, 1U);
  EXPECT_EQ(Delivered(outbox, 0), (std::vector<std::string>{"2", "3"}));
}

// What the journal could not take is named on the queue line with its reason, since a stop
// loses it; once written again the line says nothing more.
TEST_F(OutboxTest, QueueLineNamesWhatTheJournalCouldNotTake) {
  test_support::FailingDisk disk;
  Outbox outbox("MQTT", path, "mqtt://broker", Policy(), disk.Options());
  outbox.Add("kept");
  disk.failing = true;
  outbox.Add("lost 1");
  outbox.Add("lost 2");
  EXPECT_EQ(outbox.Counts().unsaved, 2U);
  EXPECT_EQ(outbox.QueueText(), "MQTT: 0 sent, 3 waiting, 2 not saved (cannot write " + path +
                                    ": No space left on device)");
  disk.failing = false;
  outbox.RetryJournal();
  EXPECT_EQ(outbox.QueueText(), "MQTT: 0 sent, 3 waiting");
}

}  // namespace
