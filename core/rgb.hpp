#pragma once
// Colours as (red, green, blue), the way the window's looks are given.

#include <cstdint>

namespace core {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb kWhite{255, 255, 255};
// The selected channel's value field: a pale blue that no level's colour resembles (a pale
// yellow read as the amber of a yellow level), with black text readable on it.
inline constexpr Rgb kSelectedField{204, 228, 255};
inline constexpr Rgb kLightGrey{192, 192, 192};
inline constexpr Rgb kLampYellow{255, 255, 0};
inline constexpr Rgb kLampGreen{0, 255, 0};
inline constexpr Rgb kLampRed{255, 0, 0};
// A value out of its limits: warm colours, far from the selection's pale blue, with black text
// readable on each.
inline constexpr Rgb kLevelYellow{255, 205, 40};
inline constexpr Rgb kLevelRed{255, 120, 120};
// The limit lines on the chart: darker than the fields' colours, so that a thin line stands out
// on the white plot and on the light bands beside it.
inline constexpr Rgb kLevelYellowLine{190, 140, 0};
inline constexpr Rgb kLevelRedLine{200, 0, 0};

}  // namespace core
