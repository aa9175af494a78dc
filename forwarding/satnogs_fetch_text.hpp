#pragma once
// What a SatNOGS DB fetch says, in the recorder's lines, the window's dialog and its status line:
// the counts of a run as it goes and the outcome of a run. No text holds the token.
//   progress {pages 3, frames 300, added 290}          => "3 pages, 300 frames, 290 new"
//   ... skipped 2, waiting "429: waiting 30 s as asked" => "3 pages, 300 frames, 290 new,
//                                                 2 malformed skipped; 429: waiting 30 s as asked"
//   result complete, 117 added, 2 files               => "SatNOGS DB: 99001 117 frames added,
//                                                         2 files"
//   result stopped                 => "SatNOGS DB: 99001 stopped after 20 frames added, 1 file:
//                                      <failure>; the next sync goes on from 2026-12-14T09:00:00Z"

#include <cstdint>
#include <string>

#include "forwarding/satnogs_db_fetch.hpp"

namespace forwarding {

std::string SatnogsProgressText(const SatnogsFetchProgress& progress);

// `next` names what goes on from where this run stopped ("sync", "fetch").
std::string SatnogsFetchLine(std::uint32_t norad, const SatnogsFetchResult& result,
                             std::string_view next = "sync");

}  // namespace forwarding
