#include "core/series_reader.hpp"

#include "core/chart_points.hpp"

namespace core {

namespace {

constexpr int kBlockRows = RowExtremes::kBlockRows;

// Whether blocks of `extremes` may stand for the values of a series: they are the blocks of the
// same positions (all of them) and the values come from the records they were made from.
const RowExtremes* UsableBlocks(const ChartDescription& chart, const RowExtremes& extremes,
                                int positions, int channel) {
  if (!chart.data.empty() || chart.records == nullptr || channel < 0) return nullptr;
  return extremes.Rows() == positions ? &extremes : nullptr;
}

}  // namespace

SeriesReader::SeriesReader(const ChartDescription& chart, int series)
    : chart_(chart),
      series_(series),
      channel_(chart.filled_from.channels[static_cast<std::size_t>(series)]) {
  blocks_ = UsableBlocks(chart, chart.extremes, chart.row_count, channel_);
}

SeriesReader::SeriesReader(const ChartDescription& chart, const ChartTrack& track, int series)
    : chart_(chart),
      rows_(&track.rows),
      series_(series),
      channel_(chart.filled_from.channels[static_cast<std::size_t>(series)]) {
  blocks_ = UsableBlocks(chart, track.extremes, static_cast<int>(track.rows.size()), channel_);
}

SeriesExtremes SeriesReader::Scan(int first, int last) const {
  SeriesExtremes extremes{At(first), At(first), first, first};
  for (int i = first + 1; i < last; ++i) {
    const double v = At(i);
    if (v < extremes.low) {
      extremes.low = v;
      extremes.low_at = i;
    }
    if (v > extremes.high) {
      extremes.high = v;
      extremes.high_at = i;
    }
  }
  return extremes;
}

int SeriesReader::FindInBlock(int block, double value) const {
  const int end = std::min((block + 1) * kBlockRows, blocks_->Rows());
  for (int i = block * kBlockRows; i < end; ++i) {
    if (At(i) == value) return i;
  }
  return block * kBlockRows;  // not reached: the block's extreme is one of its values
}

SeriesExtremes SeriesReader::Over(int first, int last) const {
  // Whole blocks inside [first, last): [first_block, end_block).
  const int first_block = (first + kBlockRows - 1) / kBlockRows;
  const int end_block = last / kBlockRows;
  if (blocks_ == nullptr || end_block - first_block < 2) return Scan(first, last);
  const auto channel = static_cast<std::size_t>(channel_);
  const int head_end = first_block * kBlockRows;
  SeriesExtremes extremes = first < head_end
                                ? Scan(first, head_end)
                                : SeriesExtremes{blocks_->BlockAt(first_block).low[channel],
                                                 blocks_->BlockAt(first_block).high[channel],
                                                 -1 - first_block, -1 - first_block};
  // While the blocks are walked, an extreme held by a block is noted as -1 - block and its
  // position looked up at the end: only the winning block is read value by value.
  for (int b = first_block; b < end_block; ++b) {
    const RowExtremes::Block& block = blocks_->BlockAt(b);
    if (block.low[channel] < extremes.low) {
      extremes.low = block.low[channel];
      extremes.low_at = -1 - b;
    }
    if (block.high[channel] > extremes.high) {
      extremes.high = block.high[channel];
      extremes.high_at = -1 - b;
    }
  }
  if (end_block * kBlockRows < last) {
    const SeriesExtremes tail = Scan(end_block * kBlockRows, last);
    if (tail.low < extremes.low) {
      extremes.low = tail.low;
      extremes.low_at = tail.low_at;
    }
    if (tail.high > extremes.high) {
      extremes.high = tail.high;
      extremes.high_at = tail.high_at;
    }
  }
  if (extremes.low_at < 0) extremes.low_at = FindInBlock(-1 - extremes.low_at, extremes.low);
  if (extremes.high_at < 0) extremes.high_at = FindInBlock(-1 - extremes.high_at, extremes.high);
  return extremes;
}

}  // namespace core
