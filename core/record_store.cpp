#include "core/record_store.hpp"

#include <algorithm>

namespace core {

namespace {

const TelemetryRecord kEmptyRecord{};

}  // namespace

RecordStore::RecordStore() { blocks_.push_back(NewBlock()); }

RecordStore::~RecordStore() {
  for (int i = 0; i < constructed_; ++i) std::destroy_at(At(i));
}

const TelemetryRecord* RecordStore::Slot(int n) const {
  if (n < 1 || n > SlotCount()) return nullptr;
  if (n > constructed_) return &kEmptyRecord;
  return At(n - 1);
}

TelemetryRecord& RecordStore::AppendSlot() {
  if (newest_only_ && count_ == 1) {
    // Record 1 is about to change: a reader's copy of it no longer holds.
    ++generation_;
    return *At(0);
  }
  if (count_ == SlotCount()) blocks_.push_back(NewBlock());
  const int i = count_++;
  if (count_ > filled_) filled_ = count_;
  if (i < constructed_) return *At(i);
  // Slots are handed out in order, so a slot never used is always the first raw one.
  auto* record = new (Storage(i)) TelemetryRecord;
  constructed_ = count_;
  return *record;
}

std::byte* RecordStore::NewBlock() {
  if (small_blocks_.size() < kSmallBlocks) {
    return small_blocks_.emplace_back(std::make_unique_for_overwrite<Block>())->bytes;
  }
  if (regions_.empty() || region_used_ + kBlockBytes > regions_.back()->Size()) {
    std::unique_ptr<HugePageRegion> region = HugePageRegion::Map(kRegionBytes);
    // Without a region the store still grows, a block at a time.
    if (!region) return small_blocks_.emplace_back(std::make_unique_for_overwrite<Block>())->bytes;
    regions_.push_back(std::move(region));
    region_used_ = 0;
    region_asked_ = 0;
  }
  std::byte* block = regions_.back()->Bytes() + region_used_;
  region_used_ += kBlockBytes;
  PrefaultAhead();
  return block;
}

void RecordStore::PrefaultAhead() {
  const std::size_t size = regions_.back()->Size();
  // Asked again once half of what is ahead has been handed out: a request every few megabytes.
  if (region_asked_ >= size || region_asked_ >= region_used_ + kPrefaultAhead / 2) return;
  if (!prefaulter_) prefaulter_ = std::make_unique<PagePrefaulter>();
  // Whole huge pages, so that every range the helper gets starts on a page.
  const std::size_t ahead =
      std::min(size, (region_used_ + kPrefaultAhead) / HugePageRegion::kPageBytes *
                         HugePageRegion::kPageBytes);
  if (ahead <= region_asked_) return;
  prefaulter_->Populate(regions_.back()->Bytes() + region_asked_, ahead - region_asked_);
  region_asked_ = ahead;
}

}  // namespace core
