#include "core/page_prefaulter.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/huge_page_region.hpp"

namespace {

constexpr std::size_t kRegionBytes = std::size_t{16} << 20;

// Pages of `bytes` at `data` that are resident, by the kernel's own count.
std::size_t ResidentPages(const std::byte* data, std::size_t bytes) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> resident((bytes + page - 1) / page);
  if (mincore(const_cast<std::byte*>(data), bytes, resident.data()) != 0) return 0;
  std::size_t count = 0;
  for (const unsigned char r : resident) count += r & 1u;
  return count;
}

// Whether this kernel can fault pages in without writing them (Linux 5.14 and later).
bool KernelPrefaults() {
  const std::unique_ptr<core::HugePageRegion> probe =
      core::HugePageRegion::Map(core::HugePageRegion::kPageBytes);
  return probe && madvise(probe->Bytes(), probe->Size(), MADV_POPULATE_WRITE) == 0;
}

// Pages asked for become resident without their writer touching them.
TEST(PagePrefaulter, AskedPagesBecomeResident) {
  if (!KernelPrefaults()) GTEST_SKIP() << "the kernel cannot prefault pages";
  const std::unique_ptr<core::HugePageRegion> region = core::HugePageRegion::Map(kRegionBytes);
  ASSERT_NE(region, nullptr);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t asked = kRegionBytes / 2;
  EXPECT_EQ(ResidentPages(region->Bytes(), kRegionBytes), 0u);
  core::PagePrefaulter prefaulter;
  prefaulter.Populate(region->Bytes(), asked);
  prefaulter.WaitUntilIdle();
  EXPECT_EQ(ResidentPages(region->Bytes(), asked), asked / page);
  EXPECT_EQ(ResidentPages(region->Bytes() + asked, kRegionBytes - asked), 0u);
}

// The writer fills the same memory while the helper faults it in, as the record store does:
// every byte written is read back, and the bytes not yet written read as zero.
TEST(PagePrefaulter, WritesMadeWhilePrefaultingAreKept) {
  const std::unique_ptr<core::HugePageRegion> region = core::HugePageRegion::Map(kRegionBytes);
  ASSERT_NE(region, nullptr);
  std::byte* bytes = region->Bytes();
  const std::size_t written = kRegionBytes - 4096;
  {
    core::PagePrefaulter prefaulter;
    prefaulter.Populate(bytes, kRegionBytes / 2);
    prefaulter.Populate(bytes + kRegionBytes / 2, kRegionBytes / 2);
    for (std::size_t i = 0; i < written; ++i) bytes[i] = static_cast<std::byte>(i % 251 + 1);
    prefaulter.WaitUntilIdle();
  }
  for (std::size_t i = 0; i < written; ++i) {
    ASSERT_EQ(bytes[i], static_cast<std::byte>(i % 251 + 1)) << "byte " << i;
  }
  for (std::size_t i = written; i < kRegionBytes; ++i) {
    ASSERT_EQ(bytes[i], std::byte{0}) << "byte " << i;
  }
}

}  // namespace
