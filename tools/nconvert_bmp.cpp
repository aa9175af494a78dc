#include "tools/nconvert_bmp.hpp"

#include <cstdint>

namespace tools {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kUncompressed = 0;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// Colour masks of a 32-bit image: right behind a 40-byte header, at the same place in V4/V5.
constexpr std::size_t kMaskOffset = kFileHeaderSize + kInfoHeaderSize;

std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

// Byte position of an 8-bit mask within a 32-bit pixel, or -1 when the mask is not one byte.
int MaskByte(std::uint32_t mask) {
  for (int byte = 0; byte < 4; ++byte) {
    if (mask == 0xFFu << (8 * byte)) return byte;
  }
  return -1;
}

}  // namespace

std::variant<RgbImage, std::string> ReadBmp(std::string_view bytes) {
  if (bytes.size() < kFileHeaderSize + 4 || bytes.substr(0, 2) != "BM") {
    return std::string("not a BMP file");
  }
  const std::uint32_t header_size = U32(bytes, kFileHeaderSize);
  if (header_size < kInfoHeaderSize) {
    return "unsupported BMP header of " + std::to_string(header_size) + " bytes";
  }
  if (bytes.size() < kFileHeaderSize + header_size) return std::string("truncated BMP header");

  const std::uint32_t data_offset = U32(bytes, 10);
  const auto width = static_cast<std::int32_t>(U32(bytes, 18));
  const auto height = static_cast<std::int32_t>(U32(bytes, 22));
  const std::uint16_t bits = U16(bytes, 28);
  const std::uint32_t compression = U32(bytes, 30);

  if (bits != 24 && bits != 32) {
    return "unsupported BMP of " + std::to_string(bits) + " bits per pixel (24 or 32 needed)";
  }
  // Red, green and blue as byte positions within a pixel; BGR(X) unless masks say otherwise.
  int red = 2, green = 1, blue = 0;
  if (compression == kBitFields || compression == kAlphaBitFields) {
    if (bits != 32 || bytes.size() < kMaskOffset + 12)
      return std::string("unsupported BMP colour masks");
    red = MaskByte(U32(bytes, kMaskOffset));
    green = MaskByte(U32(bytes, kMaskOffset + 4));
    blue = MaskByte(U32(bytes, kMaskOffset + 8));
    if (red < 0 || green < 0 || blue < 0) return std::string("unsupported BMP colour masks");
  } else if (compression != kUncompressed) {
    return std::string("compressed BMP not supported");
  }

  const long long rows = height < 0 ? -static_cast<long long>(height) : height;
  if (width <= 0 || rows == 0) return std::string("BMP without pixels");
  if (static_cast<long long>(width) * rows > kMaxBitmapPixels) {
    return "BMP too large (" + std::to_string(width) + " x " + std::to_string(rows) + ")";
  }
  const std::size_t pixel_bytes = bits / 8;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * pixel_bytes;
  const std::size_t stride = (row_bytes + 3) / 4 * 4;
  // The last row may lack its padding; every byte of every pixel must be there.
  const unsigned long long needed = static_cast<unsigned long long>(data_offset) +
                                    stride * static_cast<std::size_t>(rows - 1) + row_bytes;
  if (needed > bytes.size()) return std::string("truncated BMP pixel data");

  RgbImage image;
  image.width = width;
  image.height = static_cast<int>(rows);
  image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
  const bool bottom_up = height > 0;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + data_offset;
  for (long long y = 0; y < rows; ++y) {
    const unsigned char* row =
        data + stride * static_cast<std::size_t>(bottom_up ? rows - 1 - y : y);
    std::uint32_t* out =
        image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    for (std::int32_t x = 0; x < width; ++x, row += pixel_bytes) {
      out[x] = static_cast<std::uint32_t>(row[red]) << 16 |
               static_cast<std::uint32_t>(row[green]) << 8 | row[blue];
    }
  }
  return image;
}

}  // namespace tools
