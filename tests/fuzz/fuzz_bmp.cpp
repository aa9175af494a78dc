// Drives our image converter's work on any bytes: the bitmap reader (headers, masks, row
// padding, bottom-up and top-down), then for every bitmap it accepts the reduction to a palette
// and the PNG encoding, all in memory. The converter runs on whatever file a screenshot left, and
// a reader that trusts a header would read past the end of a short file. The palette has the
// converter's 256 colours, except for inputs whose length is a multiple of 64, which ask for 4
// so that the median cut runs on small pictures too. Every cut clears a table of 2^18 cells,
// whatever the picture's size; when most inputs cut (a seed of 300 colours did that) the fuzzer
// manages 25 inputs a second instead of thousands.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>

#include "tests/fuzz/fuzz_check.hpp"
#include "tools/nconvert_bmp.hpp"
#include "tools/nconvert_palette.hpp"
#include "tools/nconvert_png.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto read = tools::ReadBmp(bytes);
  const auto* image = std::get_if<tools::RgbImage>(&read);
  if (image == nullptr) {
    fuzz::Check(!std::get<std::string>(read).empty(), "a refusal gives its reason");
    return 0;
  }
  const auto pixels =
      static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height);
  fuzz::Check(image->width >= 0 && image->height >= 0 && image->pixels.size() == pixels,
              "an image holds width times height pixels");

  const int max_colours = size % 64 == 0 ? 4 : tools::kMaxPaletteColours;
  const tools::IndexedImage indexed = tools::ReduceColours(*image, max_colours);
  fuzz::Check(indexed.width == image->width && indexed.height == image->height &&
                  indexed.indices.size() == pixels,
              "the palette picture has the bitmap's size");
  fuzz::Check(indexed.palette.size() <= static_cast<std::size_t>(max_colours),
              "the palette has at most the colours asked for");
  for (const std::uint8_t index : indexed.indices) {
    fuzz::Check(index < indexed.palette.size(), "every index names a palette entry");
  }
  const std::unordered_set<std::uint32_t> colours(image->pixels.begin(), image->pixels.end());
  if (colours.size() <= static_cast<std::size_t>(max_colours)) {
    for (std::size_t i = 0; i < pixels; ++i) {
      fuzz::Check(indexed.palette[indexed.indices[i]] == image->pixels[i],
                  "a picture with few enough colours keeps them exactly");
    }
  }

  const std::string png = tools::EncodePng(indexed);
  fuzz::Check(png.starts_with("\x89PNG\r\n\x1A\n") && png.ends_with("IEND\xAE\x42\x60\x82"),
              "the PNG has its signature and ends with IEND");
  return 0;
}
