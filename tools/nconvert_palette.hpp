#pragma once
// Colour reduction to a palette of at most N colours (N up to 256). A picture that holds no
// more than N colours keeps them exactly, in the order they first appear; a richer one is
// reduced by median cut: the colours, weighted by how many pixels use them, are split into N
// boxes, each at the weighted median of its widest channel, and each box becomes the average
// of its pixels.
//   3 colours, N = 256    => palette of those 3, indices unchanged in meaning
//   a 1000-colour ramp    => 256 entries, every pixel within a few levels of its colour

#include "tools/nconvert_image.hpp"

namespace tools {

inline constexpr int kMaxPaletteColours = 256;

// `max_colours` from 1 to kMaxPaletteColours.
IndexedImage ReduceColours(const RgbImage& image, int max_colours);

}  // namespace tools
