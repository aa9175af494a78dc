#pragma once
// FrameLog: the text of the "ASCII" tab, one line per frame seen. The text sits in blocks of a
// megabyte that never move once written, with an index of where each line lies, so appending
// costs the same at the millionth line as at the first (no buffer is ever copied to grow) and a
// view can lay out only the lines it shows.
//   Append("2022-07-20 10:11:12.345 UTC | 96A4...\r\n") => one more line, "2022-... | 96A4..."

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class FrameLog final {
 public:
  // Appends raw text; every LF ends a line, and a CR before it is not part of the line.
  void Append(std::string_view text);
  void Clear();

  // A headless job that nobody reads the log of lets it drop the text: half the memory a big
  // archive costs is its log. Appends then only count as changes.
  void SetKeepsText(bool keeps) { keeps_text_ = keeps; }

  // The whole text as appended, line ends included.
  std::string Text() const;
  // The same text handed to `sink` in long pieces, in order, without building it in one string.
  template <typename Sink>
  void ForEachPiece(Sink&& sink) const {
    std::string_view run;
    for (const LineRef& line : lines_) {
      const std::string_view raw = Raw(line);
      if (run.data() + run.size() == raw.data()) {
        run = std::string_view(run.data(), run.size() + raw.size());
        continue;
      }
      if (!run.empty()) sink(run);
      run = raw;
    }
    if (!run.empty()) sink(run);
  }
  // Lines including a last one that has no line end yet.
  std::size_t LineCount() const { return lines_.size(); }
  std::string_view Line(std::size_t i) const;
  std::size_t LongestLine() const { return longest_line_; }
  // Bumped on every change, so a view can tell whether it must refresh.
  std::uint64_t Revision() const { return revision_; }
  // Bumped by every Clear (a view must then drop what it showed).
  std::uint64_t ClearCount() const { return clears_; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  struct LineRef {
    std::uint32_t block;
    std::uint32_t offset;
    std::size_t length;  // raw bytes, line end included
  };

  std::string_view Raw(const LineRef& line) const;
  // A block with room for `bytes` more; a new one when the last is too full.
  std::uint32_t BlockWithRoom(std::size_t bytes);
  void AppendSegment(std::string_view segment, bool ends_line);

  std::vector<std::string> blocks_;  // each reserved once and never grown beyond it
  std::deque<LineRef> lines_;
  bool last_line_open_ = false;
  bool keeps_text_ = true;
  std::size_t longest_line_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t clears_ = 0;
};

}  // namespace core
