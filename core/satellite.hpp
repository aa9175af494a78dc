#pragma once
// Which of the two satellites sent a beacon, told by the beacon's source callsign, and the
// operator's choice of satellites to look at (the chart and the navigator show only those).
//   "TK9WMA" => kPeliko5 "PELIKO-5"     "TK9WMB" => kOrvanix "ORVANIX"     other => kUnknown
//   filter kPeliko5 shows kPeliko5 only; filter kBoth shows every record, kUnknown included

#include <cstdint>
#include <string_view>

namespace core {

enum class Satellite : std::uint8_t { kUnknown, kPeliko5, kOrvanix };

inline Satellite SatelliteOf(std::string_view source_callsign) {
  if (source_callsign == "TK9WMA") return Satellite::kPeliko5;
  if (source_callsign == "TK9WMB") return Satellite::kOrvanix;
  return Satellite::kUnknown;
}

// The name SatelliteName shows; "" for a sender that is neither.
inline std::string_view SatelliteText(Satellite satellite) {
  switch (satellite) {
    case Satellite::kPeliko5:
      return "PELIKO-5";
    case Satellite::kOrvanix:
      return "ORVANIX";
    case Satellite::kUnknown:
      break;
  }
  return {};
}

enum class SatelliteFilter : std::uint8_t { kBoth, kPeliko5, kOrvanix };

inline bool Shows(SatelliteFilter filter, Satellite satellite) {
  switch (filter) {
    case SatelliteFilter::kPeliko5:
      return satellite == Satellite::kPeliko5;
    case SatelliteFilter::kOrvanix:
      return satellite == Satellite::kOrvanix;
    case SatelliteFilter::kBoth:
      break;
  }
  return true;
}

}  // namespace core
