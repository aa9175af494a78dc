#pragma once
// FrameLogIndex: where each line of the frame log lies, in 8 bytes a line instead of 24: the
// index of a ten-million-frame capture is 80 MB. A line is one of three kinds (frame_log.hpp):
// text in a block, a kept frame in a block, or a frame in an input file. Each is packed into one
// 64-bit word:
//   text:        kind 2 | block 22 | offset in block 20 | length 20 bits
//   kept frame:  kind 2 | block 22 | offset in block 20 | length 12 | prefix length 8 bits
//   file frame:  kind 2 | offset 28 (from its run's base) | length 14 | stamp 20 bits
// A file frame's input and the high part of its offset are its run's: a run is a stretch of
// lines whose file frames come from one input and lie within 256 MiB after the run's base, so a
// capture of 2.8 GB needs a dozen runs, and an archive one run per file. A line whose numbers do
// not fit its word (a block beyond the four millionth, a frame of 16 KiB, a timestamp a
// megabyte before its frame) is kept whole in a side table, and its word says where.
//   Add({offset 31, length 3, stamp 30, origin 0, file frame}) => word 31 | 3 | 30, run {0, 0, 0}

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/block_vector.hpp"

namespace core {

class FrameLogIndex final {
 public:
  enum class Kind : std::uint8_t { kText, kKeptFrame, kFileFrame };

  // A line unpacked: what each number means depends on the kind.
  struct Line {
    std::uint64_t offset = 0;  // text, kept frame: in its block; file frame: in its input
    std::uint32_t length = 0;  // text: raw bytes, line end included; kept frame: prefix and frame
    std::uint32_t extra = 0;   // kept frame: prefix length; file frame: its stamp
    std::uint32_t home = 0;    // text: block; kept frame: block number since the last Clear; input
    Kind kind = Kind::kText;
    friend bool operator==(const Line&, const Line&) = default;
  };

  void Add(const Line& line);
  // Replaces the newest line (a text line that grew).
  void ReplaceLast(const Line& line);
  Line At(std::size_t i) const;
  Line Last() const { return At(words_.size() - 1); }
  std::size_t size() const { return words_.size(); }
  bool empty() const { return words_.size() == 0; }
  void Clear();

  // Lines kept whole in the side table, for tests and measurements.
  std::size_t WideLines() const { return wide_.size(); }

 private:
  struct Run {
    std::size_t first_line;
    std::uint64_t base;
    std::uint32_t origin;
  };

  // The word for `line`, which is to be line number `at`; false when it does not fit one.
  bool Pack(const Line& line, std::size_t at, std::uint64_t& word);
  const Run& RunOf(std::size_t line) const;

  // The words in blocks that never move (block_vector.hpp): the index of a million frames costs
  // some five hundred page faults instead of two thousand, and no copy as it grows.
  BlockVector<std::uint64_t> words_;
  std::vector<Line> wide_;
  std::vector<Run> runs_;
};

}  // namespace core
