#include "forwarding/outbox_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "core/platform.hpp"
#include "sources/chunked_file.hpp"

namespace forwarding {

namespace {

// Rewriting costs as much as the waiting forms; doing it only when the done lines are more than
// twice that (and not a handful), or when nothing waits, keeps the cost per form constant.
constexpr std::size_t kRewriteSlack = 1024;
// A form is a few hundred characters; a longer line is damage and is not held whole.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

void MakeParentFolder(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made shows as the open's failure
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

std::string FormLine(const OutboxJournal::Entry& entry) {
  return "F " + std::to_string(entry.number) + " " + entry.form + "\n";
}

std::string ParentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

OutboxJournal::OutboxJournal(std::string path, std::string_view title, std::size_t limit)
    : OutboxJournal(std::move(path), title, [limit] {
        SpoolOptions options;
        options.limit = limit;
        return options;
      }()) {}

OutboxJournal::OutboxJournal(std::string path, std::string_view title, SpoolOptions options)
    : path_(std::move(path)),
      folder_(ParentFolder(path_)),
      options_(std::move(options)),
      floor_(options_.min_free_bytes) {
  header_ = "# tlm-decoder " + options_.journal_name + " for ";
  // The title comes from conf.ini: a line end in it would make a line of its own.
  for (const char c : title) header_ += c == '\n' || c == '\r' ? ' ' : c;
  header_ += '\n';
  Load();
  EnsureWritable(0);
}

OutboxJournal::~OutboxJournal() {
  if (fd_ >= 0) ::close(fd_);
}

void OutboxJournal::Load() {
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR)) return;
  sources::ChunkedFile file;
  std::string reason = file.Open(path_);
  std::unordered_set<std::uint64_t> done;
  std::string partial;
  std::size_t partial_length = 0;
  const auto take_line = [&](std::string_view line, std::size_t length) {
    if (length > kLongestLine) {
      ++damaged_lines_;
      return;
    }
    if (line.empty() || line.front() == '#') return;
    if (line.starts_with("F ")) {
      const auto blank = line.find(' ', 2);
      const auto number =
          blank == std::string_view::npos ? std::nullopt : Number(line.substr(2, blank - 2));
      const std::string_view form =
          blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
      // Numbers only grow; a form holds no blank.
      if (number && *number >= next_number_ && !form.empty() &&
          form.find(' ') == std::string_view::npos) {
        entries_.push_back({*number, std::string(form)});
        next_number_ = *number + 1;
        return;
      }
    } else if (line.starts_with("D ")) {
      if (const auto number = Number(line.substr(2))) {
        done.insert(*number);
        return;
      }
    }
    ++damaged_lines_;
  };
  if (reason.empty()) {
    // Line by line: opening a full spool costs its forms, not a copy of the file besides.
    reason = file.ReadForward([&](std::string_view chunk) {
      while (!chunk.empty()) {
        const auto end = chunk.find('\n');
        const std::string_view piece = chunk.substr(0, end);
        partial_length += piece.size();
        if (partial_length <= kLongestLine) partial.append(piece);
        if (end == std::string_view::npos) return;
        chunk.remove_prefix(end + 1);
        take_line(partial, partial_length);
        partial.clear();
        partial_length = 0;
      }
    });
  }
  if (!reason.empty()) {
    error_ = "cannot read " + path_ + ": " + reason;
    read_failed_ = true;
    Note(error_ + "; frames wait in memory only until the program ends");
    entries_.clear();
    return;
  }
  if (partial_length > 0) ++damaged_lines_;  // cut short by a kill: never trusted
  std::erase_if(entries_, [&done](const Entry& entry) { return done.contains(entry.number); });
  while (entries_.size() > options_.limit) entries_.pop_front();
}

bool OutboxJournal::WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = options_.write ? options_.write(fd, bytes.data(), bytes.size())
                                           : ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void OutboxJournal::Fail(std::string_view what, int error) {
  if (error_.empty()) {
    error_ = "cannot " + std::string(what) + " " + path_ + ": " + std::strerror(error);
    Note(error_ + "; frames wait in memory (at most " + std::to_string(options_.limit) +
         ") until it can be written");
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool OutboxJournal::Rewrite() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  MakeParentFolder(path_);
  const std::string temporary = path_ + ".new";
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) {
    Fail("write", errno);
    return false;
  }
  std::string text = header_;
  bool written = true;
  for (const Entry& entry : entries_) {
    text += FormLine(entry);
    if (text.size() >= (1U << 16)) {
      written = WriteAll(out, text);
      if (!written) break;
      text.clear();
    }
  }
  // The new journal replaces the old one only once it is whole on the disk.
  written = written && WriteAll(out, text) && ::fsync(out) == 0;
  const int write_error = errno;
  ::close(out);
  if (!written) {
    ::unlink(temporary.c_str());
    Fail("write", write_error);
    return false;
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) {
    Fail("replace", errno);
    return false;
  }
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  struct stat status {};
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
    Fail("open", errno);
    return false;
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  dead_lines_ = 0;
  return true;
}

bool OutboxJournal::FileReplaced() const {
  struct stat status {};
  return ::stat(path_.c_str(), &status) != 0 || status.st_dev != device_ || status.st_ino != inode_;
}

bool OutboxJournal::RoomForWrite(std::size_t bytes) {
  if (floor_.MinFreeBytes() == 0) return true;
  const std::optional<std::uint64_t> free =
      options_.free_bytes ? options_.free_bytes(folder_) : core::FolderFreeBytes(folder_);
  const sources::FreeSpaceFloor::Verdict verdict = floor_.Check(free, bytes);
  if (verdict.changed && !verdict.write) {
    Note("spool paused: " + folder_ + " has " + sources::Megabytes(*free) + " free, less than " +
         sources::Megabytes(floor_.MinFreeBytes()) + "; frames wait in memory (at most " +
         std::to_string(options_.limit) + ") until space returns");
  } else if (verdict.changed) {
    Note("spool resumed: " + folder_ + " has " +
         (free ? sources::Megabytes(*free) : std::string("enough")) + " free");
  }
  return verdict.write;
}

bool OutboxJournal::EnsureWritable(std::size_t bytes) {
  if (read_failed_) return false;
  if (fd_ >= 0 && FileReplaced()) {
    ::close(fd_);
    fd_ = -1;
    if (!RoomForWrite(0)) return false;
    if (!Rewrite()) return false;
    Note(path_ + " was deleted or replaced: written anew, " + std::to_string(entries_.size()) +
         " frames waiting");
    return true;
  }
  if (fd_ >= 0) {
    if (RoomForWrite(bytes)) return true;
    // Below the floor: once space returns the journal is written anew with everything waiting.
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (!RoomForWrite(bytes)) return false;
  const bool was_failing = !error_.empty();
  if (!Rewrite()) return false;
  if (was_failing) {
    error_.clear();
    Note(path_ + " written again: " + std::to_string(entries_.size()) + " frames waiting");
  }
  return true;
}

void OutboxJournal::AppendLine(const std::string& line) {
  if (!EnsureWritable(line.size())) return;
  if (!WriteAll(fd_, line)) Fail("write", errno);
}

std::string OutboxJournal::Describe(const Entry& entry) const {
  return options_.describe ? options_.describe(entry.form)
                           : "number " + std::to_string(entry.number);
}

std::optional<OutboxJournal::Entry> OutboxJournal::Append(std::string form) {
  std::optional<Entry> dropped;
  if (options_.limit > 0 && entries_.size() >= options_.limit) {
    dropped = std::move(entries_.front());
    entries_.pop_front();
    // One line when it fills, one with the count when it has room again: not one per frame.
    if (dropped_while_full_++ == 0) {
      Note("spool full (" + std::to_string(options_.limit) + " frames): oldest frame, " +
           Describe(*dropped) +
           ", dropped; the frames dropped to make room are counted until there is room again");
    }
    AppendLine("D " + std::to_string(dropped->number) + "\n");
    dead_lines_ += 2;
  }
  entries_.push_back({next_number_++, std::move(form)});
  AppendLine(FormLine(entries_.back()));
  return dropped;
}

void OutboxJournal::Remove(std::uint64_t number) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [number](const Entry& entry) { return entry.number == number; });
  if (found == entries_.end()) return;
  entries_.erase(found);
  AppendLine("D " + std::to_string(number) + "\n");
  dead_lines_ += 2;  // the form's line and its done line
  // Room again once a tenth of the spool is free, so that a spool kept at its limit by a slow
  // server does not say full and room by turns.
  if (dropped_while_full_ > 0 && entries_.size() * 10 <= options_.limit * 9) {
    Note("spool has room again: " + std::to_string(dropped_while_full_) +
         " frames were dropped while it was full");
    dropped_while_full_ = 0;
  }
  // With nothing left the new journal is its title line alone: cheap, and the file then shows
  // that nothing waits.
  if (fd_ >= 0 && (entries_.empty() || dead_lines_ > 2 * entries_.size() + kRewriteSlack)) {
    Rewrite();
  }
}

void OutboxJournal::Retry() { EnsureWritable(0); }

std::vector<std::string> OutboxJournal::TakeNotices() {
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

OutboxLock::OutboxLock(const std::string& path) {
  MakeParentFolder(path);
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    error_ = "cannot open " + path + ": " + std::strerror(errno);
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    error_ = errno == EWOULDBLOCK ? "another tlm-decoder forwards from " + path
                                  : "cannot lock " + path + ": " + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
  }
}

OutboxLock::~OutboxLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace forwarding
