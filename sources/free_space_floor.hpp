#pragma once
// The free-space floor (MIN_FREE_MB) that every writer to the capture folder keeps, so that
// neither the captures nor the forwarding spools fill the disk: below it nothing more is written
// until space returns. The floor says when it stops and when it resumes, so that the writer can
// say each change once; a floor of 0 is no floor (the write itself then says what is wrong).
//   floor 512 MB: 600 MB free => write; 511 MB free => stop (changed); 100 MB => stop;
//                 2048 MB free => write (changed)
//   free space unknown => write

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace sources {

inline constexpr std::uint64_t kMegabyte = std::uint64_t{1} << 20;

class FreeSpaceFloor final {
 public:
  explicit FreeSpaceFloor(std::uint64_t min_free_bytes) : min_free_bytes_(min_free_bytes) {}

  struct Verdict {
    bool write = true;
    bool changed = false;  // stopped or resumed with this check
  };

  // Whether `bytes` more may be written where `free` bytes are free.
  Verdict Check(std::optional<std::uint64_t> free, std::size_t bytes);
  bool Stopped() const { return stopped_; }
  std::uint64_t MinFreeBytes() const { return min_free_bytes_; }

 private:
  std::uint64_t min_free_bytes_;
  bool stopped_ = false;
};

// "311 MB"
std::string Megabytes(std::uint64_t bytes);

}  // namespace sources
