#pragma once
// A day's capture as the live client writes it: a text timestamp frame before every beacon.
//   CaptureBytes({"10:00:01.000"}, "TK9WMA")
//     => C0 09 "2022-07-20 10:00:01.000 UTC" C0 C0 00 <PELIKO-5 beacon, escaped> C0

#include <string>
#include <string_view>
#include <vector>

#include "sources/kiss_format.hpp"
#include "tools/beacon_builder.hpp"

namespace test_support {

// Beacons of `source` ("TK9WMA" PELIKO-5, "TK9WMB" ORVANIX) received on 2022-07-20 at `times`.
inline std::string CaptureBytes(const std::vector<std::string>& times, const char* source) {
  std::string bytes;
  for (const std::string& time : times) {
    tools::BeaconFields fields;
    fields.source = source;
    const std::vector<std::uint8_t> beacon = tools::MakeBeacon(fields);
    sources::AppendTextTimestampFrame(bytes, "2022-07-20 " + time + " UTC");
    sources::AppendKissFrame(
        bytes, 0, std::string_view(reinterpret_cast<const char*>(beacon.data()), beacon.size()));
  }
  return bytes;
}

}  // namespace test_support
