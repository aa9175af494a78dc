#include "sources/capture_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

namespace sources {

namespace {

std::string ErrnoText(int error) {
  return error != 0 ? std::strerror(error) : std::string("write failed");
}

// Writes every byte of `pieces`, going on after a short write; false with errno set when the
// system refused (errno 0 when it wrote nothing without saying why).
bool WriteAll(int fd, std::initializer_list<std::string_view> pieces) {
  constexpr std::size_t kMaxPieces = 4;
  std::array<iovec, kMaxPieces> vectors{};
  std::size_t count = 0;
  for (std::string_view piece : pieces) {
    if (piece.empty()) continue;
    if (count == kMaxPieces) {
      errno = EINVAL;
      return false;
    }
    vectors[count++] = {const_cast<char*>(piece.data()), piece.size()};
  }
  iovec* next = vectors.data();
  while (count > 0) {
    errno = 0;
    const ssize_t written = ::writev(fd, next, static_cast<int>(count));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    auto left = static_cast<std::size_t>(written);
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

}  // namespace

bool CaptureFiles::File::StillAtPath() const {
  // The open file cannot give its inode number to another file while we hold it, so the same
  // device and inode at the path means the path still leads to it.
  struct stat at_path {};
  return ::stat(path.c_str(), &at_path) == 0 && at_path.st_dev == device && at_path.st_ino == inode;
}

void CaptureFiles::File::Close() {
  if (fd >= 0) ::close(fd);
  fd = -1;
  path.clear();
}

CaptureFiles::~CaptureFiles() { Close(); }

void CaptureFiles::Close() {
  for (File& file : files_) file.Close();
}

std::size_t CaptureFiles::OpenCount() const {
  return static_cast<std::size_t>(
      std::count_if(files_.begin(), files_.end(), [](const File& f) { return f.fd >= 0; }));
}

std::optional<std::string> CaptureFiles::Open(const std::string& path, File& slot) {
  slot.Close();
  // The user's data folder of an installed copy may not exist yet: it is made on demand.
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) {
    std::error_code ignored;  // a folder that cannot be made shows as the open's failure
    std::filesystem::create_directories(folder, ignored);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoText(errno);
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    ::close(fd);
    return ErrnoText(error);
  }
  slot.fd = fd;
  slot.path = path;
  slot.device = opened.st_dev;
  slot.inode = opened.st_ino;
  return std::nullopt;
}

std::optional<std::string> CaptureFiles::Append(const std::string& path,
                                                std::initializer_list<std::string_view> pieces) {
  auto slot = std::find_if(files_.begin(), files_.end(),
                           [&path](const File& f) { return f.fd >= 0 && f.path == path; });
  if (slot == files_.end() || !slot->StillAtPath()) {
    if (slot == files_.end()) {
      // A free slot, else the file used longest ago.
      slot = std::min_element(files_.begin(), files_.end(), [](const File& a, const File& b) {
        return std::pair(a.fd >= 0, a.last_use) < std::pair(b.fd >= 0, b.last_use);
      });
    }
    if (std::optional<std::string> failure = Open(path, *slot)) return failure;
  }
  slot->last_use = ++uses_;
  if (WriteAll(slot->fd, pieces)) return std::nullopt;
  const int error = errno;
  slot->Close();
  return ErrnoText(error);
}

}  // namespace sources
