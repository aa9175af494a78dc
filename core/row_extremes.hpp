#pragma once
// RowExtremes: the smallest and largest value of every channel over each block of 256 rows,
// kept beside a chart's rows. A chart shows its rows in some seven hundred pixel columns; with
// ten million rows each column stands for 14,000 of them, and reading every record for every
// drawing cost seconds. With the extremes of whole blocks a column reads some fifty blocks and
// the records of the two part blocks at its ends, so a channel click draws in milliseconds at
// any size. All 34 channels are kept, so that choosing another channel reads no record again;
// at ten million rows that is 24 MB, against 80 MB for one channel's values.
//   rows 1..600, channel 7 => blocks [rows 1-256] [257-512] [513-600], each with low and high
//
// The blocks are shared by copies of a description (shared_column.hpp), like its row columns.

#include <array>
#include <cstddef>

#include "core/field_table.hpp"
#include "core/shared_column.hpp"

namespace core {

class ChannelValues;

class RowExtremes final {
 public:
  static constexpr int kBlockRows = 256;

  struct Block {
    std::array<double, kChannelCount> low;
    std::array<double, kChannelCount> high;
  };

  void Clear() {
    blocks_.clear();
    rows_ = 0;
  }
  // Folds the values of rows into the blocks they belong to. A block's first row starts it, so
  // the rows of a block are folded in order; rows of different blocks may be folded on different
  // threads, each with a writer of its own.
  class Writer {
   public:
    explicit Writer(Block* blocks) : blocks_(blocks) {}
    void Fold(int row, const ChannelValues& values);

   private:
    Block* blocks_;
  };

  // Room for `rows` more rows, taken at once.
  void Reserve(std::size_t rows);
  // The values of the next row.
  void Add(const ChannelValues& values);
  // Makes `rows` rows in all, the new ones to be folded in through the writer before any of them
  // is read. The writer holds while nothing else changes the extremes.
  Writer Grow(int rows);

  int Rows() const { return rows_; }
  const Block& BlockAt(int block) const { return blocks_[static_cast<std::size_t>(block)]; }

 private:
  SharedColumn<Block> blocks_;
  int rows_ = 0;
};

}  // namespace core
