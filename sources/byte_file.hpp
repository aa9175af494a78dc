#pragma once
// Reading a whole input file as byte text (one char per byte). Reading never changes the file:
// it is opened read-only, and only a regular file is read, so that a FIFO, a device or a
// folder given by mistake is refused at once instead of blocking or never ending.
//   ReadByteFile("a.kss")       => {bytes: the file's bytes, error: ""}
//   ReadByteFile("/tmp")        => {bytes: "", error: "not a regular file"}
//   ReadByteFile("missing.kss") => {bytes: "", error: "No such file or directory"}

#include <cstdint>
#include <string>

namespace sources {

// Captures and exports beyond this size are refused: no station records that much in a file,
// and reading such a thing would only exhaust the machine.
inline constexpr std::uint64_t kInputLimit = std::uint64_t{4} << 30;

// An input opened for reading: read-only, without waiting on a FIFO, and only a regular file of
// at most `limit` bytes ("larger than 4 GiB" otherwise). `fd` is -1 and `error` says why when it
// cannot be read; the caller closes `fd` otherwise. `missing` tells a file that is not there.
struct InputFile {
  int fd = -1;
  std::uint64_t size = 0;
  std::string error;
  bool missing = false;
};
InputFile OpenInputFile(const std::string& path, std::uint64_t limit = kInputLimit);

struct FileBytes {
  std::string bytes;
  std::string error;     // why the file could not be read; empty when it was read whole
  bool missing = false;  // the reason is that there is no such file
  bool Read() const { return error.empty(); }
};

FileBytes ReadByteFile(const std::string& path, std::uint64_t limit = kInputLimit);

}  // namespace sources
