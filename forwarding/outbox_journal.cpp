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
#include <set>

#include "core/platform.hpp"
#include "sources/chunked_file.hpp"

namespace forwarding {

namespace {

// A form is a few hundred characters; a longer line is damage and is not held whole.
constexpr std::size_t kLongestLine = std::size_t{1} << 20;
// Lines go to the disk in pieces of this size, each marked written once it is whole there.
constexpr std::size_t kWritePiece = std::size_t{1} << 16;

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

std::string DoneLine(std::uint64_t number) { return "D " + std::to_string(number) + "\n"; }

std::string ParentFolder(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The numbers of the sealed files beside `path` ("<path>.<n>"), oldest first.
std::vector<std::uint64_t> SealedSegments(const std::string& path) {
  std::vector<std::uint64_t> numbers;
  const std::filesystem::path whole(path);
  const std::string prefix = whole.filename().string() + ".";
  std::error_code error;
  const std::filesystem::path folder =
      whole.parent_path().empty() ? std::filesystem::path(".") : whole.parent_path();
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    if (const auto number = Number(std::string_view(name).substr(prefix.size()))) {
      numbers.push_back(*number);
    }
  }
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

struct LoadedForm {
  std::string form;
  std::uint64_t segment = 0;
};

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
  Compact();
}

OutboxJournal::~OutboxJournal() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OutboxJournal::SealedPath(std::uint64_t segment) const {
  return path_ + "." + std::to_string(segment);
}

namespace {

// What one file of the journal holds, read line by line: opening a full spool costs its forms,
// not a copy of the file besides.
class JournalReader {
 public:
  JournalReader(std::map<std::uint64_t, LoadedForm>& forms, std::vector<std::uint64_t>& done,
                std::uint64_t segment)
      : forms_(forms), done_(done), segment_(segment) {}

  std::string Read(const std::string& path) {
    sources::ChunkedFile file;
    std::string reason = file.Open(path);
    if (!reason.empty()) return reason;
    std::uint64_t offset = 0;
    std::uint64_t whole = 0;  // the bytes up to the end of the last whole line
    reason = file.ReadForward([&](std::string_view chunk) {
      while (!chunk.empty()) {
        const auto end = chunk.find('\n');
        const std::string_view piece = chunk.substr(0, end);
        partial_length_ += piece.size();
        if (partial_length_ <= kLongestLine) partial_.append(piece);
        if (end == std::string_view::npos) {
          offset += chunk.size();
          return;
        }
        chunk.remove_prefix(end + 1);
        offset += end + 1;
        whole = offset;
        TakeLine();
        partial_.clear();
        partial_length_ = 0;
      }
    });
    if (reason.empty() && partial_length_ > 0) {
      // Cut short by a kill: never trusted, and cut off, so that it is counted once and the
      // file's next line (when it is the newest) starts a line of its own.
      ++damaged;
      if (::truncate(path.c_str(), static_cast<off_t>(whole)) != 0) any_line = true;
    }
    return reason;
  }

  std::size_t damaged = 0;
  std::size_t form_lines = 0;
  bool any_line = false;  // more than comments and empty lines

 private:
  void TakeLine() {
    const std::string_view line = partial_;
    if (partial_length_ > kLongestLine) {
      ++damaged;
      any_line = true;
      return;
    }
    if (line.empty() || line.front() == '#') return;
    any_line = true;
    if (line.starts_with("F ")) {
      const auto blank = line.find(' ', 2);
      const auto number =
          blank == std::string_view::npos ? std::nullopt : Number(line.substr(2, blank - 2));
      const std::string_view form =
          blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
      // Numbers grow within a file; a form holds no blank.
      if (number && *number >= next_number_ && !form.empty() &&
          form.find(' ') == std::string_view::npos) {
        forms_[*number] = {std::string(form), segment_};
        next_number_ = *number + 1;
        ++form_lines;
        return;
      }
    } else if (line.starts_with("D ")) {
      if (const auto number = Number(line.substr(2))) {
        done_.push_back(*number);
        return;
      }
    }
    ++damaged;
  }

