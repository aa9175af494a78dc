#include "sources/archive_read_ahead.hpp"

#include <utility>

namespace sources {

namespace {

// Files read ahead of the decoder at most: with captures below kReadAheadBytes a few
// megabytes, enough to keep the reader busy while the decoder works through one.
constexpr std::size_t kQueuedFiles = 8;

}  // namespace

ArchiveReadAhead::ArchiveReadAhead(std::vector<std::string> paths, ReadAs read_as)
    : paths_(std::move(paths)), read_as_(std::move(read_as)), queue_(kQueuedFiles) {
  thread_ = std::thread([this] { Run(); });
}

ArchiveReadAhead::~ArchiveReadAhead() {
  queue_.Stop();
  thread_.join();
}

std::unique_ptr<PreparedFile> ArchiveReadAhead::Next() { return queue_.Pop(); }

std::unique_ptr<PreparedFile> ArchiveReadAhead::Prepare(const std::string& path) {
  auto prepared = std::make_unique<PreparedFile>();
  prepared->found = KindOfFile(path);
  if (read_as_(path, prepared->found) != FileKind::kKiss) return prepared;
  auto file = std::make_unique<ChunkedFile>();
  std::string error = file->Open(path);
  // A big capture gets a read-ahead of its own when it is decoded.
  if (error.empty() && file->Size() >= kReadAheadBytes) return prepared;
  prepared->read = true;
  if (!error.empty()) {
    prepared->open_error = std::move(error);
    return prepared;
  }
  file->keep_going = [this] { return !queue_.Stopping(); };
  ChunkPieces pieces;
  KissBatch& frames = prepared->frames;
  frames.error = file->ReadForward([&](std::string_view chunk) {
    pieces.Feed(chunk, [&frames](std::string_view piece, std::uint64_t offset) {
      frames.Add(piece, offset);
    });
  });
  frames.DecodeBeacons();
  frames.last = true;
  file->keep_going = nullptr;
  prepared->file = std::move(file);
  return prepared;
}

void ArchiveReadAhead::Run() {
  for (const std::string& path : paths_) {
    if (!queue_.Push(Prepare(path))) return;
  }
}

}  // namespace sources
