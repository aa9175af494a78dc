/*
 * Decides for each frame whether the live client stores it. The free-space floor comes first and
 * pauses all storing; then a daily byte budget limits frames that are not the satellites' beacons.
 * The day, the count and the cap flag persist between calls, so each notice is given once.
 */
#include "sources/capture_guard.hpp"

namespace sources {

CaptureGuard::Verdict CaptureGuard::Check(core::Platform& platform, const std::string& folder,
                                          std::string_view day, bool foreign, std::size_t bytes) {
  Verdict verdict;
  const std::optional<std::uint64_t> free = platform.FreeBytes(folder);
  // Unknown free space does not stop the capture: the write itself then says what is wrong.
  const FreeSpaceFloor::Verdict space = floor_.Check(free, bytes);
  if (!space.write) {
    verdict.store = false;
    verdict.reason = "capturing paused: " + folder + " has " + Megabytes(*free) +
                     " free, less than " + Megabytes(floor_.MinFreeBytes());
    if (space.changed) verdict.notice = verdict.reason;
    return verdict;
  }
  if (space.changed) {
    verdict.notice = "capturing resumed: " + folder + " has " +
                     (free ? Megabytes(*free) : std::string("enough")) + " free";
  }
  // A new day restarts the budget and lets the cap notice be given again.
  if (day != day_) {
    day_ = std::string(day);
    foreign_today_ = 0;
    foreign_capped_ = false;
  }
  if (!foreign) return verdict;
  // A refused frame is not counted, so a smaller one later that day may still fit.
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
