#pragma once
// The files the beacon generator writes: KISS captures and SatNOGS DB exports full of varied,
// plausible beacons of both satellites (RandomBeaconFields), repeatable for a given seed.
// clang-format off
//   capture, text stamps:  C0 09 "2022-07-20 10:11:12.000 UTC" C0  C0 00 <252-byte beacon, escaped> C0 ...
//   capture, numeric:      C0 09 <8-byte ms since 1970, big-endian, escaped> C0  C0 00 <beacon> C0 ...
//   export, two fields:    "2022-07-20 10:21:12|96A4...00\n"                  (newest first)
//   export, four fields:   "2022-07-20 10:21:12|96A4...00|6123457|GS-0042\n"
// clang-format on

#include <cstdint>
#include <string>

namespace tools {

enum class TimestampStyle { kText, kNumeric, kMixed, kNone };

struct CaptureOptions {
  int beacons = 100;
  TimestampStyle timestamps = TimestampStyle::kText;
  // Every n-th beacon carries the bytes 0xC0 and 0xDB, which go into the file escaped; 0: none
  // on purpose (random filler bytes still hit them now and then).
  int special_every = 4;
  std::uint32_t seed = 1;
  std::int64_t start_utc_seconds = 1658311872;  // reception of the first beacon
  int interval_seconds = 10;                    // mean time between beacons
};

struct ExportOptions {
  int lines = 100;  // lines in the file, repeats included, header not
  bool four_fields = false;
  bool crlf = false;
  int repeat_percent = 0;  // chance that a line is repeated right after itself
  bool header = false;
  std::uint32_t seed = 1;
  std::int64_t start_utc_seconds = 1658311872;  // reception of the oldest beacon
  int interval_seconds = 10;
};

std::string MakeCapture(const CaptureOptions& options);
std::string MakeExport(const ExportOptions& options);

}  // namespace tools