  std::map<std::uint64_t, LoadedForm>& forms_;
  std::vector<std::uint64_t>& done_;
  std::uint64_t segment_;
  std::uint64_t next_number_ = 1;
  std::string partial_;
  std::size_t partial_length_ = 0;
};

}  // namespace

void OutboxJournal::Load() {
  std::map<std::uint64_t, LoadedForm> forms;
  std::vector<std::uint64_t> done;
  const std::vector<std::uint64_t> sealed = SealedSegments(path_);
  current_ = sealed.empty() ? 1 : sealed.back() + 1;
  std::string reason;
  for (const std::uint64_t segment : sealed) {
    JournalReader reader(forms, done, segment);
    reason = reader.Read(SealedPath(segment));
    if (!reason.empty()) {
      reason = "cannot read " + SealedPath(segment) + ": " + reason;
      break;
    }
    damaged_lines_ += reader.damaged;
    segments_[segment].forms = reader.form_lines;
  }
  struct stat status {};
  const bool newest_exists =
      ::stat(path_.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
  if (reason.empty() && newest_exists) {
    JournalReader reader(forms, done, current_);
    reason = reader.Read(path_);
    if (!reason.empty()) reason = "cannot read " + path_ + ": " + reason;
    damaged_lines_ += reader.damaged;
    segments_[current_].forms = reader.form_lines;
    current_has_lines_ = reader.any_line;
  }
  if (!reason.empty()) {
    error_ = reason;
    read_failed_ = true;
    Note(error_ + "; frames wait in memory only until the program ends");
    return;
  }
  for (const std::uint64_t number : done) forms.erase(number);
  for (auto& [number, loaded] : forms) {
    entries_.push_back({number, std::move(loaded.form), loaded.segment, true});
    ++segments_[loaded.segment].live;
    next_number_ = number + 1;
  }
  while (entries_.size() > options_.limit) {
    // Its done line goes into the new file, so that it does not come back at the next start.
    unwritten_done_.push_back(entries_.front().number);
    --segments_[entries_.front().segment].live;
    entries_.pop_front();
  }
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
  torn_ = true;
}

void OutboxJournal::Saved(Entry& entry, std::uint64_t segment) {
  if (entry.saved) {
    --segments_[entry.segment].live;
  } else {
    --unsaved_;
  }
  entry.saved = true;
  entry.segment = segment;
  Segment& into = segments_[segment];
  ++into.forms;
  ++into.live;
}

void OutboxJournal::Unsave(Entry& entry) {
  if (!entry.saved) return;
  --segments_[entry.segment].live;
  entry.saved = false;
  ++unsaved_;
}

bool OutboxJournal::StartSegment(std::optional<std::uint64_t> carry_from) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  MakeParentFolder(path_);
  struct stat status {};
  if (::stat(path_.c_str(), &status) != 0) {
    ForgetLostFiles();
  } else if (current_has_lines_) {
    // A rename needs no room on the disk.
    if (::rename(path_.c_str(), SealedPath(current_).c_str()) != 0) {
      Fail("seal", errno);
      return false;
    }
    ++current_;
  } else {
    // No line worth keeping: its number is used again.
    ::unlink(path_.c_str());
  }
  if (segments_.contains(current_) && segments_[current_].live == 0) segments_.erase(current_);
  current_has_lines_ = false;
  current_bytes_ = 0;
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
  if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
    Fail("open", errno);
    return false;
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  segments_.try_emplace(current_);
  std::string text = header_;
  for (const std::uint64_t number : unwritten_done_) text += DoneLine(number);
  if (!WriteAll(fd_, text)) {
    Fail("write", errno);
    return false;
  }
  current_bytes_ = text.size();
  current_has_lines_ = !unwritten_done_.empty();
  unwritten_done_.clear();
  // The forms go in pieces, each counted as written once it is whole: a disk with room for
  // part of them keeps that part.
  std::vector<Entry*> piece;
  text.clear();
  const auto write_piece = [&] {
    if (!WriteAll(fd_, text)) {
      Fail("write", errno);
      return false;
    }
    current_bytes_ += text.size();
    current_has_lines_ = current_has_lines_ || !piece.empty();
    for (Entry* entry : piece) Saved(*entry, current_);
    piece.clear();
    text.clear();
    return true;
  };
  for (Entry& entry : entries_) {
    if (entry.saved && (!carry_from || entry.segment != *carry_from)) continue;
    text += FormLine(entry);
    piece.push_back(&entry);
    if (text.size() >= kWritePiece && !write_piece()) return false;
  }
  if (!write_piece()) return false;
  torn_ = false;
  return true;
}

bool OutboxJournal::FileReplaced() const {
  struct stat status {};
  return ::stat(path_.c_str(), &status) != 0 || status.st_dev != device_ || status.st_ino != inode_;
}

void OutboxJournal::ForgetLostFiles() {
  std::set<std::uint64_t> lost{current_};
  for (const auto& [segment, counts] : segments_) {
    std::error_code error;
    if (segment != current_ && !std::filesystem::exists(SealedPath(segment), error)) {
      lost.insert(segment);
    }
  }
  for (Entry& entry : entries_) {
    if (entry.saved && lost.contains(entry.segment)) Unsave(entry);
  }
  for (const std::uint64_t segment : lost) segments_.erase(segment);
  // Whatever now lies at the path is not this journal's: it is not sealed among its files.
  current_has_lines_ = false;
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
    ForgetLostFiles();
    if (!RoomForWrite(0)) return false;
    if (!StartSegment()) return false;
    Note(path_ + " was deleted or replaced: written anew, " + std::to_string(entries_.size()) +
         " frames waiting");
    return true;
  }
  if (fd_ >= 0) {
    if (RoomForWrite(bytes)) return true;
    // Below the floor: once space returns a new file takes what waits in memory.
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  if (!RoomForWrite(bytes)) return false;
  const bool was_failing = !error_.empty();
  if (!StartSegment()) return false;
  if (was_failing) {
    error_.clear();
    Note(path_ + " written again: " + std::to_string(entries_.size()) + " frames waiting");
  }
  return true;
}

bool OutboxJournal::AppendLine(const std::string& line) {
  if (!WriteAll(fd_, line)) {
    Fail("write", errno);
    return false;
  }
  current_bytes_ += line.size();
  current_has_lines_ = true;
  return true;
}

std::string OutboxJournal::Describe(const Entry& entry) const {
  return options_.describe ? options_.describe(entry.form)
                           : "number " + std::to_string(entry.number);
}

std::optional<std::int64_t> OutboxJournal::Mark() const {
  std::optional<std::int64_t> oldest_unsaved;
  if (unsaved_ > 0) {
    for (const Entry& entry : entries_) {
      if (!entry.saved && (!oldest_unsaved || entry.position < *oldest_unsaved)) {
        oldest_unsaved = entry.position;
      }
    }
  }
  return oldest_unsaved ? *oldest_unsaved - 1 : newest_position_;
}

void OutboxJournal::KeepMarkAtLeast(std::int64_t position) {
  if (!newest_position_ || position > *newest_position_) newest_position_ = position;
}

std::optional<OutboxJournal::Entry> OutboxJournal::Append(std::string form, std::int64_t position) {
  std::optional<Entry> dropped;
  if (options_.limit > 0 && entries_.size() >= options_.limit) {
    dropped = entries_.front();
    // One line when it fills, one with the count when it has room again: not one per frame.
    if (dropped_while_full_++ == 0) {
      Note("spool full (" + std::to_string(options_.limit) + " frames): oldest frame, " +
           Describe(*dropped) +
           ", dropped; the frames dropped to make room are counted until there is room again");
    }
    TakeOut(entries_.begin());
  }
  entries_.push_back({next_number_++, std::move(form), 0, false, position});
  if (position > 0) KeepMarkAtLeast(position);
  ++unsaved_;
  Entry& entry = entries_.back();
  const std::string line = FormLine(entry);
  // A journal made whole again has taken the new form with the others.
  if (EnsureWritable(line.size()) && !entry.saved && AppendLine(line)) Saved(entry, current_);
  Compact();
  return dropped;
}

void OutboxJournal::TakeOut(std::deque<Entry>::iterator entry) {
  const std::uint64_t number = entry->number;
  const bool saved = entry->saved;
  if (saved) {
    --segments_[entry->segment].live;
  } else {
    --unsaved_;
  }
  entries_.erase(entry);
  if (!saved) return;
  const std::string line = DoneLine(number);
  if (!EnsureWritable(line.size()) || !AppendLine(line)) unwritten_done_.push_back(number);
}

void OutboxJournal::Remove(std::uint64_t number) {
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), number,
      [](const Entry& entry, std::uint64_t wanted) { return entry.number < wanted; });
  if (found == entries_.end() || found->number != number) return;
  TakeOut(found);
  // Room again once a tenth of the spool is free, so that a spool kept at its limit by a slow
  // server does not say full and room by turns.
  if (dropped_while_full_ > 0 && entries_.size() * 10 <= options_.limit * 9) {
    Note("spool has room again: " + std::to_string(dropped_while_full_) +
         " frames were dropped while it was full");
    dropped_while_full_ = 0;
  }
  Compact();
}

