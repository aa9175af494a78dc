#pragma once
// Reading a whole input file as byte text (one char per byte). Reading never changes the file:
// it is opened read-only, and only a regular file is read, so that a FIFO, a device or a
// folder given by mistake is refused at once instead of blocking or never ending.
//   ReadByteFile("a.kss")       => {bytes: the file's bytes, error: ""}
//   ReadByteFile("/tmp")        => {bytes: "", error: "not a regular file"}
//   ReadByteFile("missing.kss") => {bytes: "", error: "No such file or directory"}

#include <string>

namespace sources {

struct FileBytes {
  std::string bytes;
  std::string error;  // why the file could not be read; empty when it was read whole
  bool Read() const { return error.empty(); }
};

FileBytes ReadByteFile(const std::string& path);

}  // namespace sources
