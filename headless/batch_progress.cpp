#include "headless/batch_progress.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace headless {

BatchProgress::BatchProgress(std::ostream& terminal, bool shown, int files_total, Clock clock)
    : terminal_(shown ? &terminal : nullptr), files_total_(files_total), clock_(std::move(clock)) {}

void BatchProgress::FileDone() {
  ++files_done_;
  Changed();
}

void BatchProgress::Beacon() {
  ++beacons_;
  // The clock is asked once per 64 beacons: a capture holds millions.
  if (beacons_ % 64 == 0) Changed();
}

void BatchProgress::Read(std::size_t bytes) {
  bytes_ += bytes;
  Changed();
}

void BatchProgress::Clear() {
  if (terminal_ == nullptr || drawn_length_ == 0) return;
  *terminal_ << '\r' << std::string(drawn_length_, ' ') << '\r' << std::flush;
  drawn_length_ = 0;
}

void BatchProgress::Finish() {
  Clear();
  terminal_ = nullptr;
}

std::string BatchProgress::Text() const {
  char megabytes[32];
  std::snprintf(megabytes, sizeof megabytes, "%.1f", static_cast<double>(bytes_) / 1e6);
  return std::to_string(files_done_) + "/" + std::to_string(files_total_) + " files, " +
         std::to_string(beacons_) + (beacons_ == 1 ? " beacon, " : " beacons, ") + megabytes +
         " MB read";
}

void BatchProgress::Changed() {
  if (terminal_ == nullptr) return;
  const auto now = clock_();
  if (last_draw_ && now - *last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  std::string line = Text();
  // A shorter line than the one before leaves no characters of it behind.
  const std::size_t length = line.size();
  if (length < drawn_length_) line.append(drawn_length_ - length, ' ');
  *terminal_ << '\r' << line << std::flush;
  drawn_length_ = std::max(length, drawn_length_);
}

bool ShowsProgress(bool stderr_is_terminal, int files, bool reads_stream,
                   std::uint64_t input_bytes) {
  return stderr_is_terminal && (files > 1 || reads_stream || input_bytes > kLargeInputBytes);
}

}  // namespace headless