void OutboxJournal::Compact() {
  // Oldest first, so that a done line is never deleted while the form it takes out is kept;
  // deleting needs no write, so it frees room on a full disk too.
  while (!segments_.empty() && segments_.begin()->first != current_ &&
         segments_.begin()->second.live == 0) {
    ::unlink(SealedPath(segments_.begin()->first).c_str());
    segments_.erase(segments_.begin());
  }
  if (fd_ < 0) return;
  if (entries_.empty() && unwritten_done_.empty()) {
    // Nothing waits: the newest file is its comment line alone, cheap, and shows that at a
    // glance; the sealed files hold nothing worth keeping.
    if (current_has_lines_ && ::ftruncate(fd_, static_cast<off_t>(header_.size())) == 0) {
      current_bytes_ = header_.size();
      current_has_lines_ = false;
      segments_[current_] = {};
    }
  }
  if (current_bytes_ >= kSegmentBytes) {
    StartSegment();
    return;
  }
  const auto oldest = segments_.begin();
  if (oldest != segments_.end() && oldest->first != current_ &&
      oldest->second.live * 4 <= oldest->second.forms) {
    const std::uint64_t segment = oldest->first;
    if (StartSegment(segment) && segments_.contains(segment) && segments_[segment].live == 0) {
      Compact();
    }
  }
}

void OutboxJournal::Retry() { EnsureWritable(0); }

std::vector<std::string> OutboxJournal::TakeNotices() {
  std::vector<std::string> notices;
  notices.swap(notices_);
  return notices;
}

std::string UnsavedText(const OutboxJournal& journal) {
  if (journal.Unsaved() == 0) return {};
  return ", " + std::to_string(journal.Unsaved()) + " not saved (" +
         (journal.Error().empty() ? std::string("the free-space floor is reached")
                                  : journal.Error()) +
         ")";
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
