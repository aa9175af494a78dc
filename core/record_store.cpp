#include "core/record_store.hpp"

namespace core {

namespace {

const TelemetryRecord kEmptyRecord{};

}  // namespace

RecordStore::RecordStore() { blocks_.push_back(memory_.NewBlock()); }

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
  if (count_ == SlotCount()) blocks_.push_back(memory_.NewBlock());
  const int i = count_++;
  if (count_ > filled_) filled_ = count_;
  if (i < constructed_) return *At(i);
  // Slots are handed out in order, so a slot never used is always the first raw one.
  auto* record = new (Storage(i)) TelemetryRecord;
  constructed_ = count_;
  return *record;
}

}  // namespace core
