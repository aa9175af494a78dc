#pragma once
// The pictures our image converter handles: a true-colour image as read from a bitmap, and the
// same picture as palette indices, as a PNG of at most 256 colours stores it.
//   RgbImage{2, 1, {0xFF0000, 0x0000FF}}  =>  IndexedImage{2, 1, {0xFF0000, 0x0000FF}, {0, 1}}

#include <cstdint>
#include <vector>

namespace tools {

// Pixels row by row from the top, each 0x00RRGGBB.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

struct IndexedImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB, at most 256 entries
  std::vector<std::uint8_t> indices;   // one per pixel, row by row from the top
};

}  // namespace tools
