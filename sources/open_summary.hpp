#pragma once
// What the window says after an open command: the status line with the summary first, a
// tooltip of a few lines however many files there were, and what the title names. An archive
// of 365 daily captures would otherwise put its totals at the end of a line no one can read to
// the end, and a tooltip taller than the screen.
//   status:  "in all 7300 beacons decoded, 0 frames skipped; /d/a.kss: 20 beacons ...; ..."
//            "cancelled after 2 of 5 files, the records read are kept; in all 40 beacons ..."
//   details: "in all 7300 beacons decoded, 0 frames skipped\n/d/001.kss: 20 beacons ...\n
//            /d/002.kss: ...\n... 361 more files ...\n/d/364.kss: ...\n/d/365.kss: ..."
//   title:   {a.kss, b.kss read, 5 given} => "a.kss and 1 more (2 of 5 files)"

#include <cstddef>
#include <string>

#include "sources/open_outcome.hpp"

namespace sources {

// Files named at each end of the details; files that cannot be read named besides them.
inline constexpr std::size_t kDetailEndFiles = 2;
inline constexpr std::size_t kDetailProblems = 3;

// The summary (cancel, totals) followed by every file's part.
std::string OpenSummaryText(const OpenOutcome& outcome);

// The summary, the first and last files and the files that cannot be read, one a line: at
// most 1 + 2 * kDetailEndFiles + 1 + kDetailProblems + 1 lines, whatever the number of files.
std::string OpenDetailsText(const OpenOutcome& outcome);

// What the files read are called in the title; empty when none was read.
std::string OpenedSubject(const OpenOutcome& outcome);

}  // namespace sources
