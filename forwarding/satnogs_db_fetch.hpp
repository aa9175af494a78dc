#pragma once
// Fetching one satellite's frames from SatNOGS DB's telemetry API into the local mirror
// (sources/satnogs_mirror.hpp), politely and resumably: pages followed by their
// `Link: <url>; rel="next"` header until there is none, 429 waited out as `Retry-After` says,
// 5xx, resets and time-outs tried again with a growing wait a bounded number of times, 401 and
// 403 ending the run at once naming SATNOGS_DB_TOKEN. Each page is added to the mirror as it
// arrives, so a run that stops keeps what it had and says where the next one goes on. Blocking:
// the batch calls it directly, the window and the recorder on a thread of their own.
//   {api "https://db.satnogs.org/api", norad 99001, since none} with 3 frames held up to 10:00
//     => asks from 09:00 (the overlap), 2 pages, 120 frames received, 117 added

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace forwarding {

inline constexpr std::string_view kSatnogsDbApi = "https://db.satnogs.org/api";

struct SatnogsFetchProgress {
  std::uint64_t pages = 0;
  std::uint64_t frames = 0;   // received
  std::uint64_t added = 0;    // new to the mirror
  std::uint64_t skipped = 0;  // malformed entries
  std::string waiting;        // "" or what it waits for ("429: waiting 30 s as asked")
};

struct SatnogsFetchOptions {
  std::string api = std::string(kSatnogsDbApi);  // without the trailing "/telemetry/"
  std::string token;                             // a secret: never logged or shown
  std::uint32_t norad = 0;
  std::optional<std::int64_t> since_ms;  // none: from the newest frame held minus the overlap
  std::optional<std::int64_t> until_ms;  // none: now
  std::string folder;                    // the mirror's folder
  // Called after each page and each wait; returning true ends the run (Cancel), keeping what
  // arrived.
  std::function<bool(const SatnogsFetchProgress&)> progress;
};

struct SatnogsFetchResult {
  bool complete = false;           // every page was read
  SatnogsFetchProgress counts;
  std::vector<std::string> files;  // the day files that received frames, oldest first
  std::string failure;             // "" or why the run stopped
  // Where a next run would go on (the newest frame held), when the run stopped early.
  std::optional<std::int64_t> resume_ms;
};

SatnogsFetchResult FetchSatnogs(const SatnogsFetchOptions& options);

}  // namespace forwarding
