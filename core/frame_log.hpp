#pragma once
// FrameLog: the "ASCII" tab, one line per frame seen. A line is kept in one of three ways, so
// that a capture of a million beacons costs an index and not half a gigabyte of hex text:
//  - text lines (summaries, notices, lines of readers with nothing behind them to read again)
//    sit in blocks of a megabyte that never move once written;
//  - kept frames (the live client's) are a prefix and the frame's bytes, their hex dump made when
//    the line is shown; only the newest kKeptFrameBytes of them stay, older ones read as
//    kDroppedFrameLine;
//  - file frames are a reference into an input (a FrameLogOrigin), their text made again from
//    the file when the line is shown; the kOpenOrigins inputs used last stay open, the others
//    are opened again when one of their lines is shown.
// Where each line lies costs 8 bytes (frame_log_index.hpp).
// Appending costs the same at the millionth line as at the first, and a view lays out only the
// lines it shows.
//   Append("2022-07-20 10:11:12.345 UTC | 96A4\r\n") => one more line, "2022-... | 96A4"
//   AppendKeptFrame("2022-07-20 10:11:12.345", "\x96\xA4") => the line "2022-... | 96A4"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame_log_index.hpp"

namespace core {

// Where a file frame lies in its input: what its reader logged, read back by its origin.
struct FileFrameRef {
  std::uint64_t offset = 0;  // of the frame's bytes in the file
  std::uint32_t length = 0;  // bytes in the file
  std::uint32_t stamp = 0;   // which reception time applies, in the origin's terms
};

// An input that file frames refer to; the reader that logs them implements it and keeps the
// file open as long as the log holds it.
class FrameLogOrigin {
 public:
  virtual ~FrameLogOrigin() = default;
  // Appends the text of the line `ref` stands for, without line end. A frame that can no longer
  // be read gives a line that says so and why, never other bytes.
  virtual void AppendLine(const FileFrameRef& ref, std::string& out) const = 0;
  // Lets go of what the origin holds open (its file); the next AppendLine opens it again. The
  // log asks this of the origins it used longest ago, so that an archive of any number of files
  // holds a bounded number of them open.
  virtual void Close() const {}
};

class FrameLog final {
 public:
  // The newest kept frames stay up to this many bytes (about 115,000 live beacons).
  static constexpr std::size_t kKeptFrameBytes = std::size_t{32} << 20;
  static constexpr std::string_view kDroppedFrameLine =
      "(frame dropped from the log: only the newest 32 MiB of live frames are kept)";
  // Inputs held open at most; the one used longest ago is closed to make room.
  static constexpr std::size_t kOpenOrigins = 64;

  // Appends raw text; every LF ends a line, and a CR before it is not part of the line.
  void Append(std::string_view text);
  // One line: `prefix`, " | ", the hex dump of `frame`, CR LF. It always starts a line of its
  // own.
  void AppendKeptFrame(std::string_view prefix, std::string_view frame);
  // Registers an input for AppendFileFrame; valid until the next Clear.
  std::uint32_t AddOrigin(std::shared_ptr<const FrameLogOrigin> origin);
  std::size_t OriginCount() const { return origins_.size(); }
  // One line, made by `origin` from `ref` when shown; `text_length` is that line's length.
  void AppendFileFrame(std::uint32_t origin, const FileFrameRef& ref, std::size_t text_length);
  void Clear();

  // A headless job that nobody reads the log of lets it drop the text: half the memory a big
  // archive costs is its log. Appends then only count as changes.
  void SetKeepsText(bool keeps) { keeps_text_ = keeps; }

  // The whole text as appended, line ends included (CR LF after every frame line).
  std::string Text() const;
  // Lines including a last one that has no line end yet.
  std::size_t LineCount() const { return lines_.size(); }
  std::string Line(std::size_t i) const;
  // Line(i) appended to `out`.
  void AppendLine(std::size_t i, std::string& out) const;
  std::size_t LongestLine() const { return longest_line_; }
  // Bumped on every change, so a view can tell whether it must refresh.
  std::uint64_t Revision() const { return revision_; }
  // Bumped by every Clear (a view must then drop what it showed).
  std::uint64_t ClearCount() const { return clears_; }

 private:
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

  using Kind = FrameLogIndex::Kind;
  using LineRef = FrameLogIndex::Line;

  // A store of blocks of `kBlockSize` that never grow past what they reserved.
  struct Blocks {
    std::deque<std::string> blocks;
    std::uint32_t first = 0;  // number of blocks[0]; the ones before it are gone
    // The number of a block with room for `bytes` more; a new one when the last is too full.
    std::uint32_t WithRoom(std::size_t bytes);
    // Empty again; the first block stays reserved, so that a log cleared after every line (the
    // recorder's) does not take a new megabyte each time.
    void Clear();
    std::string& At(std::uint32_t number) { return blocks[number - first]; }
    const std::string& At(std::uint32_t number) const { return blocks[number - first]; }
  };

  std::string_view Raw(const LineRef& line) const;
  // `origin` was used: it is the newest of the open ones, and the oldest past kOpenOrigins closes.
  void Touch(std::uint32_t origin) const;
  void AppendSegment(std::string_view segment, bool ends_line);
  void AddLine(const LineRef& line, std::size_t text_length);

  Blocks text_;
  Blocks kept_;  // kept frames; the oldest blocks are let go past kKeptFrameBytes
  std::vector<std::shared_ptr<const FrameLogOrigin>> origins_;
  mutable std::vector<std::uint32_t> open_origins_;  // the oldest used first
  FrameLogIndex lines_;
  bool last_line_open_ = false;
  bool keeps_text_ = true;
  std::size_t longest_line_ = 0;
  std::uint64_t revision_ = 0;
  std::uint64_t clears_ = 0;
};

}  // namespace core
