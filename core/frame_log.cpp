/*
 * Keeps the log's lines in three stores and records where each lies in a FrameLogIndex: text in
 * text_ blocks, kept frames as prefix and raw bytes in kept_ blocks, and file frames only as a
 * reference to a registered origin. Appends write bytes into a block's reserved room and add or
 * replace the newest index entry. Reads turn an entry back into a line, making hex dumps and file
 * text only then. revision_ changes on every append, even one whose text is dropped because
 * keeps_text_ is off, and Clear resets every store at once.
 */
#include "core/frame_log.hpp"

#include <algorithm>

#include "core/field_readers.hpp"

namespace core {

namespace {

constexpr std::string_view kSeparator = " | ";
constexpr std::string_view kLineEnd = "\r\n";

// A text line's raw bytes without its line end: LF, and a CR right before it.
std::string_view WithoutLineEnd(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\n') {
    raw.remove_suffix(1);
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  }
  return raw;
}

}  // namespace

// A new block reserves at least `bytes`, so a segment longer than a megabyte still fits in one
// block. The number returned is first plus the block's position, so it stays the same after older
// blocks are popped.
std::uint32_t FrameLog::Blocks::WithRoom(std::size_t bytes) {
  if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < bytes) {
    blocks.emplace_back().reserve(std::max(kBlockSize, bytes));
  }
  return first + static_cast<std::uint32_t>(blocks.size() - 1);
}

void FrameLog::Blocks::Clear() {
  if (blocks.size() > 1) blocks.resize(1);
  if (!blocks.empty()) blocks.front().clear();
  first = 0;
}

std::string_view FrameLog::Raw(const LineRef& line) const {
  return std::string_view(text_.At(line.home)).substr(line.offset, line.length);
}

void FrameLog::AddLine(const LineRef& line, std::size_t text_length) {
  lines_.Add(line);
  longest_line_ = std::max(longest_line_, text_length);
}

void FrameLog::AppendSegment(std::string_view segment, bool ends_line) {
  LineRef line;
  if (!last_line_open_) {
    // A new line starts empty at the end of a block with room for the segment; it is added now and
    // gets its length from ReplaceLast below.
    const std::uint32_t block = text_.WithRoom(segment.size());
    line = {text_.At(block).size(), 0, 0, block, Kind::kText};
    lines_.Add(line);
  } else {
    line = lines_.Last();
    if (const std::string& home = text_.At(line.home);
        home.capacity() - home.size() < segment.size()) {
      // The open line moves whole to a block with room, so every line stays in one piece.
      const std::string moved(Raw(line));
      const std::uint32_t block = text_.WithRoom(moved.size() + segment.size());
      line = {text_.At(block).size(), static_cast<std::uint32_t>(moved.size()), 0, block,
              Kind::kText};
      text_.At(block).append(moved);
    }
  }
  // The room checks above keep this append within the block's capacity, so the string never
  // reallocates and no other line's bytes move; a moved line's old bytes stay behind unused.
  text_.At(line.home).append(segment);
  line.length += static_cast<std::uint32_t>(segment.size());
  lines_.ReplaceLast(line);
  last_line_open_ = !ends_line;
  // Only a finished line counts towards LongestLine, measured without its CR LF.
  if (ends_line) longest_line_ = std::max(longest_line_, WithoutLineEnd(Raw(line)).size());
}

void FrameLog::Append(std::string_view text) {
  if (text.empty()) return;
  // Each segment runs up to and including an LF: "ab\ncd" gives "ab\n", which ends a line, then
  // "cd", left open for the next Append.
  while (keeps_text_ && !text.empty()) {
    const std::size_t lf = text.find('\n');
    const std::size_t take = lf == std::string_view::npos ? text.size() : lf + 1;
    AppendSegment(text.substr(0, take), lf != std::string_view::npos);
    text.remove_prefix(take);
  }
  ++revision_;
}

