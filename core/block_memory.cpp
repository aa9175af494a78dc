#include "core/block_memory.hpp"

#include <algorithm>

namespace core {

std::byte* BlockMemory::NewBlock() {
  const auto small_block = [this] {
    return small_blocks_
        .emplace_back(std::make_unique_for_overwrite<std::byte[]>(shape_.block_bytes))
        .get();
  };
  if (small_blocks_.size() < shape_.small_blocks) return small_block();
  if (regions_.empty() || region_used_ + shape_.block_bytes > regions_.back()->Size()) {
    std::unique_ptr<HugePageRegion> region =
        HugePageRegion::Map(std::max(shape_.region_bytes, shape_.block_bytes));
    if (!region) return small_block();
    regions_.push_back(std::move(region));
    region_used_ = 0;
    region_asked_ = 0;
  }
  std::byte* block = regions_.back()->Bytes() + region_used_;
  region_used_ += shape_.block_bytes;
  if (shape_.prefault_ahead > 0) PrefaultAhead();
  return block;
}

void BlockMemory::Release() {
  prefaulter_.reset();  // it stops before the regions it may be faulting in go
  small_blocks_.clear();
  regions_.clear();
  region_used_ = 0;
  region_asked_ = 0;
}

void BlockMemory::PrefaultAhead() {
  const std::size_t size = regions_.back()->Size();
  // Asked again once half of what is ahead has been handed out: a request every few megabytes.
  if (region_asked_ >= size || region_asked_ >= region_used_ + shape_.prefault_ahead / 2) return;
  if (!prefaulter_) prefaulter_ = std::make_unique<PagePrefaulter>();
  // Whole huge pages, so that every range the helper gets starts on a page.
  const std::size_t ahead =
      std::min(size, (region_used_ + shape_.prefault_ahead) / HugePageRegion::kPageBytes *
                         HugePageRegion::kPageBytes);
  if (ahead <= region_asked_) return;
  prefaulter_->Populate(regions_.back()->Bytes() + region_asked_, ahead - region_asked_);
  region_asked_ = ahead;
}

}  // namespace core
