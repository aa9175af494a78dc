#pragma once
// BeaconTexts: the texts of each record that its slot has no room for, the destination callsign
// and the 133-byte radio message, so that the window can show them for any record it shows, not
// only for the beacon decoded last.
//
// A satellite sends the same message for hours, so the texts are kept once per distinct pair,
// and per record only where the pair changes from the record before:
//   Keep(1, "R2QVN", "Hello") Keep(2, "R2QVN", "Hello") Keep(3, "CQ", "Bye")
//   => two distinct pairs, two change points; For(2) is {"R2QVN", "Hello"}
// Keeping texts for record n forgets those of records n and beyond; keeping texts for record 1
// forgets everything, so a store that starts over (a reset, a batch's next part, or the
// recorder's newest-only store that refills record 1) never grows the texts without end.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/block_vector.hpp"

namespace core {

struct RecordTexts {
  std::string destination;  // callsign text, "R2QVN-7"
  std::string message;      // byte text, zero bytes included
};

class BeaconTexts final {
 public:
  void Keep(int record, std::string_view destination, std::string_view message);
  // The texts of `record`, or nullptr when none were kept for it.
  const RecordTexts* For(int record) const;
  void Clear();
  // Distinct pairs held: what the texts of a long capture cost.
  std::size_t DistinctCount() const { return distinct_.size(); }

 private:
  struct ChangePoint {
    int first_record = 0;
    std::uint32_t texts = 0;  // index into distinct_
  };
  std::uint32_t Intern(std::string_view destination, std::string_view message);
  // The pair among the last few kept, found by comparing texts instead of hashing a key: a
  // capture's beacons take turns among a handful of pairs.
  std::optional<std::uint32_t> Recent(std::string_view destination, std::string_view message);

  static constexpr std::size_t kRecentPairs = 4;

  std::vector<RecordTexts> distinct_;
  std::unordered_map<std::string, std::uint32_t> index_;  // key: length-prefixed pair
  // Ascending first_record; a capture whose texts change with every beacon holds one a record,
  // in blocks that never move, so ten million of them are never copied as they grow.
  BlockVector<ChangePoint> changes_;
  int last_record_ = 0;                               // the newest record with texts
  std::string key_;                                   // the pair being looked up
  std::array<std::uint32_t, kRecentPairs> recent_{};  // most recently kept first
  std::size_t recent_count_ = 0;
};

}  // namespace core