void FrameLog::AppendKeptFrame(std::string_view prefix, std::string_view frame) {
  ++revision_;
  if (!keeps_text_) return;
  // A frame line always starts fresh, so text appended after it begins a new line.
  last_line_open_ = false;
  const std::size_t bytes = prefix.size() + frame.size();
  const std::uint32_t block = kept_.WithRoom(bytes);
  std::string& home = kept_.At(block);
  const LineRef line{home.size(), static_cast<std::uint32_t>(bytes),
                     static_cast<std::uint32_t>(prefix.size()), block, Kind::kKeptFrame};
  home.append(prefix);
  home.append(frame);
  // Shown length is the prefix, the separator and two hex digits per frame byte: a 23-byte prefix
  // and an 18-byte frame give 23 + 3 + 36 = 62.
  AddLine(line, prefix.size() + kSeparator.size() + 2 * frame.size());
  std::size_t kept_bytes = 0;
  for (const std::string& b : kept_.blocks) kept_bytes += b.capacity();
  // Capacity, not size, is summed, so the bound is on memory held, and the newest block always
  // stays. Raising first leaves lines in popped blocks with a home below it, which AppendLine
  // reads as dropped.
  while (kept_.blocks.size() > 1 && kept_bytes > kKeptFrameBytes) {
    kept_bytes -= kept_.blocks.front().capacity();
    kept_.blocks.pop_front();
    ++kept_.first;
  }
}

std::uint32_t FrameLog::AddOrigin(std::shared_ptr<const FrameLogOrigin> origin) {
  origins_.push_back(std::move(origin));
  const auto number = static_cast<std::uint32_t>(origins_.size() - 1);
  // A new origin counts as just used, which may close the one used longest ago.
  Touch(number);
  return number;
}

void FrameLog::Touch(std::uint32_t origin) const {
  // A linear search: the set is small, and a view shows lines of a few inputs at a time.
  const auto found = std::find(open_origins_.begin(), open_origins_.end(), origin);
  if (found != open_origins_.end()) {
    // An origin that is already the newest changes nothing. Otherwise it moves to the back, and
    // once more than kOpenOrigins are listed (the 65th distinct input, for example), the front one
    // is closed until one of its lines is shown again.
    if (found + 1 == open_origins_.end()) return;
    open_origins_.erase(found);
  }
  open_origins_.push_back(origin);
  if (open_origins_.size() > kOpenOrigins) {
    origins_[open_origins_.front()]->Close();
    open_origins_.erase(open_origins_.begin());
  }
}

void FrameLog::AppendFileFrame(std::uint32_t origin, const FileFrameRef& ref,
                               std::size_t text_length) {
  ++revision_;
  if (!keeps_text_) return;
  last_line_open_ = false;
  AddLine({ref.offset, ref.length, ref.stamp, origin, Kind::kFileFrame}, text_length);
}

void FrameLog::Clear() {
  text_.Clear();
  kept_.Clear();
  origins_.clear();
  open_origins_.clear();
  lines_.Clear();
  last_line_open_ = false;
  longest_line_ = 0;
  ++revision_;
  ++clears_;
}

std::string FrameLog::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (const LineRef line = lines_.At(i); line.kind == Kind::kText) {
      text.append(Raw(line));
    } else {
      // Frame lines are made without a line end, so Text adds CR LF. Text lines carry their own,
      // and an unfinished last line has none.
      AppendLine(i, text);
      text.append(kLineEnd);
    }
  }
  return text;
}

void FrameLog::AppendLine(std::size_t i, std::string& out) const {
  if (i >= lines_.size()) return;
  const LineRef line = lines_.At(i);
  switch (line.kind) {
    case Kind::kText:
      out.append(WithoutLineEnd(Raw(line)));
      return;
    case Kind::kKeptFrame: {
      if (line.home < kept_.first) {
        out.append(kDroppedFrameLine);
        return;
      }
      const std::string_view bytes =
          std::string_view(kept_.At(line.home)).substr(line.offset, line.length);
      out.append(bytes.substr(0, line.extra));
      out.append(kSeparator);
      AppendHexDump(out, bytes.substr(line.extra));
      return;
    }
    case Kind::kFileFrame:
      // Showing a file frame marks its origin as newest and may close another; open_origins_ is
      // mutable, so this happens inside a const read.
      Touch(line.home);
      origins_[line.home]->AppendLine({line.offset, line.length, line.extra}, out);
      return;
  }
}

std::string FrameLog::Line(std::size_t i) const {
  std::string line;
  AppendLine(i, line);
  return line;
}

}  // namespace core
