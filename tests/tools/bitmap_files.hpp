#pragma once
// Test helpers for the image converter: a BMP writer for fixtures in every layout the reader
// takes, and a PNG reader that checks the structure strictly (signature, chunk CRCs, IHDR of a
// palette image, zlib stream, filter bytes) and gives the picture back.
//   MakeBmp({2, 1, {0xFF0000, 0x0000FF}}, {24, top_down})  => "BM" ... 00 00 FF FF 00 00 00 00
//   ReadPalettePng(EncodePng(indexed))                      => indexed, or a failure reason

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tools/nconvert_image.hpp"

namespace test_support {

struct BmpLayout {
  int bits = 24;            // 24 or 32
  bool top_down = false;    // negative height
  bool bit_fields = false;  // 32-bit with masks, given in RGBA byte order rather than BGRA
};

inline void PutU32(std::string& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

inline std::string MakeBmp(const tools::RgbImage& image, BmpLayout layout = {}) {
  const std::size_t header = 14 + 40 + (layout.bit_fields ? 12 : 0);
  const std::size_t pixel_bytes = static_cast<std::size_t>(layout.bits / 8);
  const std::size_t stride = (static_cast<std::size_t>(image.width) * pixel_bytes + 3) / 4 * 4;
  std::string out(header + stride * static_cast<std::size_t>(image.height), '\0');
  out[0] = 'B';
  out[1] = 'M';
  PutU32(out, 2, static_cast<std::uint32_t>(out.size()));
  PutU32(out, 10, static_cast<std::uint32_t>(header));
  PutU32(out, 14, 40);
  PutU32(out, 18, static_cast<std::uint32_t>(image.width));
  PutU32(out, 22, static_cast<std::uint32_t>(layout.top_down ? -image.height : image.height));
  out[26] = 1;
  out[28] = static_cast<char>(layout.bits);
  PutU32(out, 30, layout.bit_fields ? 3 : 0);
  // RGBA: red in the lowest byte.
  if (layout.bit_fields) {
    PutU32(out, 54, 0x000000FF);
    PutU32(out, 58, 0x0000FF00);
    PutU32(out, 62, 0x00FF0000);
  }
  for (int y = 0; y < image.height; ++y) {
    const int stored_row = layout.top_down ? y : image.height - 1 - y;
    std::size_t at = header + stride * static_cast<std::size_t>(stored_row);
    for (int x = 0; x < image.width; ++x, at += pixel_bytes) {
      const std::uint32_t c = image.pixels[static_cast<std::size_t>(y * image.width + x)];
      const char r = static_cast<char>(c >> 16), g = static_cast<char>(c >> 8),
                 b = static_cast<char>(c);
      out[at] = layout.bit_fields ? r : b;
      out[at + 1] = g;
      out[at + 2] = layout.bit_fields ? b : r;
      if (pixel_bytes == 4) out[at + 3] = static_cast<char>(0xFF);
    }
  }
  return out;
}

inline std::uint32_t GetU32BigEndian(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The picture, or what is wrong with the file.
inline std::variant<tools::IndexedImage, std::string> ReadPalettePng(std::string_view png) {
  if (png.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return std::string("signature");
  tools::IndexedImage image;
  std::string compressed;
  bool ended = false;
  for (std::size_t at = 8; !ended;) {
    if (at + 12 > png.size()) return std::string("chunk runs past the end");
    const std::uint32_t length = GetU32BigEndian(png, at);
    if (at + 12 + length > png.size()) return std::string("chunk runs past the end");
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    const auto crc = crc32(crc32(0, nullptr, 0),
                           reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    if (crc != GetU32BigEndian(png, at + 8 + length)) return "bad CRC in " + std::string(type);
    if (type == "IHDR") {
      if (length != 13 || data[8] != 8 || data[9] != 3 || data[10] != 0 || data[11] != 0 ||
          data[12] != 0) {
        return std::string("IHDR is not 8-bit palette, deflate, no filter method, no interlace");
      }
      image.width = static_cast<int>(GetU32BigEndian(data, 0));
      image.height = static_cast<int>(GetU32BigEndian(data, 4));
    } else if (type == "PLTE") {
      if (length % 3 != 0 || length == 0 || length > 256 * 3) return std::string("PLTE size");
      for (std::size_t i = 0; i < length; i += 3) {
        image.palette.push_back(
            static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << 16 |
            static_cast<std::uint32_t>(static_cast<unsigned char>(data[i + 1])) << 8 |
            static_cast<unsigned char>(data[i + 2]));
      }
    } else if (type == "IDAT") {
      compressed += data;
    } else if (type == "IEND") {
      ended = true;
      if (at + 12 != png.size()) return std::string("bytes after IEND");
    }
    at += 12 + length;
  }
  const std::size_t width = static_cast<std::size_t>(image.width);
  uLongf raw_size = static_cast<uLongf>((width + 1) * static_cast<std::size_t>(image.height));
  std::string raw(raw_size, '\0');
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &raw_size,
                 reinterpret_cast<const Bytef*>(compressed.data()),
                 static_cast<uLong>(compressed.size())) != Z_OK ||
      raw_size != raw.size()) {
    return std::string("IDAT does not inflate to the picture's rows");
  }
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    if (raw[y * (width + 1)] != 0) return std::string("filter byte other than None");
    for (std::size_t x = 0; x < width; ++x) {
      const auto index = static_cast<std::uint8_t>(raw[y * (width + 1) + 1 + x]);
      if (index >= image.palette.size()) return std::string("index outside the palette");
      image.indices.push_back(index);
    }
  }
  return image;
}

}  // namespace test_support
