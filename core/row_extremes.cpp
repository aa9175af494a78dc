#include "core/row_extremes.hpp"

#include <algorithm>

#include "core/telemetry_record.hpp"

namespace core {

void RowExtremes::Reserve(std::size_t rows) {
  const std::size_t blocks = (static_cast<std::size_t>(rows_) + rows + kBlockRows - 1) / kBlockRows;
  if (blocks_.capacity() < blocks) blocks_.reserve(blocks);
}

void RowExtremes::Add(const ChannelValues& values) {
  const int row = rows_;
  Grow(rows_ + 1).Fold(row, values);
}

RowExtremes::Writer RowExtremes::Grow(int rows) {
  rows_ = rows;
  const auto blocks = static_cast<std::size_t>((rows + kBlockRows - 1) / kBlockRows);
  if (blocks_.size() != blocks) blocks_.resize(blocks);
  return Writer(blocks_.WritableData());
}

void RowExtremes::Writer::Fold(int row, const ChannelValues& values) {
  std::array<double, kChannelCount> values_of_row;
  values.ReadAll(values_of_row);
  Block& block = blocks_[row / kBlockRows];
  if (row % kBlockRows == 0) {
    block = Block{values_of_row, values_of_row};
    return;
  }
  for (std::size_t c = 0; c < values_of_row.size(); ++c) {
    block.low[c] = std::min(block.low[c], values_of_row[c]);
    block.high[c] = std::max(block.high[c], values_of_row[c]);
  }
}

}  // namespace core
