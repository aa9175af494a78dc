#include "tools/nconvert_png.hpp"

#include <zlib.h>

#include <stdexcept>
#include <string_view>

namespace tools {
namespace {

constexpr std::string_view kSignature{"\x89PNG\r\n\x1a\n", 8};
constexpr unsigned char kBitDepth = 8;
constexpr unsigned char kIndexedColour = 3;

void AppendU32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

void AppendChunk(std::string& out, std::string_view type, std::string_view data) {
  AppendU32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typed_from = out.size();
  out += type;
  out += data;
  const auto* checked = reinterpret_cast<const Bytef*>(out.data() + typed_from);
  AppendU32(out, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), checked,
                                                  static_cast<uInt>(out.size() - typed_from))));
}

std::string Compress(const std::string& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    throw std::runtime_error("compression failed");
  }
  out.resize(size);
  return out;
}

}  // namespace

std::string EncodePng(const IndexedImage& image) {
  std::string header;
  AppendU32(header, static_cast<std::uint32_t>(image.width));
  AppendU32(header, static_cast<std::uint32_t>(image.height));
  header += static_cast<char>(kBitDepth);
  header += static_cast<char>(kIndexedColour);
  header += std::string(3, '\0');  // deflate, adaptive filtering, no interlace

  std::string palette;
  for (const std::uint32_t colour : image.palette) {
    palette += static_cast<char>(colour >> 16 & 0xFF);
    palette += static_cast<char>(colour >> 8 & 0xFF);
    palette += static_cast<char>(colour & 0xFF);
  }

  const auto width = static_cast<std::size_t>(image.width);
  std::string rows;
  rows.reserve((width + 1) * static_cast<std::size_t>(image.height));
  for (std::size_t y = 0; y < static_cast<std::size_t>(image.height); ++y) {
    rows += '\0';  // filter None: the best choice for palette pictures
    rows.append(reinterpret_cast<const char*>(image.indices.data() + y * width), width);
  }

  std::string png(kSignature);
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "PLTE", palette);
  AppendChunk(png, "IDAT", Compress(rows));
  AppendChunk(png, "IEND", "");
  return png;
}

}  // namespace tools
