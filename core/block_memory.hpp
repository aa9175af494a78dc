#pragma once
// BlockMemory: memory handed out in blocks of one size that are never moved, for stores that
// only grow (the record store, the frame log's index). The first few blocks are allocations of
// their own, so a short store costs only their pages; past them the blocks are cut from large
// regions backed by 2 MiB pages (huge_page_region.hpp), so that a store of a gigabyte is written
// through some five hundred page faults instead of a quarter of a million. When no region can be
// had the store still grows, a block at a time.
//   BlockMemory memory({.block_bytes = 104000, .small_blocks = 8, .region_bytes = 32 << 20});
//   std::byte* block = memory.NewBlock();   // blocks 1..8 allocated, then cut from regions
//
// A store that asks for `prefault_ahead` has the pages of its newest region faulted in that far
// past the blocks handed out, on a helper thread (page_prefaulter.hpp), so the kernel clears
// them on the other core while the store's own thread writes.

#include <cstddef>
#include <memory>
#include <vector>

#include "core/huge_page_region.hpp"
#include "core/page_prefaulter.hpp"

namespace core {

class BlockMemory final {
 public:
  struct Shape {
    std::size_t block_bytes = 0;
    std::size_t small_blocks = 1;  // allocated one by one before the first region
    std::size_t region_bytes = HugePageRegion::kPageBytes;
    std::size_t prefault_ahead = 0;  // bytes; 0: every page is faulted in by its writer
  };

  explicit BlockMemory(const Shape& shape) : shape_(shape) {}
  BlockMemory(const BlockMemory&) = delete;
  BlockMemory& operator=(const BlockMemory&) = delete;
  BlockMemory(BlockMemory&&) noexcept = default;
  BlockMemory& operator=(BlockMemory&&) noexcept = default;
  ~BlockMemory() = default;

  // Memory for one more block, uninitialised, aligned for any scalar; it stays where it is until
  // Release.
  std::byte* NewBlock();
  // Gives every block back.
  void Release();

 private:
  // Keeps the newest region's pages faulted in up to prefault_ahead past the blocks handed out.
  void PrefaultAhead();

  Shape shape_;
  std::vector<std::unique_ptr<std::byte[]>> small_blocks_;
  std::vector<std::unique_ptr<HugePageRegion>> regions_;
  std::size_t region_used_ = 0;   // bytes of the newest region handed out as blocks
  std::size_t region_asked_ = 0;  // bytes of the newest region given to the prefaulter
  // Made with the first region asked ahead; declared after the regions, so that it stops before
  // they go.
  std::unique_ptr<PagePrefaulter> prefaulter_;
};

}  // namespace core
