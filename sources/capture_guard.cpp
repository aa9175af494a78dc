#include "sources/capture_guard.hpp"

namespace sources {

namespace {

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes / kMegabyte) + " MB"; }

}  // namespace

CaptureGuard::Verdict CaptureGuard::Check(core::Platform& platform, const std::string& folder,
                                          std::string_view day, bool foreign, std::size_t bytes) {
  Verdict verdict;
  const std::optional<std::uint64_t> free = platform.FreeBytes(folder);
  // Unknown free space does not stop the capture: the write itself then says what is wrong.
  const bool low = free && *free < limits_.min_free_bytes + bytes;
  if (low) {
    verdict.store = false;
    verdict.reason = "capturing paused: " + folder + " has " + Megabytes(*free) +
                     " free, less than " + Megabytes(limits_.min_free_bytes);
    if (!paused_) verdict.notice = verdict.reason;
    paused_ = true;
    return verdict;
  }
  if (paused_) {
    verdict.notice = "capturing resumed: " + folder + " has " +
                     (free ? Megabytes(*free) : std::string("enough")) + " free";
    paused_ = false;
  }
  if (day != day_) {
    day_ = std::string(day);
    foreign_today_ = 0;
    foreign_capped_ = false;
  }
  if (!foreign) return verdict;
  if (foreign_today_ + bytes > limits_.foreign_bytes_per_day) {
    verdict.store = false;
    verdict.reason = "frames of other stations are no longer captured today: " +
                     Megabytes(limits_.foreign_bytes_per_day) + " stored";
    if (!foreign_capped_) verdict.notice = verdict.reason;
    foreign_capped_ = true;
    return verdict;
  }
  foreign_today_ += bytes;
  return verdict;
}

}  // namespace sources
