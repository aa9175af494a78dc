#include "sources/capture_log_origin.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/field_readers.hpp"
#include "sources/clock.hpp"
#include "sources/kiss_format.hpp"

namespace sources {

namespace {

constexpr std::string_view kSeparator = " | ";

// Reads `count` bytes at `offset` whole; "" when read, otherwise why not.
std::string ReadExactly(int fd, std::uint64_t offset, std::size_t count, std::string& bytes) {
  bytes.resize(count);
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n =
        ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) return "the file is shorter now";
    got += static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

CaptureLogOrigin::CaptureLogOrigin(int fd, std::string path, core::RegionalDateFormat date_format,
                                   std::string first_rx_time)
    : fd_(fd),
      path_(std::move(path)),
      date_format_(std::move(date_format)),
      first_rx_time_(std::move(first_rx_time)) {}

CaptureLogOrigin::~CaptureLogOrigin() {
  if (fd_ >= 0) ::close(fd_);
}

std::uint32_t CaptureLogOrigin::AddStamp(std::uint64_t offset, std::uint32_t length) {
  stamps_.push_back({offset, length});
  return static_cast<std::uint32_t>(stamps_.size());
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

std::string CaptureLogOrigin::AppendStamp(std::uint32_t number, std::string& out) const {
  if (number == 0) {
    out.append(first_rx_time_);
    return {};
  }
  std::string frame;
  if (std::string why = ReadFrame(stamps_[number - 1], frame); !why.empty()) return why;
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
  std::string why = AppendStamp(ref.stamp, out);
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

void CaptureLogIndex::Stamp(std::uint64_t offset, std::uint32_t length) {
  stamp_ = origin_->AddStamp(offset, length);
}

void CaptureLogIndex::Frame(std::uint64_t offset, std::uint32_t length, std::size_t text_length) {
  if (log_.ClearCount() != seen_clears_) {
    // A Clear let go of the origin; the frames from now on need it again.
    origin_number_ = log_.AddOrigin(origin_);
    seen_clears_ = log_.ClearCount();
  }
  log_.AppendFileFrame(origin_number_, {offset, length, stamp_}, text_length);
}

}  // namespace sources
