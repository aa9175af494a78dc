#pragma once
// Reading a list of input files on a thread of its own, a few files ahead of the thread that
// decodes them: for every file in turn the reading thread tells its kind by its first bytes
// (KindOfFile), and a KISS capture below the size that gets a read-ahead of its own
// (kiss_read_ahead.hpp) is opened, read whole, cut into its frames and unescaped. The decoding
// thread takes the files in list order. A year of small daily captures then spends its opening,
// reading, cutting and unescaping on the other core while the beacons are decoded, as one big
// capture does.
//   paths a.kss (90 KB) b.csv big.kss (300 MB)
//     => a.kss: kind KISS, open, every frame of it in `frames`
//        b.csv: kind SatNOGS, left to its reader
//        big.kss: kind KISS, left to ReadKissFile and its own read-ahead
//
// What each thread owns: a PreparedFile is the reading thread's until it is in the queue, and
// the decoding thread's once taken (hand_over_queue.hpp). The queue is bounded, so the reading
// thread waits instead of holding the whole archive.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sources/chunked_file.hpp"
#include "sources/file_kind.hpp"
#include "sources/hand_over_queue.hpp"
#include "sources/kiss_read_ahead.hpp"

namespace sources {

// One file of the list as the reading thread left it.
struct PreparedFile {
  std::optional<FileKind> found;  // the kind its first bytes show, as KindOfFile tells
  // Set when the file was read ahead: the open file, or why it could not be opened (`frames`
  // then holds nothing); `frames` holds the whole capture, its last batch, with the reason a
  // read failed part way.
  bool read = false;
  std::unique_ptr<ChunkedFile> file;
  std::string open_error;
  KissBatch frames;
};

// Reads a list of files ahead of their decoding (see above).
class ArchiveReadAhead final {
 public:
  // The kind a file is read as, from what its bytes show (ReadFileList's rule); a file is read
  // ahead only when that is a KISS capture.
  using ReadAs = std::function<std::optional<FileKind>(const std::string& path,
                                                       std::optional<FileKind> found)>;

  // Starts reading `paths` in order.
  ArchiveReadAhead(std::vector<std::string> paths, ReadAs read_as);
  ArchiveReadAhead(const ArchiveReadAhead&) = delete;
  ArchiveReadAhead& operator=(const ArchiveReadAhead&) = delete;
  // Stops the reading where it stands and waits for the thread.
  ~ArchiveReadAhead();

  // The next file of the list, waiting for it when the reader is behind. Asked once a file, in
  // order, and no more often than the list has files.
  std::unique_ptr<PreparedFile> Next();

 private:
  void Run();
  std::unique_ptr<PreparedFile> Prepare(const std::string& path);

  const std::vector<std::string> paths_;
  const ReadAs read_as_;
  HandOverQueue<std::unique_ptr<PreparedFile>> queue_;
  std::thread thread_;
};

}  // namespace sources
