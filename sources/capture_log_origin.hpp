#pragma once
// The frame log lines of a KISS capture read in the window, kept as references into the capture
// instead of as text: for each data frame where its escaped bytes lie in the file and which
// timestamp frame gave its reception time (how far before the frame it starts, so that the index
// costs no more per frame when every frame has a timestamp of its own). A line is made again from
// the file when it is shown, through a descriptor kept open from the reading on, so that renaming
// or replacing the file at its path later does not change what the lines say. When the log lets
// go of the descriptor (it keeps only its newest inputs open), the path is opened again, and only
// the same file (device and inode) is read: a capture replaced, renamed or removed since, like
// one shortened or rewritten, gives lines that say so instead of other bytes.
//   C0 09 "2022-07-20 10:11:12.005 UTC" C0 C0 00 96 A4 C0   (timestamp frame at byte 1, data at 31)
//     => frame {offset 31, length 3, stamp 30}
//     => line "2022-07-20 10:11:12.005 UTC | 96A4"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/date_time.hpp"
#include "core/frame_log.hpp"

namespace sources {

class CaptureLogOrigin final : public core::FrameLogOrigin {
 public:
  // Takes over `fd`, open read-only on the capture at `path` (named in the lines of frames that
  // can no longer be read). `first_rx_time` is CurrentRxTime when the reading began: the
  // reception time of frames before the capture's first timestamp.
  CaptureLogOrigin(int fd, std::string path, core::RegionalDateFormat date_format,
                   std::string first_rx_time);
  CaptureLogOrigin(const CaptureLogOrigin&) = delete;
  CaptureLogOrigin& operator=(const CaptureLogOrigin&) = delete;
  ~CaptureLogOrigin() override;

  // A frame's `stamp` is how many bytes before it the timestamp frame that set its reception
  // time starts, 0 for `first_rx_time`.
  void AppendLine(const core::FileFrameRef& ref, std::string& out) const override;
  // Closes the descriptor; the next line opens the path again.
  void Close() const override;

 private:
  struct Piece {
    std::uint64_t offset;
    std::uint32_t length;
  };

  // The un-escaped frame whose escaped bytes are `piece`, with its FENDs checked; "" when read,
  // otherwise why not.
  std::string ReadFrame(const Piece& piece, std::string& frame) const;
  // The reception time of the frame `ref`, appended to `out`; "" or why it cannot be read.
  std::string AppendStamp(const core::FileFrameRef& ref, std::string& out) const;
  // The escaped bytes of the timestamp frame starting at `offset`, which ends before `before`.
  std::string ReadStampPiece(std::uint64_t offset, std::uint64_t before, Piece& piece) const;
  // "" when the descriptor is open on the file that was read, otherwise why it cannot be.
  std::string Reopen() const;

  mutable int fd_;
  std::uint64_t device_ = 0;
  std::uint64_t inode_ = 0;
  std::string path_;
  core::RegionalDateFormat date_format_;
  std::string first_rx_time_;
};

// The writing side for one capture: a reader hands over where its timestamps and frames lie and
// the log gains a line per frame. Survives a Clear of the log between two frames.
class CaptureLogIndex final {
 public:
  CaptureLogIndex(core::FrameLog& log, std::shared_ptr<CaptureLogOrigin> origin);

  // A timestamp frame starting at `offset` set CurrentRxTime.
  void Stamp(std::uint64_t offset);
  // A data frame; `text_length` is the length its line has.
  void Frame(std::uint64_t offset, std::uint32_t length, std::size_t text_length);

 private:
  core::FrameLog& log_;
  std::shared_ptr<CaptureLogOrigin> origin_;
  std::uint32_t origin_number_ = 0;
  std::uint64_t seen_clears_ = 0;
  std::optional<std::uint64_t> stamp_;
};

}  // namespace sources
