#pragma once
// The capture guard: the live client appends to its daily capture for as long as it runs, so a
// full disk or a server gone wrong must not turn it into a disk filler. Before a frame is
// appended the guard looks at the capture folder's free space and at what the day has stored
// of frames that are not beacons of the two satellites:
//   free space below MIN_FREE_MB (512; 0: none)  => nothing stored until space returns
//   other frames past FOREIGN_CAPTURE_MB (64) a day => those no longer stored that day
// Each change is said once (a log line); the caller shows the verdict's reason meanwhile.
//   "capturing paused: /srv/caps/ has 311 MB free, less than 512 MB"
//   "capturing resumed: /srv/caps/ has 2048 MB free"
//   "frames of other stations are no longer captured today: 64 MB stored"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform.hpp"
#include "sources/free_space_floor.hpp"

namespace sources {

struct CaptureLimits {
  std::uint64_t min_free_bytes = 512 * kMegabyte;
  std::uint64_t foreign_bytes_per_day = 64 * kMegabyte;
};

class CaptureGuard final {
 public:
  explicit CaptureGuard(CaptureLimits limits = {})
      : limits_(limits), floor_(limits.min_free_bytes) {}

  struct Verdict {
    bool store = true;
    std::string reason;  // why not, when not
    std::string notice;  // a change to say once (pause, resume, cap reached); often empty
  };

  // For one frame of `bytes` about to be appended in `folder` on the UTC day `day`
  // ("2022-07-20"); `foreign` when it is not a beacon of the two satellites.
  Verdict Check(core::Platform& platform, const std::string& folder, std::string_view day,
                bool foreign, std::size_t bytes);

 private:
  CaptureLimits limits_;
  FreeSpaceFloor floor_;
  std::string day_;
  std::uint64_t foreign_today_ = 0;
  bool foreign_capped_ = false;
};

}  // namespace sources
