/*
 * Packs each log line into one 64-bit word, with the kind in the top two bits and the line's
 * numbers below. Words sit in words_, and lines too big for their layout go whole into wide_,
 * their word holding the index there. File-frame words store only an offset relative to a run, and
 * runs_ supplies the origin and base. At finds that run by binary search on the line number.
 */
#include "core/frame_log_index.hpp"

#include <algorithm>

namespace core {

namespace {

// The kinds as the top two bits of a word hold them; kWide says the line is in the side table.
enum WordKind : std::uint64_t { kTextWord = 0, kKeptWord = 1, kFileWord = 2, kWideWord = 3 };

// Every layout puts the kind in bits 62 and 63; the lower 62 bits hold the fields, or a wide
// word's side-table index.
constexpr int kKindShift = 62;

constexpr std::uint64_t Bits(int width) { return (std::uint64_t{1} << width) - 1; }

// Fields from the low bits up: `value` of `width` bits at `shift`.
constexpr std::uint64_t Field(std::uint64_t value, int shift) { return value << shift; }
constexpr std::uint64_t Take(std::uint64_t word, int shift, int width) {
  return (word >> shift) & Bits(width);
}

// Text and kept frames: block 22 | offset 20 | length 20 (a kept frame's: length 12 | prefix 8).
constexpr int kBlockBits = 22;
constexpr int kBlockOffsetBits = 20;
constexpr int kTextLengthBits = 20;
constexpr int kKeptLengthBits = 12;
constexpr int kPrefixBits = 8;
// File frames: offset from the run's base 28 | length 14 | stamp 20.
constexpr int kRunOffsetBits = 28;
constexpr int kFileLengthBits = 14;
constexpr int kStampBits = 20;

bool Fits(std::uint64_t value, int width) { return value <= Bits(width); }

}  // namespace

bool FrameLogIndex::Pack(const Line& line, std::size_t at, std::uint64_t& word) {
  switch (line.kind) {
    case Kind::kText:
      // Text puts the block at bit 40, the offset at bit 20 and the length at bit 0. A block
      // reserved past a megabyte can hold offsets beyond 20 bits, and such a line goes to the side
      // table.
      if (!Fits(line.home, kBlockBits) || !Fits(line.offset, kBlockOffsetBits) ||
          !Fits(line.length, kTextLengthBits)) {
        return false;
      }
      word = Field(kTextWord, kKindShift) | Field(line.home, kBlockOffsetBits + kTextLengthBits) |
             Field(line.offset, kTextLengthBits) | line.length;
      return true;
    case Kind::kKeptFrame:
      // A kept frame fits only when prefix and frame together are at most 4095 bytes and the
      // prefix at most 255.
      if (!Fits(line.home, kBlockBits) || !Fits(line.offset, kBlockOffsetBits) ||
          !Fits(line.length, kKeptLengthBits) || !Fits(line.extra, kPrefixBits)) {
        return false;
      }
      word = Field(kKeptWord, kKindShift) |
             Field(line.home, kBlockOffsetBits + kKeptLengthBits + kPrefixBits) |
             Field(line.offset, kKeptLengthBits + kPrefixBits) | Field(line.length, kPrefixBits) |
             line.extra;
      return true;
    case Kind::kFileFrame: {
      // Length and stamp are checked before any run is pushed, so a line that goes wide leaves
      // runs_ unchanged.
      if (!Fits(line.length, kFileLengthBits) || !Fits(line.extra, kStampBits)) return false;
      // A frame of another input, or beyond what a word reaches from the run's base, starts a
      // run of its own.
      if (runs_.empty() || runs_.back().origin != line.home || line.offset < runs_.back().base ||
          !Fits(line.offset - runs_.back().base, kRunOffsetBits)) {
        // For example, with origin 0, base 0 and a frame at offset 300,000,000, the offset is past
        // 2^28 - 1 = 268,435,455, so the run {at, 300000000, 0} starts here and the word's offset
        // is 0.
        runs_.push_back({at, line.offset, line.home});
      }
      word = Field(kFileWord, kKindShift) |
             Field(line.offset - runs_.back().base, kFileLengthBits + kStampBits) |
             Field(line.length, kStampBits) | line.extra;
      return true;
    }
  }
  return false;
}

void FrameLogIndex::Add(const Line& line) {
  std::uint64_t word = 0;
  if (!Pack(line, words_.size(), word)) {
    // A wide word holds kind 3 and the line's position in wide_.
    word = Field(kWideWord, kKindShift) | wide_.size();
    wide_.push_back(line);
  }
  words_.push_back(word);
}

void FrameLogIndex::ReplaceLast(const Line& line) {
  const std::uint64_t before = words_.back();
  // A wide line stays wide: its side-table entry is overwritten even if the new line would fit a
  // word.
  if (Take(before, kKindShift, 2) == kWideWord) {
    wide_[Take(before, 0, kKindShift)] = line;
    return;
  }
  std::uint64_t word = 0;
  // The line is packed as line size - 1; if it has outgrown its word, it moves to the side table.
  if (!Pack(line, words_.size() - 1, word)) {
    word = Field(kWideWord, kKindShift) | wide_.size();
    wide_.push_back(line);
  }
  words_.back() = word;
}

// Runs are pushed in line order, so first_line values do not decrease and a binary search applies.
// Pack pushes a run before the first file-frame word, so such a word has a run at or before it.
const FrameLogIndex::Run& FrameLogIndex::RunOf(std::size_t line) const {
  // The last run that starts at or before the line.
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), line,
                       [](std::size_t l, const Run& run) { return l < run.first_line; });
  return *(after - 1);
}

FrameLogIndex::Line FrameLogIndex::At(std::size_t i) const {
  const std::uint64_t word = words_[i];
  Line line;
  switch (Take(word, kKindShift, 2)) {
    case kTextWord:
      line.kind = Kind::kText;
      line.home =
          static_cast<std::uint32_t>(Take(word, kBlockOffsetBits + kTextLengthBits, kBlockBits));
      line.offset = Take(word, kTextLengthBits, kBlockOffsetBits);
      line.length = static_cast<std::uint32_t>(Take(word, 0, kTextLengthBits));
      return line;
    case kKeptWord:
      line.kind = Kind::kKeptFrame;
      line.home = static_cast<std::uint32_t>(
          Take(word, kBlockOffsetBits + kKeptLengthBits + kPrefixBits, kBlockBits));
      line.offset = Take(word, kKeptLengthBits + kPrefixBits, kBlockOffsetBits);
      line.length = static_cast<std::uint32_t>(Take(word, kPrefixBits, kKeptLengthBits));
      line.extra = static_cast<std::uint32_t>(Take(word, 0, kPrefixBits));
      return line;
    case kFileWord: {
      const Run& run = RunOf(i);
      line.kind = Kind::kFileFrame;
      line.home = run.origin;
      // The offset is rebuilt as the run's base plus the 28 stored bits.
      line.offset = run.base + Take(word, kFileLengthBits + kStampBits, kRunOffsetBits);
      line.length = static_cast<std::uint32_t>(Take(word, kStampBits, kFileLengthBits));
      line.extra = static_cast<std::uint32_t>(Take(word, 0, kStampBits));
      return line;
    }
    default:
      // A wide word's low 62 bits give the line's position in wide_.
      return wide_[Take(word, 0, kKindShift)];
  }
}

void FrameLogIndex::Clear() {
  words_.clear();
  wide_.clear();
  runs_.clear();
}

}  // namespace core
