#pragma once
// RecordStore: numbered slots 1..SlotCount() of TelemetryRecord, and RecordCount, the number of
// records decoded since the last reset (the newest sits in slot RecordCount).
//
// The store starts with room for 1000 records. No beacon is ever lost: when all slots are taken,
// the store grows by a further block of 1000. Blocks are separate allocations, so growing never
// moves or copies the records already held. A block's memory is not cleared: a slot becomes a
// record when the decoder first asks for it, so a store of a few records costs only their
// memory, and a million records are written once, not zeroed first. Slots not yet handed out
// read as an empty record. A reset empties the store: no reader sees a record of before the reset
// again, though its bytes stay in the slot until overwritten.
//
// The first blocks are allocations of their own. A store that keeps growing past them takes its
// further blocks out of large regions backed by 2 MiB pages (huge_page_region.hpp): an archive of
// ten million records is then written through five hundred page faults instead of a quarter of
// a million. The kernel clears each of those pages when it is first written, which a helper
// thread does ahead of the decoder (page_prefaulter.hpp): a few megabytes past the newest block
// handed out are faulted in on the other core, so the decoder finds its pages ready.
//
// A process that only passes each beacon on (the unattended recorder, which prints its log line
// and captures it) keeps the newest record alone: every new record takes slot 1, RecordCount
// stays at 1, and the store's memory stays the same for months of beacons.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "core/block_memory.hpp"
#include "core/telemetry_record.hpp"

namespace core {

class RecordStore final {
 public:
  static constexpr int kSlotsPerBlock = 1000;

  RecordStore();
  RecordStore(const RecordStore&) = delete;
  RecordStore& operator=(const RecordStore&) = delete;
  ~RecordStore();

  // Empties the store; from now on each new record replaces the one held (RecordCount 1).
  void KeepNewestOnly() {
    Clear();
    newest_only_ = true;
  }

  int RecordCount() const { return count_; }
  int SlotCount() const { return static_cast<int>(blocks_.size()) * kSlotsPerBlock; }
  // Slots 1..FilledSlots() have held a record at some time; the slots behind them read as empty
  // records, which a reader going up to the navigator's maximum must skip.
  int FilledSlots() const { return filled_; }

  // Slot n (1-based), or nullptr when n names no slot.
  const TelemetryRecord* Slot(int n) const;

  // Raises RecordCount and hands out its slot for the decoder to fill.
  TelemetryRecord& AppendSlot();

  // Every open command starts from an empty store, so an export after a file without beacons
  // holds no rows of the file before.
  void Clear() {
    count_ = 0;
    filled_ = 0;
    ++generation_;
  }
  // Bumped by every reset, and by every record of a newest-only store, which replaces record 1.
  // Records 1..n never change otherwise, so a reader that copied them (the chart's rows) can
  // tell whether its copy still holds.
  std::uint64_t Generation() const { return generation_; }

 private:
  static constexpr std::size_t kBlockBytes = kSlotsPerBlock * sizeof(TelemetryRecord);
  // Every block starts on a record's alignment, whether allocated or cut from a region.
  static_assert(alignof(TelemetryRecord) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__ &&
                kBlockBytes % alignof(TelemetryRecord) == 0);
  // Blocks allocated one by one before the store takes its memory in regions (room for the
  // records of a day's passes without reserving a region); the regions' pages faulted in a few
  // megabytes ahead of the decoder: enough for the helper to keep ahead, little enough that a
  // store which stops growing holds few pages unused.
  static constexpr BlockMemory::Shape kMemoryShape{.block_bytes = kBlockBytes,
                                                   .small_blocks = 8,
                                                   .region_bytes = std::size_t{32} << 20,
                                                   .prefault_ahead = std::size_t{8} << 20};

  // The memory of 0-based slot i, and the record in it once it is constructed.
  std::byte* Storage(int i) const {
    return blocks_[static_cast<std::size_t>(i / kSlotsPerBlock)] +
           static_cast<std::size_t>(i % kSlotsPerBlock) * sizeof(TelemetryRecord);
  }
  TelemetryRecord* At(int i) const {
    return std::launder(reinterpret_cast<TelemetryRecord*>(Storage(i)));
  }

  std::vector<std::byte*> blocks_;  // in slot order; the memory is owned below
  BlockMemory memory_{kMemoryShape};
  int count_ = 0;
  std::uint64_t generation_ = 0;
  int filled_ = 0;
  int constructed_ = 0;  // 0-based slots below this hold a record, those behind raw memory
  bool newest_only_ = false;
};

}  // namespace core
