#include "core/block_vector.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::size_t kBlock = core::BlockVector<std::uint64_t>::kBlockItems;

// Grown over two block edges, shrunk back over one and grown again, the items read back as
// written, and a copy holds the same items in memory of its own.
TEST(BlockVector, GrowsAndShrinksOverBlockEdges) {
  core::BlockVector<std::uint64_t> items;
  const std::size_t grown = 2 * kBlock + 5;
  for (std::size_t i = 0; i < grown; ++i) items.push_back(i * 3);
  ASSERT_EQ(items.size(), grown);
  while (items.size() > kBlock - 2) items.pop_back();
  EXPECT_EQ(items.back(), (kBlock - 3) * 3);
  for (std::size_t i = items.size(); i < grown; ++i) items.push_back(i * 7);
  for (std::size_t i : {std::size_t{0}, kBlock - 3, kBlock - 2, kBlock, 2 * kBlock, grown - 1}) {
    EXPECT_EQ(items[i], i * (i < kBlock - 2 ? 3 : 7)) << i;
  }

  core::BlockVector<std::uint64_t> copy(items);
  items.back() = 1;
  ASSERT_EQ(copy.size(), grown);
  EXPECT_EQ(copy.back(), (grown - 1) * 7);
  for (std::size_t i = 0; i < grown; i += kBlock / 3) EXPECT_EQ(copy[i], items[i]) << i;

  items.clear();
  EXPECT_TRUE(items.empty());
  items.push_back(9);
  EXPECT_EQ(items[0], 9u);
}

}  // namespace
