#include "core/huge_page_region.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace core {

std::unique_ptr<HugePageRegion> HugePageRegion::Map(std::size_t bytes) {
  const std::size_t size = (bytes + kPageBytes - 1) / kPageBytes * kPageBytes;
  // One page more than asked, so that an aligned start lies inside; the rest goes back.
  const std::size_t reserved = size + kPageBytes;
  void* mapped =
      mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<std::byte*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (kPageBytes - address % kPageBytes) % kPageBytes;
  if (head > 0) munmap(start, head);
  const std::size_t tail = reserved - head - size;
  if (tail > 0) munmap(start + head + size, tail);
  // Only advice: without transparent huge pages the region still works in small pages.
  madvise(start + head, size, MADV_HUGEPAGE);
  return std::unique_ptr<HugePageRegion>(new HugePageRegion(start + head, size));
}

void AdviseHugePages(const void* data, std::size_t bytes) {
  if (bytes < HugePageRegion::kPageBytes) return;
  // madvise takes whole small pages; the huge pages inside them are the kernel's to find.
  constexpr std::uintptr_t kSmallPage = 4096;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kSmallPage - 1) / kSmallPage * kSmallPage;
  const std::uintptr_t end = (start + bytes) / kSmallPage * kSmallPage;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

HugePageRegion::~HugePageRegion() { munmap(bytes_, size_); }

}  // namespace core
