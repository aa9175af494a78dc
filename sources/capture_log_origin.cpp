#include "sources/capture_log_origin.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <cstdint>

#include "core/field_readers.hpp"
#include "sources/chunked_file.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"

namespace sources {

namespace {

constexpr std::string_view kSeparator = " | ";

// Reads `count` bytes at `offset` whole; "" when read, otherwise why not.
std::string ReadExactly(int fd, std::uint64_t offset, std::size_t count, std::string& bytes) {
  bytes.resize(count);
  std::size_t got = 0;
  if (std::string why = ReadFileAt(fd, offset, bytes.data(), count, got); !why.empty()) return why;
  return got == count ? std::string() : std::string("the file is shorter now");
}

}  // namespace

CaptureLogOrigin::CaptureLogOrigin(int fd, std::string path, core::RegionalDateFormat date_format,
                                   std::string first_rx_time)
    : fd_(fd),
      path_(std::move(path)),
      date_format_(std::move(date_format)),
      first_rx_time_(std::move(first_rx_time)) {
  struct stat info {};
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0) {
    device_ = static_cast<std::uint64_t>(info.st_dev);
    inode_ = static_cast<std::uint64_t>(info.st_ino);
  }
}

CaptureLogOrigin::~CaptureLogOrigin() { Close(); }

void CaptureLogOrigin::Close() const {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string CaptureLogOrigin::Reopen() const {
  if (fd_ >= 0) return {};
  // Never waits on a FIFO put where the capture was.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::strerror(errno);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != device_ ||
      static_cast<std::uint64_t>(info.st_ino) != inode_) {
    ::close(fd);
    return "another file is at its path now";
  }
  fd_ = fd;
  return {};
}

std::string CaptureLogOrigin::ReadFrame(const Piece& piece, std::string& frame) const {
  // The FEND on either side is read as well: bytes that no longer lie between two FENDs, or
  // that hold one, are not the frame that was read.
  std::string escaped;
  if (std::string why = ReadExactly(fd_, piece.offset - 1, piece.length + std::size_t{2}, escaped);
      !why.empty()) {
    return why;
  }
  const std::string_view inner = std::string_view(escaped).substr(1, piece.length);
  if (escaped.front() != kFend || escaped.back() != kFend ||
      inner.find(kFend) != std::string_view::npos) {
    return "the file has changed";
  }
  frame.clear();
  KissUnescapeAppend(inner, frame);
  return {};
}

std::string CaptureLogOrigin::ReadStampPiece(std::uint64_t offset, std::uint64_t before,
                                             Piece& piece) const {
  // Read in short steps up to its closing FEND: a timestamp frame is short, but other frames may
  // lie between it and the frame it stamps.
  constexpr std::size_t kStep = 256;
  std::string bytes;
  for (std::uint64_t at = offset; at < before;) {
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kStep, before - at));
    if (std::string why = ReadExactly(fd_, at, count, bytes); !why.empty()) return why;
    if (const std::size_t fend = bytes.find(kFend); fend != std::string::npos) {
      piece = {offset, static_cast<std::uint32_t>(at + fend - offset)};
      return {};
    }
    at += count;
  }
  return "the file has changed";
}

std::string CaptureLogOrigin::AppendStamp(const core::FileFrameRef& ref, std::string& out) const {
  if (ref.stamp == 0) {
    out.append(first_rx_time_);
    return {};
  }
  if (ref.stamp > ref.offset) return "the file has changed";
  Piece piece{};
  if (std::string why = ReadStampPiece(ref.offset - ref.stamp, ref.offset, piece); !why.empty()) {
    return why;
  }
  std::string frame;
  if (std::string why = ReadFrame(piece, frame); !why.empty()) return why;
  if (const auto count = NumericTimestamp(frame)) {
    AppendUnixMillisText(out, *count, date_format_);
    out.append(" UTC");
  } else if (const auto text = TextTimestamp(frame)) {
    out.append(*text);
  } else {
    return "the file has changed";
  }
  return {};
}

void CaptureLogOrigin::AppendLine(const core::FileFrameRef& ref, std::string& out) const {
  const std::size_t start = out.size();
  std::string frame;
  std::string why = Reopen();
  if (why.empty()) why = AppendStamp(ref, out);
  if (why.empty()) why = ReadFrame({ref.offset, ref.length}, frame);
  if (why.empty() && frame.empty()) why = "the file has changed";
  if (!why.empty()) {
    out.resize(start);
    out.append("(frame at byte ");
    out.append(std::to_string(ref.offset));
    out.append(" of ");
    out.append(path_);
    out.append(" can no longer be read: ");
    out.append(why);
    out.append(")");
    return;
  }
  out.append(kSeparator);
  core::AppendHexDump(out, std::string_view(frame).substr(1));
}

CaptureLogIndex::CaptureLogIndex(core::FrameLog& log, std::shared_ptr<CaptureLogOrigin> origin)
    : log_(log), origin_(std::move(origin)) {
  origin_number_ = log_.AddOrigin(origin_);
  seen_clears_ = log_.ClearCount();
}

void CaptureLogIndex::Stamp(std::uint64_t offset) { stamp_ = offset; }

void CaptureLogIndex::Frame(std::uint64_t offset, std::uint32_t length, std::size_t text_length) {
  if (log_.ClearCount() != seen_clears_) {
    // A Clear let go of the origin; the frames from now on need it again.
    origin_number_ = log_.AddOrigin(origin_);
    seen_clears_ = log_.ClearCount();
  }
  // A timestamp farther back than the field holds reads as a changed file, never as another.
  const std::uint64_t back = stamp_ ? std::min<std::uint64_t>(offset - *stamp_, UINT32_MAX) : 0;
  log_.AppendFileFrame(origin_number_, {offset, length, static_cast<std::uint32_t>(back)},
                       text_length);
}

}  // namespace sources
