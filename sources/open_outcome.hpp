#pragma once
// What an open command did with each file it was given, and the StatusLine text that says so.
// The readers fill it in; the window shows the text and the batch mode turns it into output
// lines and its exit status, so nobody has to guess the outcome from a display text.
//   one file:  "/d/a.kss: 300 beacons decoded, 2 frames skipped"
//   a failure: "cannot read /d/b.kss: No such file or directory"
//   long lines: "/d/x.csv: 3 beacons decoded, 1 frame skipped (1 line over 65536 characters)"
//   several:   "/d/a.kss: 300 beacons decoded, 0 frames skipped; cannot read /d/b.kss: ...;
//               in all 300 beacons decoded, 0 frames skipped"
//   cancelled: "/d/a.kss: 300 beacons decoded, 0 frames skipped; cancelled after 1 of 3 files,
//               the records read are kept"

#include <cstddef>
#include <string>
#include <vector>

namespace sources {

struct FileOutcome {
  std::string path;
  long long beacons = 0;   // records the file added
  long long skipped = 0;   // frames (or export lines) that added no record
  long long too_long = 0;  // of those, export lines longer than kSatnogsLineLimit
  std::string error;       // why the file could not be read; empty when it was read
  bool Read() const { return error.empty(); }
};

struct OpenOutcome {
  std::vector<FileOutcome> files;
  // The operator cancelled the command after `files` (the last perhaps read in part), of
  // `files_given`; what was read is kept.
  bool cancelled = false;
  std::size_t files_given = 0;

  long long Beacons() const;
  long long Skipped() const;
  // The first file that could not be read, or nullptr.
  const FileOutcome* FirstFailure() const;
};

std::string FileOutcomeText(const FileOutcome& file);
std::string OpenOutcomeText(const OpenOutcome& outcome);
// Its parts: "in all 300 beacons decoded, 0 frames skipped",
// "cancelled after 1 of 3 files, the records read are kept".
std::string TotalsText(const OpenOutcome& outcome);
std::string CancelText(const OpenOutcome& outcome);

}  // namespace sources
