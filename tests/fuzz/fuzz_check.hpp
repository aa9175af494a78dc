#pragma once
// What the fuzz targets share: a check of a property the code under test promises, which ends
// the run the way a sanitizer does (libFuzzer then saves the input as a crash artifact), and the
// date form every session of a target uses.

#include <cstdio>
#include <cstdlib>

#include "core/date_time.hpp"

namespace fuzz {

inline void Check(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", property);
  std::abort();
}

// Built once: making a locale for every input would cost more than most of the readers.
inline const core::RegionalDateFormat& DateFormat() {
  static const core::RegionalDateFormat format("C");
  return format;
}

}  // namespace fuzz
