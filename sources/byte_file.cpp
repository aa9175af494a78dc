#include "sources/byte_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sources {

namespace {

constexpr std::size_t kChunkBytes = std::size_t{1} << 16;

class FileDescriptor final {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }

 private:
  int fd_;
};

FileBytes Failure(int error) { return FileBytes{{}, std::strerror(error), error == ENOENT}; }

// "4 GiB", "64 KiB": a limit in the largest unit that divides it.
std::string SizeText(std::uint64_t bytes) {
  if (bytes % (std::uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  if (bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

InputFile OpenInputFile(const std::string& path, std::uint64_t limit) {
  InputFile input;
  // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
  input.fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (input.fd < 0) {
    input.error = std::strerror(errno);
    input.missing = errno == ENOENT;
    return input;
  }
  struct stat status {};
  if (::fstat(input.fd, &status) != 0) {
    input.error = std::strerror(errno);
  } else if (!S_ISREG(status.st_mode)) {
    input.error = "not a regular file";
  } else if (static_cast<std::uint64_t>(status.st_size) > limit) {
    input.error = "larger than " + SizeText(limit);
  }
  input.size = static_cast<std::uint64_t>(status.st_size);
  if (!input.error.empty()) {
    ::close(input.fd);
    input.fd = -1;
  }
  return input;
}

FileBytes ReadByteFile(const std::string& path, std::uint64_t limit) {
  const InputFile input = OpenInputFile(path, limit);
  if (input.fd < 0) return FileBytes{{}, input.error, input.missing};
  const FileDescriptor file(input.fd);
  FileBytes result;
  result.bytes.reserve(static_cast<std::size_t>(input.size));
  for (;;) {
    const std::size_t used = result.bytes.size();
    result.bytes.resize(used + kChunkBytes);
    const ssize_t n = ::read(file.Get(), result.bytes.data() + used, kChunkBytes);
    if (n < 0 && errno == EINTR) {
      result.bytes.resize(used);
      continue;
    }
    if (n < 0) return Failure(errno);
    result.bytes.resize(used + static_cast<std::size_t>(n));
    if (n == 0) break;
  }
  return result;
}

}  // namespace sources
