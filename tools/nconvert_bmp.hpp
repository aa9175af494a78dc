#pragma once
// Reading Windows bitmap files: uncompressed 24- and 32-bit images, bottom-up or top-down, with
// a BITMAPINFOHEADER or a later (V4, V5) header; 32-bit images may give byte-aligned colour masks.
// Anything else, and any file whose header or pixel rows do not fit in its bytes, is refused
// with a one-line reason rather than read past its end.
//   "BM" .. width 2, height -1 (top-down), 24 bits, pixels 00 00 FF  FF 00 00 + 2 padding bytes
//     => RgbImage{2, 1, {0xFF0000, 0x0000FF}}

#include <string>
#include <string_view>
#include <variant>

#include "tools/nconvert_image.hpp"

namespace tools {

// The largest picture read: far above any screen, far below what would exhaust memory.
inline constexpr long long kMaxBitmapPixels = 64LL * 1024 * 1024;

// The image, or the reason the bytes are not a bitmap this reader takes.
std::variant<RgbImage, std::string> ReadBmp(std::string_view bytes);

}  // namespace tools
