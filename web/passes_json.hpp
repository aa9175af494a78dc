#pragma once
// /api/passes: the Passes table (core/pass_list.hpp) as JSON, by start, oldest first; a pass
// that a later beacon may still continue is open.
//   {"passes": [{"satellite": "PELIKO-5", "start": "2022-07-20T10:00:00.000Z",
//                "end": "2022-07-20T10:09:50.000Z", "beacons": 55, "expected": 60,
//                "complete_pct": 91.7, "resets": 0, "alarms": 1, "sources": ["127.0.0.1:8001"],
//                "open": false}]}

#include <string>

#include "core/pass_list.hpp"

namespace web {

std::string PassesJson(const core::PassList& passes);

}  // namespace web
