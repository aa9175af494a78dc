#pragma once
// How far an open command has come while it reads, and the operator's request to stop it. The
// command fills it in; the window shows it beside the status line with a Cancel button, which
// sets `cancel_requested`. The command then stops at the next file, or at the next stretch of a
// long capture, and keeps what it has read.
//   {file 3 of 365}, 640 records held => "file 3 of 365, 640 beacons so far"

#include <cstddef>
#include <string>

namespace core {

struct OpenProgress {
  std::size_t files_total = 0;
  std::size_t file = 0;  // the one being read, from 1; 0 before the first
  bool cancel_requested = false;
};

std::string OpenProgressText(const OpenProgress& progress, long long beacons);

}  // namespace core
