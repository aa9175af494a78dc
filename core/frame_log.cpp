#include "core/frame_log.hpp"

#include <algorithm>

namespace core {

std::string_view FrameLog::Raw(const LineRef& line) const {
  return std::string_view(blocks_[line.block]).substr(line.offset, line.length);
}

std::uint32_t FrameLog::BlockWithRoom(std::size_t bytes) {
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < bytes) {
    blocks_.emplace_back().reserve(std::max(kBlockSize, bytes));
  }
  return static_cast<std::uint32_t>(blocks_.size() - 1);
}

void FrameLog::AppendSegment(std::string_view segment, bool ends_line) {
  if (!last_line_open_) {
    const std::uint32_t block = BlockWithRoom(segment.size());
    lines_.push_back({block, static_cast<std::uint32_t>(blocks_[block].size()), 0});
  } else {
    LineRef& open = lines_.back();
    std::string& home = blocks_[open.block];
    if (home.capacity() - home.size() < segment.size()) {
      // The open line moves whole to a block with room, so every line stays in one piece.
      const std::string moved(Raw(open));
      const std::uint32_t block = BlockWithRoom(moved.size() + segment.size());
      open = {block, static_cast<std::uint32_t>(blocks_[block].size()), moved.size()};
      blocks_[block].append(moved);
    }
  }
  LineRef& line = lines_.back();
  blocks_[line.block].append(segment);
  line.length += segment.size();
  last_line_open_ = !ends_line;
  if (ends_line) longest_line_ = std::max(longest_line_, Line(lines_.size() - 1).size());
}

void FrameLog::Append(std::string_view text) {
  if (text.empty()) return;
  while (keeps_text_ && !text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::size_t take = lf == std::string_view::npos ? text.size() : lf + 1;
    AppendSegment(text.substr(0, take), lf != std::string_view::npos);
    text.remove_prefix(take);
  }
  ++revision_;
}

void FrameLog::Clear() {
  blocks_.clear();
  lines_.clear();
  last_line_open_ = false;
  longest_line_ = 0;
  ++revision_;
  ++clears_;
}

std::string FrameLog::Text() const {
  std::size_t size = 0;
  for (const LineRef& line : lines_) size += line.length;
  std::string text;
  text.reserve(size);
  ForEachPiece([&text](std::string_view piece) { text.append(piece); });
  return text;
}

std::string_view FrameLog::Line(std::size_t i) const {
  if (i >= lines_.size()) return {};
  std::string_view line = Raw(lines_[i]);
  if (!line.empty() && line.back() == '\n') {
    line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  }
  return line;
}

}  // namespace core
