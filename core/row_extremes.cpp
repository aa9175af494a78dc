#include "core/row_extremes.hpp"

#include <algorithm>

#include "core/telemetry_record.hpp"

namespace core {

void RowExtremes::Reserve(std::size_t rows) {
  const std::size_t blocks = (static_cast<std::size_t>(rows_) + rows + kBlockRows - 1) / kBlockRows;
  if (blocks_.capacity() < blocks) blocks_.reserve(blocks);
}

void RowExtremes::Add(const ChannelValues& values) {
  std::array<double, kChannelCount> row;
  values.ReadAll(row);
  if (rows_++ % kBlockRows == 0) {
    blocks_.push_back(Block{row, row});
    return;
  }
  Block& block = blocks_.Writable(blocks_.size() - 1);
  for (std::size_t c = 0; c < row.size(); ++c) {
    block.low[c] = std::min(block.low[c], row[c]);
    block.high[c] = std::max(block.high[c], row[c]);
  }
}

}  // namespace core
