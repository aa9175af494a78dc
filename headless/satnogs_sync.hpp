#pragma once
// The recorder's sync of the local SatNOGS DB mirror: with SATNOGS_SYNC_MIN set, every that many
// minutes each satellite whose NORAD ID conf.ini names (NORAD_PELIKO5, NORAD_ORVANIX) is fetched
// into <capture folder>/satnogs/ (forwarding/satnogs_db_fetch.hpp), on a thread of its own so
// that the event loop capturing beacons never waits for SatNOGS DB. One line per satellite and
// sync; the token (SATNOGS_DB_TOKEN in the environment, else the file SATNOGS_DB_TOKEN_FILE
// names) is never in any of them.
//   SATNOGS_SYNC_MIN=60, NORAD_PELIKO5=99001
//     => "SatNOGS DB: keeping 99001 in step every 60 min in /srv/captures/satnogs"
//        "SatNOGS DB: 99001 117 frames added, 2 files"                 (at start, then hourly)
//        "SatNOGS DB: 99001 stopped after 20 frames added, 1 file: 503 Service Unavailable
//         (3 tries); the next sync goes on from 2026-12-14 10:11:12 UTC"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "forwarding/satnogs_db_fetch.hpp"
#include "settings/configuration.hpp"

namespace headless {

// The subfolder of the capture folder that holds the mirror.
inline constexpr std::string_view kSatnogsMirrorFolder = "satnogs";

struct SatnogsSyncPlan {
  std::chrono::minutes interval{0};
  std::vector<std::uint32_t> norads;
  std::string folder;
  std::string api;
  std::string token;  // a secret: never printed
};

struct SatnogsSyncSetup {
  std::optional<SatnogsSyncPlan> plan;  // none: off
  std::string problem;                  // why SATNOGS_SYNC_MIN has no effect; "" when it has
};

// The sync conf.ini asks for. `environment_token` is SATNOGS_DB_TOKEN of the environment (null
// when unset); it comes before the token file.
SatnogsSyncSetup SetUpSatnogsSync(const settings::Configuration& config,
                                  const std::string& capture_folder, const char* environment_token);

// "SatNOGS DB: keeping 99001, 99002 in step every 60 min in <folder>".
std::string SatnogsSyncStartLine(const SatnogsSyncPlan& plan);
// The line of one satellite's sync is forwarding::SatnogsFetchLine's.

class SatnogsSync final {
 public:
  using Fetch =
      std::function<forwarding::SatnogsFetchResult(const forwarding::SatnogsFetchOptions&)>;
  // Called on the sync's thread, once per satellite and sync.
  using Line = std::function<void(const std::string&)>;

  SatnogsSync(SatnogsSyncPlan plan, Fetch fetch, Line line);
  SatnogsSync(const SatnogsSync&) = delete;
  SatnogsSync& operator=(const SatnogsSync&) = delete;
  // Ends a fetch under way (keeping what arrived) and waits for the thread.
  ~SatnogsSync();

  // The first sync at once, then one every interval.
  void Start();

 private:
  void Run();

  SatnogsSyncPlan plan_;
  Fetch fetch_;
  Line line_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
};

}  // namespace headless
