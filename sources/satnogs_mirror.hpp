#pragma once
// The local mirror of one satellite's frames in SatNOGS DB: one file per UTC day,
// DIR/satnogs-<NORAD>-<YYYY-MM-DD>.csv, in the SatNOGS export form the SatNOGS reader takes
// ("yyyy-MM-dd HH:mm:ss|HEX|observation_id|observer", LF ends), oldest first, no frame twice
// (same time and same frame bytes). Lines are appended whole: a run killed at any moment leaves
// only whole lines, and the next run goes on from them. Files of other names in DIR are never
// touched.
//   Add({10:11:12 96A4.., 10:11:12 96A4.. (again), 10:12:00 ...})
//     => 2 lines added to satnogs-99001-2026-12-14.csv, 1 already held

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sources/satnogs_db_page.hpp"

namespace sources {

// How far back a new run asks again before the newest frame held: late uploads of stations
// that were offline during the pass.
inline constexpr std::int64_t kSatnogsOverlapMs = 60 * 60 * 1000;

struct MirrorAdded {
  std::uint64_t added = 0;
  std::uint64_t held_already = 0;
  std::vector<std::string> files;  // the day files that received lines, in order
  std::string failure;             // "" or why a file could not be written (the run stops)
};

class SatnogsMirror final {
 public:
  SatnogsMirror(std::string folder, std::uint32_t norad);

  // The newest frame's time among the day files, nullopt when none holds a frame.
  std::optional<std::int64_t> NewestHeldMs() const;
  // Adds the frames that are not held yet, each to its day's file.
  MirrorAdded Add(const std::vector<SatnogsFrame>& frames);

 private:
  struct Day;
  std::shared_ptr<Day> Touch(std::int64_t day);

  std::string folder_;
  std::uint32_t norad_;
  // The days touched by the last Add, read once: a run's pages move through time, so only the
  // latest days stay held (memory does not grow with the run).
  std::map<std::int64_t, std::shared_ptr<Day>> days_;
};

}  // namespace sources
