#pragma once
// Fetching one satellite's frames from SatNOGS DB's telemetry API into the local mirror
// (sources/satnogs_mirror.hpp), politely and resumably: pages followed by their
// `Link: <url>; rel="next"` header until there is none, 429 waited out as `Retry-After` says,
// 5xx, resets and time-outs tried again with a growing wait a bounded number of times, 401 and
// 403 ending the run at once naming SATNOGS_DB_TOKEN. Each page is added to the mirror as it
// arrives, so a run that stops keeps what it had and says where the next one goes on. Blocking:
// the batch calls it directly, the window and the recorder on a thread of their own.
// The span: from `since_ms`, else from the newest frame held minus sources::kSatnogsOverlapMs,
// else the satellite's whole history; to `until_ms`, else now. SatNOGS DB serves a span newest
// first, so the frames are gathered one UTC day at a time and each day is added whole, oldest
// first; and since a stopped run holds the newest days but not the older ones, the run's span is
// kept in DIR/satnogs-<NORAD>.resume while it lasts: the next run without `since_ms` asks from its
// start again (frames held already are not added twice), and a complete run whose span covers it
// removes it (one that does not, a later --since say, leaves it for the next).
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
  // How a request may last, and how often one that failed (5xx, reset, time-out) is tried again,
  // after 1 s, 2 s, 4 s, ... (at most a minute); 429s are waited out as asked, at most 10 min
  // each and at most `retries` times in a row too.
  std::chrono::milliseconds request_timeout = std::chrono::seconds(60);
  int retries = 6;
  // Waits; the window's and the tests' own can end a wait early (Cancel) or skip it. Returns
  // true when the run is to end instead (Cancel).
  std::function<bool(std::chrono::milliseconds)> wait;
  // Now, in ms since 1970 UTC: the span's end when until_ms is none.
  std::function<std::int64_t()> now_ms;
};

struct SatnogsFetchResult {
  bool complete = false;  // every page was read
  SatnogsFetchProgress counts;
  std::vector<std::string> files;  // the day files that received frames, oldest first
  std::string failure;             // "" or why the run stopped
  bool token_refused = false;      // 401 or 403: SATNOGS_DB_TOKEN is wrong
  // Where a next run goes on when this one stopped early: the start this run asked from, or of an
  // earlier stopped run it did not cover (kept in the folder's satnogs-<NORAD>.resume until a
  // complete run covers it); none for the whole history.
  std::optional<std::int64_t> resume_ms;
  std::string resume_text;  // the same as a UTC text, "the beginning" for the whole history
};

SatnogsFetchResult FetchSatnogs(const SatnogsFetchOptions& options);

// What a 401 or 403 of SatNOGS DB means, naming the key to check.
//   (403, "Forbidden") => "SatNOGS DB refused the token (403 Forbidden): check SATNOGS_DB_TOKEN
//   ..."
std::string SatnogsTokenRefusal(int status, const std::string& reason);

// "2026-12-14T10:11:12Z", the form the API's start and end take (to the second, rounded down).
std::string SatnogsIsoTime(std::int64_t ms);

}  // namespace forwarding
