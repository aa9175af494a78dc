#include "headless/influx_backfill.hpp"

#include <thread>

#include "forwarding/line_protocol.hpp"

namespace headless {

namespace {

constexpr int kAttempts = 5;

}  // namespace

InfluxBackfill::InfluxBackfill(forwarding::InfluxTarget target, std::string station,
                               const core::RegionalDateFormat& format, std::ostream& status,
                               forwarding::RetryPolicy policy, Sleep sleep)
    : target_(target),
      transport_(std::move(target)),
      station_(std::move(station)),
      format_(format),
      status_(status),
      policy_(policy),
      sleep_(sleep ? std::move(sleep) : Sleep([](std::chrono::milliseconds wait) {
        std::this_thread::sleep_for(wait);
      })) {
  batch_.reserve(forwarding::kInfluxBatchPoints);
}

void InfluxBackfill::Add(const core::TelemetryRecord& record) {
  if (!failure_.empty()) return;
  const std::optional<std::int64_t> unix_ms = forwarding::RecordUnixMs(record, format_);
  if (!unix_ms || record.satellite == core::Satellite::kUnknown) {
    ++without_time_;
    return;
  }
  std::string point;
  forwarding::AppendLineProtocol(point, record, station_, *unix_ms);
  point.pop_back();
  batch_.push_back(std::move(point));
  if (batch_.size() >= transport_.BatchLimit()) SendBatch();
}

void InfluxBackfill::SendBatch() {
  if (batch_.empty() || !failure_.empty()) return;
  for (int attempt = 1;; ++attempt) {
    const forwarding::OutboxAnswer answer = transport_.Send(batch_);
    if (answer.kind == forwarding::AnswerKind::kDelivered) {
      written_ += batch_.size();
      break;
    }
    if (answer.kind == forwarding::AnswerKind::kDrop) {
      refused_ += batch_.size();
      status_ << "InfluxDB refused " << batch_.size() << " point(s): " << answer.reason
              << "; dropped\n"
              << std::flush;
      break;
    }
    // A refused token is refused again: the batch ends at once, saying so.
    if (attempt == kAttempts || answer.kind == forwarding::AnswerKind::kPause) {
      failure_ = "cannot write to InfluxDB " + target_.logged + ": " + answer.reason + " (" +
                 std::to_string(written_) + " points written)";
      break;
    }
    const std::chrono::milliseconds wait = forwarding::RetryDelay(policy_, attempt);
    status_ << "InfluxDB " << target_.logged << ": " << answer.reason << "; trying again in "
            << wait.count() / 1000 << " s\n"
            << std::flush;
    sleep_(wait);
  }
  batch_.clear();
}

std::string InfluxBackfill::Finish() {
  SendBatch();
  return failure_;
}

std::string InfluxBackfill::Summary() const {
  std::string text =
      "InfluxDB: " + std::to_string(written_) + " points written to " + target_.logged;
  if (refused_ > 0) text += ", " + std::to_string(refused_) + " refused";
  if (without_time_ > 0) {
    text +=
        ", " + std::to_string(without_time_) + " records without a UTC time or satellite left out";
  }
  return text;
}

}  // namespace headless
