#include "core/record_store.hpp"

namespace core {

RecordStore::RecordStore() {
  blocks_.push_back(std::make_unique<TelemetryRecord[]>(kSlotsPerBlock));
}

const TelemetryRecord* RecordStore::Slot(int n) const {
  if (n < 1 || n > SlotCount()) return nullptr;
  const int i = n - 1;
  return &blocks_[static_cast<std::size_t>(i / kSlotsPerBlock)][i % kSlotsPerBlock];
}

TelemetryRecord& RecordStore::AppendSlot() {
  if (count_ == SlotCount()) blocks_.push_back(std::make_unique<TelemetryRecord[]>(kSlotsPerBlock));
  const int i = count_++;
  if (count_ > filled_) filled_ = count_;
  return blocks_[static_cast<std::size_t>(i / kSlotsPerBlock)][i % kSlotsPerBlock];
}

}  // namespace core
