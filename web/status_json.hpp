#pragma once
// /api/status: the station's status model (core/station_status.hpp) as JSON, with the facts of
// the program (version, start, capture folder and its free space) and, per satellite, when it
// was last heard, whether it is stale and how many channels are out of limits. The section texts
// are the status model's own renderings, so the page shows what the status bar shows.
//   {"version": "0.2", "started": "...Z", "uptime_s": 3600, "now": "...Z", "beacons": 157,
//    "sources": [{"name": "127.0.0.1:8001", "state": "connected", "down": false, "since": "...Z",
//                 "beacons": 155, "duplicates": 2, "last_failure": null}],
//    "outputs": [{"name": "MQTT", "sent": 497, ...}],
//    "capture": {"folder": "/var/lib/tlm/", "free_bytes": 123456},
//    "satellites": [{"name": "PELIKO-5", "heard": true, "last_beacon": "...Z", "stale": false,
//                    "stale_text": "", "out_of_limits": 2}, {"name": "ORVANIX", ...}],
//    "texts": {"sources": {"text": "...", "problem": false}, "outputs": {...}, "limits": {...}}}

#include <cstdint>
#include <string>

#include "core/session.hpp"
#include "web/latest_json.hpp"
#include "web/web_content.hpp"

namespace web {

std::string StatusJson(const core::Session& session, const WebFacts& facts,
                       const LatestRecords& latest, std::int64_t now_ms);

}  // namespace web
