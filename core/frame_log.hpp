#pragma once
// FrameLog: the text of the "ASCII" tab, one line per frame seen. It is one growing buffer with
// an index of line starts, so appending is cheap and a view can lay out only the lines it shows.
//   Append("2022-07-20 10:11:12.345 UTC | 96A4...\r\n") => one more line

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class FrameLog final {
 public:
  // Appends raw text; every LF ends a line, and a CR before it is not part of the line.
  void Append(std::string_view text);
  void Clear();
  // Room for `bytes` of text in all: a reader that can tell roughly how much it will log appends
  // without moving the buffer again and again.
  void Reserve(std::size_t bytes) { text_.reserve(bytes); }

  const std::string& Text() const { return text_; }
  // Lines including a last one that has no line end yet.
  std::size_t LineCount() const;
  std::string_view Line(std::size_t i) const;
  std::size_t LongestLine() const { return longest_line_; }
  // Bumped on every change, so a view can tell whether it must refresh.
  std::uint64_t Revision() const { return revision_; }
  // True when the last change was a Clear (the view must drop what it showed).
  std::uint64_t ClearCount() const { return clears_; }

 private:
  std::string text_;
  std::vector<std::size_t> line_starts_{0};
  std::size_t longest_line_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t clears_ = 0;
};

}  // namespace core
