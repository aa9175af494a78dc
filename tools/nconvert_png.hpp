#pragma once
// Writing a palette picture as a PNG file: signature, IHDR (8-bit indices, colour type 3),
// PLTE with the palette's entries, one zlib-compressed IDAT of rows that each start with
// filter byte 0, and IEND; every chunk closed by the CRC-32 of its type and data.
//   IndexedImage{1, 1, {0xFF0000}, {0}}
//     => 89 50 4E 47 0D 0A 1A 0A | IHDR 1x1 8 3 0 0 0 | PLTE FF 00 00 | IDAT | IEND

#include <string>

#include "tools/nconvert_image.hpp"

namespace tools {

std::string EncodePng(const IndexedImage& image);

}  // namespace tools
