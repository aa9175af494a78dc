#pragma once
// One page of SatNOGS DB's telemetry API (GET <api>/telemetry/?satellite=N&start=..&end=..): a
// JSON array of frames, read strictly. An entry that is not an object, lacks `timestamp` or
// `frame`, has a time that does not parse or a frame that is not hex is skipped and counted,
// never guessed; a body that is not a JSON array at all is no page.
//   [{"timestamp": "2026-12-14T10:11:12Z", "frame": "96A4...", "observer": "DL0ABC-1234",
//     "station_id": 1234, "observation_id": 987654, "app_source": "network", ...}, ...]
//     => frames {time_ms 1797242672000, bytes 96 A4 ..., observer "DL0ABC-1234", ...}

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sources {

struct SatnogsFrame {
  std::int64_t time_ms = 0;         // the upload's `timestamp`, ms since 1970 UTC
  std::vector<std::uint8_t> bytes;  // `frame`, from hex
  std::string observer;             // "" when absent or null
  std::int64_t station_id = -1;     // -1 when absent or null
  std::int64_t observation_id = -1;
  std::string app_source;
};

struct SatnogsPage {
  std::vector<SatnogsFrame> frames;  // in the page's order
  std::uint64_t skipped = 0;         // malformed entries
  std::string first_skip_reason;     // "entry 17: frame is not hex"; "" when none was skipped
};

// The page, or nullopt with `error` set ("not a JSON array: ...").
std::optional<SatnogsPage> ParseSatnogsPage(std::string_view body, std::string& error);

}  // namespace sources
