#pragma once
// PagePrefaulter: makes fresh memory resident on a thread of its own, ahead of the thread that
// is about to write it. The first write to a fresh page costs a fault and a page cleared by the
// kernel; a store of a million records spends a tenth of a second clearing its 2 MiB pages,
// which this moves to the other core while the decoder goes on writing records.
//   prefaulter.Populate(region->Bytes(), 8 << 20);  // returns at once; the pages appear meanwhile
//
// What each thread owns: the caller owns the memory and keeps it mapped while the prefaulter
// lives (the destructor waits for the piece under way and drops the rest). The prefaulter's
// thread touches no byte of it: it only asks the kernel to fault the pages in (madvise,
// MADV_POPULATE_WRITE), which reads and writes nothing, so the caller's writes to the same pages
// meanwhile are no data race. The kernel takes the two faults of one page in turn; whichever
// comes first, the page is cleared once and the caller's bytes land in it. The ranges waiting
// and the stop flag are the only shared state, handed over under the mutex.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace core {

class PagePrefaulter final {
 public:
  PagePrefaulter();
  PagePrefaulter(const PagePrefaulter&) = delete;
  PagePrefaulter& operator=(const PagePrefaulter&) = delete;
  ~PagePrefaulter();

  // Asks for the pages of `bytes` at `data` (page-aligned) to be faulted in, in order; returns
  // at once. A kernel that cannot prefault leaves them to be faulted in as they are written.
  void Populate(std::byte* data, std::size_t bytes);

  // Waits until every range asked for has been handled (for tests and measurements).
  void WaitUntilIdle();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::pair<std::byte*, std::size_t>> waiting_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace core
