#pragma once
// BlockVector: a vector of plain items that only grows at its end (and may shrink there), kept
// in blocks of 2 MiB that never move (block_memory.hpp). Growing never copies what is held, and
// past its first block a long vector takes huge pages: ten million items of 8 bytes cost some
// forty page faults instead of the twenty thousand, and the copies, of a doubling vector.
//   BlockVector<std::uint64_t> words; words.push_back(7); words[0] => 7; words.back() = 8;
// The first block is an allocation whose pages are taken as they are written, so a short vector
// costs a few small pages.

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
    for (std::size_t i = 0; i < other.size(); ++i) push_back(other[i]);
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
  const T& operator[](std::size_t i) const { return blocks_[i / kBlockItems][i % kBlockItems]; }
  T& operator[](std::size_t i) { return blocks_[i / kBlockItems][i % kBlockItems]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  void push_back(const T& item) {
    if (size_ == blocks_.size() * kBlockItems) {
      blocks_.push_back(reinterpret_cast<T*>(memory_.NewBlock()));
    }
    (*this)[size_] = item;
    ++size_;
  }
  // The last item goes; its block stays for the next one.
  void pop_back() { --size_; }
  void clear() {
    blocks_.clear();
    memory_.Release();
    size_ = 0;
  }

 private:
  std::vector<T*> blocks_;  // in order; the memory is owned below
  BlockMemory memory_{{.block_bytes = kBlockItems * sizeof(T)}};
  std::size_t size_ = 0;
};

}  // namespace core
