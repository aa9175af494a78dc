#pragma once
// CaptureFiles: the day's captures kept open between the frames the live client appends to
// them. Opening and closing the file for every frame cost as much as all the rest of a frame's
// handling; an open descriptor costs one stat of the path per frame instead. The two satellites'
// beacons (and other stations' frames) go to files of their own and may take turns frame by
// frame, so the last few files used stay open, not just one.
//
// Every Append reaches the operating system before it returns (one write call, no buffer of our
// own), so a recorder killed at any moment leaves whole frames on disk. A file is opened
// again, appending and never truncating:
//   - after a write to it failed,
//   - when the path no longer names the open file: deleted, renamed or replaced behind our back
//     (the path's device and inode are compared with the open file's), so a frame never goes
//     into a file that no folder holds any more.
//   Append("/opt/tlm/2022-07-20_ORVANIX.kss", {stamp frame, raw frame}) => nullopt (written)
//   Append("/ro/2022-07-20_.kss", ...) => "Read-only file system"

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace sources {

class CaptureFiles final {
 public:
  // Files kept open at most; the one used longest ago is closed to make room, so the last
  // day's files are closed once the new day's need their places.
  static constexpr std::size_t kKeptOpen = 4;

  CaptureFiles() = default;
  CaptureFiles(const CaptureFiles&) = delete;
  CaptureFiles& operator=(const CaptureFiles&) = delete;
  ~CaptureFiles();

  // Appends the pieces, in order, to the file at `path`, creating it (and its folder) when
  // missing. Gives the reason when they could not all be written; the bytes written before the
  // failure stay, and the next Append opens the file again.
  std::optional<std::string> Append(const std::string& path,
                                    std::initializer_list<std::string_view> pieces);

  // Closes every file; the next Append opens its file again.
  void Close();

  std::size_t OpenCount() const;

 private:
  struct File {
    int fd = -1;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t last_use = 0;

    // Whether `path` still names this open file.
    bool StillAtPath() const;
    void Close();
  };

  std::optional<std::string> Open(const std::string& path, File& slot);

  std::array<File, kKeptOpen> files_;
  std::uint64_t uses_ = 0;
};

}  // namespace sources
