#pragma once
// HugePageRegion: a large stretch of memory that the kernel backs with 2 MiB pages when it can.
//
// Ten million records are a gigabyte written once, front to back. In 4 KiB pages that is a
// quarter of a million page faults, which cost a third of opening a big capture; in 2 MiB pages
// it is five hundred. The region is only reserved when it is made: a page becomes resident when
// it is first written, so a region that is never filled costs address space, not memory.
//   auto region = HugePageRegion::Map(16 << 20);  // nullptr when the system refuses
//   std::byte* bytes = region->Bytes();            // aligned to 2 MiB

#include <cstddef>
#include <memory>

namespace core {

class HugePageRegion final {
 public:
  static constexpr std::size_t kPageBytes = std::size_t{2} << 20;

  // A region of `bytes` (rounded up to whole 2 MiB pages), or nullptr when no memory is left.
  static std::unique_ptr<HugePageRegion> Map(std::size_t bytes);

  HugePageRegion(const HugePageRegion&) = delete;
  HugePageRegion& operator=(const HugePageRegion&) = delete;
  ~HugePageRegion();

  std::byte* Bytes() const { return bytes_; }
  std::size_t Size() const { return size_; }

 private:
  HugePageRegion(std::byte* bytes, std::size_t size) : bytes_(bytes), size_(size) {}

  std::byte* bytes_;
  std::size_t size_;
};

// Asks the kernel to back the 2 MiB pages that lie wholly inside `bytes` at `data` (memory from
// the heap, not yet written) with huge pages. A column of a million rows is then written
// through a handful of page faults instead of thousands. Less than a huge page asks nothing;
// a refusal only leaves the memory in small pages.
void AdviseHugePages(const void* data, std::size_t bytes);

}  // namespace core
