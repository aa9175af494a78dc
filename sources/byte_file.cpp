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

FileBytes Failure(int error) { return FileBytes{{}, std::strerror(error)}; }

}  // namespace

FileBytes ReadByteFile(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer must not wait for one.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) return Failure(errno);
  struct stat status {};
  if (::fstat(file.Get(), &status) != 0) return Failure(errno);
  if (!S_ISREG(status.st_mode)) return FileBytes{{}, "not a regular file"};
  FileBytes result;
  result.bytes.reserve(static_cast<std::size_t>(status.st_size));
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
