#include "core/frame_log.hpp"

#include <algorithm>

namespace core {

void FrameLog::Append(std::string_view text) {
  if (text.empty()) return;
  const std::size_t base = text_.size();
  text_.append(text);
  for (std::size_t pos = text.find('\n'); pos != std::string_view::npos;
       pos = text.find('\n', pos + 1)) {
    line_starts_.push_back(base + pos + 1);
    longest_line_ = std::max(longest_line_, Line(line_starts_.size() - 2).size());
  }
  ++revision_;
}

void FrameLog::Clear() {
  text_.clear();
  line_starts_.assign(1, 0);
  longest_line_ = 0;
  ++revision_;
  ++clears_;
}

std::size_t FrameLog::LineCount() const {
  // The start after the last LF opens a line only when text follows it.
  return line_starts_.back() == text_.size() ? line_starts_.size() - 1 : line_starts_.size();
}

std::string_view FrameLog::Line(std::size_t i) const {
  if (i >= LineCount()) return {};
  const std::size_t start = line_starts_[i];
  const bool ended = i + 1 < line_starts_.size();
  std::size_t end = ended ? line_starts_[i + 1] - 1 : text_.size();
  if (ended && end > start && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(start, end - start);
}

}  // namespace core
