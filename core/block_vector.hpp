#pragma once
// BlockVector: a vector of plain items that only grows at its end (and may shrink there). Its
// first 2 MiB of items grow as a std::vector does, so a short vector (a session's few beacons, a
// fuzzed input) costs only what it holds; past them the items lie in 2 MiB blocks cut from
// huge-page regions that never move (block_memory.hpp). Growing never copies more than the
// first 2 MiB: ten million items of 8 bytes cost some forty huge-page faults instead of the
// twenty thousand page faults, and the copies, of a doubling vector.
//   BlockVector<std::uint64_t> words; words.push_back(7); words[0] => 7; words.back() = 8;

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/block_memory.hpp"

namespace core {

template <typename T>
class BlockVector final {
  static_assert(std::is_trivially_copyable_v<T>, "items are written into raw blocks");

 public:
  static constexpr std::size_t kBlockItems = HugePageRegion::kPageBytes / sizeof(T);

  BlockVector() = default;
  // A copy (of a whole display model, say) holds items of its own.
  BlockVector(const BlockVector& other) {
    const std::size_t first = std::min(other.size_, kBlockItems);
    first_.assign(other.first_.begin(), other.first_.begin() + static_cast<std::ptrdiff_t>(first));
    size_ = first;
    for (std::size_t i = first; i < other.size_; ++i) push_back(other[i]);
  }
  BlockVector& operator=(const BlockVector& other) {
    if (this != &other) *this = BlockVector(other);
    return *this;
  }
  BlockVector(BlockVector&&) noexcept = default;
  BlockVector& operator=(BlockVector&&) noexcept = default;
  ~BlockVector() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const {
    if (i < kBlockItems) return first_[i];
    const std::size_t j = i - kBlockItems;
    return blocks_[j / kBlockItems][j % kBlockItems];
  }
  T& operator[](std::size_t i) { return const_cast<T&>(static_cast<const BlockVector&>(*this)[i]); }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& item) {
    if (size_ < kBlockItems) {
      if (size_ == first_.size()) first_.push_back(item);
    } else if (size_ - kBlockItems == blocks_.size() * kBlockItems) {
      blocks_.push_back(reinterpret_cast<T*>(memory_.NewBlock()));
    }
    (*this)[size_] = item;
    ++size_;
  }
  // The last item goes; its room stays for the next one.
  void pop_back() { --size_; }
  void clear() {
    std::vector<T>().swap(first_);
    blocks_.clear();
    memory_.Release();
    size_ = 0;
  }

 private:
  // The first block's worth grows as a vector does, so a short vector costs what it holds; the
  // rest lies in blocks cut from huge-page regions, in order.
  std::vector<T> first_;
  std::vector<T*> blocks_;
  BlockMemory memory_{{.block_bytes = kBlockItems * sizeof(T), .small_blocks = 0}};
  std::size_t size_ = 0;
};

}  // namespace core
