/*
 * Reads an input through one descriptor and one reused buffer of chunk_bytes_ bytes. Regular files
 * are read with pread at explicit offsets, either forward or backward. A stream is read with read
 * from where it stands until Spool copies it into an unlinked temporary file and switches to
 * offset reads. Open, OpenStream and Spool each replace the current descriptor, and ReadAt needs a
 * count no larger than the buffer.
 */
#include "sources/chunked_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "sources/byte_file.hpp"

namespace sources {

// The size is at least 1: with 0, ReadBackward's count would be 0 and its end would never move.
ChunkedFile::ChunkedFile(std::size_t chunk_bytes)
    : chunk_bytes_(std::max<std::size_t>(chunk_bytes, 1)) {}

ChunkedFile::~ChunkedFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Writes all of `bytes` to `fd`; "" or why not.
std::string WriteAll(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    // A short write leaves the rest for the next pass of the loop.
    bytes += n;
    count -= static_cast<std::size_t>(n);
  }
  return {};
}

}  // namespace

std::string ChunkedFile::Open(const std::string& path) {
  // Any earlier descriptor is closed, so the same object can be pointed at another file.
  if (fd_ >= 0) ::close(fd_);
  const InputFile input = OpenInputFile(path);
  fd_ = input.fd;
  stream_ = false;
  return input.error;
}

std::string ChunkedFile::OpenStream(const std::string& path) {
  if (fd_ >= 0) ::close(fd_);
  stream_ = true;
  // Standard input stays open for whoever else reads it; this reads a second descriptor of it.
  fd_ = path == "-" ? ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0)
                    : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ < 0 ? std::strerror(errno) : std::string();
}

std::string ChunkedFile::Spool() {
  std::string name = (std::filesystem::temp_directory_path() / "tlm-input-XXXXXX").string();
  const int spool = ::mkostemp(name.data(), O_CLOEXEC);
  if (spool < 0) return "no temporary file for the stream: " + std::string(std::strerror(errno));
  ::unlink(name.c_str());  // gone with its last descriptor, whatever happens
  std::uint64_t total = 0;
  std::string reason;
  for (;;) {
    std::string_view chunk;
    // For a stream the offset is ignored: each call takes what arrives next, and an empty chunk
    // means the stream ended.
    reason = ReadAt(0, chunk_bytes_, chunk);
    if (!reason.empty() || chunk.empty()) break;
    total += chunk.size();
    // The total is counted before writing, so the spool never exceeds kInputLimit; the message
    // reads "larger than 4 GiB" because 4 << 30 shifted back by 30 is 4.
    if (total > kInputLimit) {
      reason = "larger than " + std::to_string(kInputLimit >> 30) + " GiB";
      break;
    }
    reason = WriteAll(spool, chunk.data(), chunk.size());
    if (!reason.empty()) {
      reason = "cannot keep the stream in a temporary file: " + reason;
      break;
    }
  }
  ::close(fd_);
  // On any failure the spool still replaces the stream, holding what was copied so far, and reads
  // go by offset from now on.
  fd_ = spool;
  stream_ = false;
  return reason;
}

std::string ReadFileAt(int fd, std::uint64_t offset, char* into, std::size_t count,
                       std::size_t& got) {
  got = 0;
  while (got < count) {
    // pread reads at the given offset without moving the descriptor's position; 0 means the file
    // ends there, leaving got below count.
    const ssize_t n = ::pread(fd, into + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return {};
}

std::string ChunkedFile::ReadAt(std::uint64_t offset, std::size_t count, std::string_view& chunk) {
  // The buffer is made on the first read, so a file opened but never read allocates nothing.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(chunk_bytes_);
  if (stream_) {
    // A pipe gives what has arrived: that much is worked on at once rather than waited on.
    for (;;) {
      // A single read only: a short or empty result is returned as it is.
      const ssize_t n = ::read(fd_, buffer_.get(), count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::strerror(errno);
      chunk = std::string_view(buffer_.get(), static_cast<std::size_t>(n));
      return {};
    }
  }
  std::size_t got = 0;
  if (std::string reason = ReadFileAt(fd_, offset, buffer_.get(), count, got); !reason.empty()) {
    return reason;
  }
  chunk = std::string_view(buffer_.get(), got);
  return {};
}

std::string ChunkedFile::ReadForward(const Visit& visit) {
  // To the end as it is when the reading gets there, as ReadByteFile reads.
  for (std::uint64_t offset = 0;;) {
    // keep_going is not asked before the first chunk, so the first chunk is always read.
    if (offset > 0 && keep_going && !keep_going()) return {};
    std::string_view chunk;
    if (std::string reason = ReadAt(offset, chunk_bytes_, chunk); !reason.empty()) return reason;
    if (chunk.empty()) return {};
    if (on_read) on_read(chunk.size());
    visit(chunk);
    offset += chunk.size();
  }
}

std::string ChunkedFile::ReadBackward(const Visit& visit) {
  if (stream_) return "a stream cannot be read from its end";
  struct stat status {};
  if (::fstat(fd_, &status) != 0) return std::strerror(errno);
  auto end = static_cast<std::uint64_t>(status.st_size);
  while (end > 0) {
    // From "abcdefghij" with chunks of 4, end runs 10, 6, 2, 0: reads start at 6, then 2, then 0
    // for 2 bytes.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(end, chunk_bytes_));
    std::string_view chunk;
    if (std::string reason = ReadAt(end - count, count, chunk); !reason.empty()) return reason;
    // A file that shrank under the reader: what is missing reads as nothing.
    if (chunk.size() < count) return "the file became shorter while it was read";
    visit(chunk);
    end -= count;
  }
  return {};
}

std::uint64_t ChunkedFile::Size() const {
  struct stat status {};
  if (stream_ || fd_ < 0 || ::fstat(fd_, &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}

int ChunkedFile::DuplicateDescriptor() const {
  return fd_ >= 0 ? ::fcntl(fd_, F_DUPFD_CLOEXEC, 0) : -1;
}

std::string UnreadableReason(const std::string& path) {
  // The file is only opened and never read; the destructor closes the descriptor.
  ChunkedFile file(1);
  return file.Open(path);
}

}  // namespace sources
