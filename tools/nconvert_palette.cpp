#include "tools/nconvert_palette.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace tools {
namespace {

std::uint32_t Channel(std::uint32_t colour, int channel) {
  return colour >> (16 - 8 * channel) & 0xFF;
}

// The palette when the picture has few enough colours, or nothing when it has more.
std::optional<IndexedImage> ExactPalette(const RgbImage& image, int max_colours) {
  IndexedImage out{image.width, image.height, {}, {}};
  out.indices.resize(image.pixels.size());
  std::unordered_map<std::uint32_t, std::uint8_t> index_of;
  std::uint32_t last_colour = 0;
  std::uint8_t last_index = 0;
  bool have_last = false;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const std::uint32_t colour = image.pixels[i];
    if (!have_last || colour != last_colour) {
      auto found = index_of.find(colour);
      if (found == index_of.end()) {
        if (static_cast<int>(out.palette.size()) == max_colours) return std::nullopt;
        found = index_of.emplace(colour, static_cast<std::uint8_t>(out.palette.size())).first;
        out.palette.push_back(colour);
      }
      last_colour = colour;
      last_index = found->second;
      have_last = true;
    }
    out.indices[i] = last_index;
  }
  return out;
}

// Colours are first gathered in cells of 6 bits per channel: the cut works on at most 2^18
// cells however large the picture, and each cell keeps the exact sum of its pixels' colours.
constexpr int kCellBits = 6;
constexpr std::size_t kCellCount = std::size_t{1} << (3 * kCellBits);

std::uint32_t CellOf(std::uint32_t colour) {
  const std::uint32_t shift = 8 - kCellBits;
  return (Channel(colour, 0) >> shift) << (2 * kCellBits) |
         (Channel(colour, 1) >> shift) << kCellBits | Channel(colour, 2) >> shift;
}

struct Cell {
  std::uint32_t id = 0;
  std::uint64_t count = 0;
  std::array<std::uint64_t, 3> sum{};
  int Level(int channel) const {
    return static_cast<int>(id >> (kCellBits * (2 - channel)) & ((1u << kCellBits) - 1));
  }
};

struct Box {
  std::size_t begin = 0, end = 0;  // a range of the cell list
  int widest_channel = 0;
  int width = 0;  // of that channel, in cell levels
};

Box MeasureBox(const std::vector<Cell>& cells, std::size_t begin, std::size_t end) {
  Box box{begin, end, 0, -1};
  for (int channel = 0; channel < 3; ++channel) {
    int low = 1 << kCellBits, high = -1;
    for (std::size_t i = begin; i < end; ++i) {
      low = std::min(low, cells[i].Level(channel));
      high = std::max(high, cells[i].Level(channel));
    }
    if (high - low > box.width) {
      box.width = high - low;
      box.widest_channel = channel;
    }
  }
  return box;
}

IndexedImage MedianCut(const RgbImage& image, int max_colours) {
  std::vector<Cell> by_id(kCellCount);
  for (const std::uint32_t colour : image.pixels) {
    Cell& cell = by_id[CellOf(colour)];
    ++cell.count;
    for (int channel = 0; channel < 3; ++channel) cell.sum[channel] += Channel(colour, channel);
  }
  std::vector<Cell> cells;
  for (std::uint32_t id = 0; id < kCellCount; ++id) {
    if (by_id[id].count != 0) {
      by_id[id].id = id;
      cells.push_back(by_id[id]);
    }
  }

  std::vector<Box> boxes{MeasureBox(cells, 0, cells.size())};
  while (static_cast<int>(boxes.size()) < max_colours) {
    const auto widest = std::max_element(
        boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.width < b.width; });
    if (widest->width <= 0) break;  // every box is a single cell
    const Box box = *widest;
    const int channel = box.widest_channel;
    std::sort(
        cells.begin() + static_cast<std::ptrdiff_t>(box.begin),
        cells.begin() + static_cast<std::ptrdiff_t>(box.end),
        [channel](const Cell& a, const Cell& b) { return a.Level(channel) < b.Level(channel); });
    std::uint64_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) total += cells[i].count;
    // Split at the weighted median, keeping at least one cell on each side.
    std::size_t split = box.begin + 1;
    std::uint64_t below = cells[box.begin].count;
    while (split < box.end - 1 && below * 2 < total) below += cells[split++].count;
    *widest = MeasureBox(cells, box.begin, split);
    boxes.push_back(MeasureBox(cells, split, box.end));
  }

  IndexedImage out{image.width, image.height, {}, {}};
  std::vector<std::uint8_t> index_of_cell(kCellCount, 0);
  for (const Box& box : boxes) {
    std::uint64_t count = 0;
    std::array<std::uint64_t, 3> sum{};
    for (std::size_t i = box.begin; i < box.end; ++i) {
      count += cells[i].count;
      for (int channel = 0; channel < 3; ++channel) sum[channel] += cells[i].sum[channel];
      index_of_cell[cells[i].id] = static_cast<std::uint8_t>(out.palette.size());
    }
    std::uint32_t colour = 0;
    for (int channel = 0; channel < 3; ++channel) {
      colour = colour << 8 | static_cast<std::uint32_t>((sum[channel] + count / 2) / count);
    }
    out.palette.push_back(colour);
  }
  out.indices.resize(image.pixels.size());
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    out.indices[i] = index_of_cell[CellOf(image.pixels[i])];
  return out;
}

}  // namespace

IndexedImage ReduceColours(const RgbImage& image, int max_colours) {
  max_colours = std::clamp(max_colours, 1, kMaxPaletteColours);
  if (auto exact = ExactPalette(image, max_colours)) return *std::move(exact);
  return MedianCut(image, max_colours);
}

}  // namespace tools
