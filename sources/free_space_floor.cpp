#include "sources/free_space_floor.hpp"

namespace sources {

FreeSpaceFloor::Verdict FreeSpaceFloor::Check(std::optional<std::uint64_t> free,
                                              std::size_t bytes) {
  const bool low = min_free_bytes_ > 0 && free && *free < min_free_bytes_ + bytes;
  Verdict verdict;
  verdict.write = !low;
  verdict.changed = low != stopped_;
  stopped_ = low;
  return verdict;
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string(bytes / kMegabyte) + " MB"; }

}  // namespace sources
