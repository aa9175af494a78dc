#include "core/beacon_texts.hpp"

#include <algorithm>

namespace core {

namespace {

// The destination's length leads, so that no two pairs share a key whatever bytes they hold.
void MakePairKey(std::string& key, std::string_view destination, std::string_view message) {
  key.clear();  // keeps its room, which a new string would give up
  key += std::to_string(destination.size());
  key.push_back(':');
  key.append(destination);
  key.append(message);
}

}  // namespace

std::optional<std::uint32_t> BeaconTexts::Recent(std::string_view destination,
                                                 std::string_view message) {
  for (std::size_t k = 0; k < recent_count_; ++k) {
    const std::uint32_t texts = recent_[k];
    const RecordTexts& pair = distinct_[texts];
    if (pair.destination == destination && pair.message == message) {
      // Moved to the front, so that the pair of a long run is the first compared.
      std::copy_backward(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(k),
                         recent_.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      recent_[0] = texts;
      return texts;
    }
  }
  return std::nullopt;
}

std::uint32_t BeaconTexts::Intern(std::string_view destination, std::string_view message) {
  if (const std::optional<std::uint32_t> texts = Recent(destination, message)) return *texts;
  // The key is built in one buffer for all beacons: a pair seen before costs no allocation.
  MakePairKey(key_, destination, message);
  std::uint32_t texts = 0;
  if (const auto found = index_.find(key_); found != index_.end()) {
    texts = found->second;
  } else {
    texts = static_cast<std::uint32_t>(distinct_.size());
    index_.emplace(key_, texts);
    distinct_.push_back({std::string(destination), std::string(message)});
  }
  const std::size_t kept = std::min(recent_count_ + 1, kRecentPairs);
  std::copy_backward(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(kept - 1),
                     recent_.begin() + static_cast<std::ptrdiff_t>(kept));
  recent_[0] = texts;
  recent_count_ = kept;
  return texts;
}

void BeaconTexts::Keep(int record, std::string_view destination, std::string_view message) {
  if (record < 1) return;
  // Record 1 again: the store started over, and no text of before can be asked for any more.
  if (record == 1) Clear();
  while (!changes_.empty() && changes_.back().first_record >= record) changes_.pop_back();
  const std::uint32_t texts = Intern(destination, message);
  if (changes_.empty() || changes_.back().texts != texts) {
    changes_.push_back({record, texts});
  }
  last_record_ = record;
}

const RecordTexts* BeaconTexts::For(int record) const {
  if (record < 1 || record > last_record_ || changes_.empty()) return nullptr;
  // The first change point after `record`, by halving.
  std::size_t low = 0;
  std::size_t high = changes_.size();
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (record < changes_[middle].first_record) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  if (low == 0) return nullptr;
  return &distinct_[changes_[low - 1].texts];
}

void BeaconTexts::Clear() {
  distinct_.clear();
  index_.clear();
  changes_.clear();
  recent_count_ = 0;
  last_record_ = 0;
}

}  // namespace core
