#include "core/open_progress.hpp"

namespace core {

std::string OpenProgressText(const OpenProgress& progress, long long beacons) {
  std::string text = "file " + std::to_string(progress.file) + " of " +
                     std::to_string(progress.files_total) + ", " + std::to_string(beacons);
  text += beacons == 1 ? " beacon so far" : " beacons so far";
  return text;
}

}  // namespace core
