// What fresh memory costs on this machine: the records of an open are written into memory the
// process has never touched, and the kernel clears every page on its first write. On a bare
// machine that runs at memory speed; under some hypervisors the host backs each page only then,
// and the first write costs many times more. The open of a million beacons writes some 135 MB
// this way, so this sets a floor under it that no decoding can go below.
//   build/bin/fresh_memory_bench [MEGABYTES]      (default 128)
// Prints the first write of every page of a region of 2 MiB pages (the store's memory), the
// same pages written again, and the first write of the same amount in 4 KiB pages.

#include <sys/mman.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/huge_page_region.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds to write one byte in every 4 KiB of `bytes` at `data`.
double WriteEveryPage(std::byte* data, std::size_t bytes) {
  const Clock::time_point start = Clock::now();
  for (std::size_t at = 0; at < bytes; at += 4096) data[at] = std::byte{1};
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Report(const char* what, std::size_t bytes, double seconds) {
  const double megabytes = static_cast<double>(bytes) / (1 << 20);
  std::printf("%-40s %8.1f ms  %8.0f MB/s\n", what, seconds * 1000, megabytes / seconds);
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 128;
  const std::size_t bytes = megabytes << 20;

  const std::unique_ptr<core::HugePageRegion> region = core::HugePageRegion::Map(bytes);
  if (!region) {
    std::fprintf(stderr, "fresh_memory_bench: no region of %zu MB\n", megabytes);
    return 1;
  }
  Report("first write, 2 MiB pages", bytes, WriteEveryPage(region->Bytes(), bytes));
  Report("written again", bytes, WriteEveryPage(region->Bytes(), bytes));

  void* small = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (small == MAP_FAILED) return 1;
  madvise(small, bytes, MADV_NOHUGEPAGE);
  Report("first write, 4 KiB pages", bytes, WriteEveryPage(static_cast<std::byte*>(small), bytes));
  munmap(small, bytes);
  return 0;
}
