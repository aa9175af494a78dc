#pragma once
// A write seam for journals and spools that fails while `failing` is set, as a full disk or a
// file system gone read-only does (a test running as root could not make a folder read-only).
//   FailingDisk disk; Outbox outbox(..., disk.Options());  disk.failing = true;  => ENOSPC

#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "forwarding/outbox_journal.hpp"

namespace test_support {

struct FailingDisk {
  bool failing = false;
  int error = ENOSPC;
  int failures = 0;
  forwarding::SpoolOptions Options(std::size_t limit = forwarding::SpoolOptions::kDefaultLimit) {
    forwarding::SpoolOptions options;
    options.limit = limit;
    options.write = [this](int fd, const char* bytes, std::size_t count) -> ssize_t {
      if (failing) {
        ++failures;
        errno = error;
        return -1;
      }
      return ::write(fd, bytes, count);
    };
    return options;
  }
};

}  // namespace test_support
