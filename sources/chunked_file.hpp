#pragma once
// An input file read in chunks of a fixed size, from its start or from its end, so that a reader
// of a big archive never holds more of it than one chunk. It is opened as ReadByteFile opens a
// file (read-only, never waiting on a FIFO, regular files only) and fails with the same reasons.
//   over "abcdefghij" with chunks of 4:  ReadForward => "abcd" "efgh" "ij"
//                                        ReadBackward => "ghij" "cdef" "ab"
//   Open("/tmp") => "not a regular file"      Open("missing.kss") => "No such file or directory"
// A stream (standard input, a pipe, a device) is opened with OpenStream instead and read once,
// front to back, as it comes; Spool first makes it a file that can also be read from its end.
//   OpenStream("-") => "" and ReadForward visits standard input's bytes as they arrive

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sources {

// Large enough that a read costs little next to the work on its bytes, small enough to stay in
// the cache while that work is done.
inline constexpr std::size_t kInputChunkBytes = std::size_t{256} * 1024;

class ChunkedFile final {
 public:
  using Visit = std::function<void(std::string_view chunk)>;

  explicit ChunkedFile(std::size_t chunk_bytes = kInputChunkBytes);
  ChunkedFile(const ChunkedFile&) = delete;
  ChunkedFile& operator=(const ChunkedFile&) = delete;
  ~ChunkedFile();

  // "" when the file is open for reading, otherwise why it cannot be read.
  std::string Open(const std::string& path);
  // The same for a stream read from where it stands: standard input for "-", otherwise `path`
  // opened as it is (a FIFO without a writer is waited for). Until Spool, only ReadForward
  // reads it, once.
  std::string OpenStream(const std::string& path);
  // Copies the rest of an open stream into an unnamed temporary file (in TMPDIR, at most
  // kInputLimit bytes), which is read from then on; "" or why it could not be.
  std::string Spool();

  // Every chunk from the start to the end of the file, in order. "" when the whole file was
  // read, otherwise why a read failed (the chunks before it have been visited).
  std::string ReadForward(const Visit& visit);
  // Every chunk from the end of the file towards its start: each chunk visited lies right before
  // the one visited before it. The file's size is taken once, when the reading starts.
  std::string ReadBackward(const Visit& visit);

  // The size of the open file now; 0 for a stream, or when it cannot be told.
  std::uint64_t Size() const;

  // A second descriptor of the open file, for reading it again after this object is gone (-1
  // when none can be made); the caller closes it.
  int DuplicateDescriptor() const;

  // Told the size of every chunk ReadForward reads, as it is read.
  std::function<void(std::size_t bytes)> on_read;
  // Asked before every chunk ReadForward reads after the first: false ends the reading there,
  // as if the file ended (an operator's cancel; the caller knows why it stopped).
  std::function<bool()> keep_going;

 private:
  std::string ReadAt(std::uint64_t offset, std::size_t count, std::string_view& chunk);

  std::size_t chunk_bytes_;
  // The one chunk in memory, reused for every read; left uninitialised, since an archive of
  // thousands of small files would otherwise clear a chunk's worth of memory for each.
  std::unique_ptr<char[]> buffer_;
  int fd_ = -1;
  bool stream_ = false;  // read with read(2) from where it stands, not at offsets
};

// Reads up to `count` bytes at `offset` of `fd` into `into` (fewer only where the file ends) and
// sets `got` to how many; "" or why a read failed.
std::string ReadFileAt(int fd, std::uint64_t offset, char* into, std::size_t count,
                       std::size_t& got);

// Why `path` cannot be read, "" when it can: the file is opened as the readers open it and
// closed again.
std::string UnreadableReason(const std::string& path);

}  // namespace sources
