#include "sources/satnogs_mirror.hpp"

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

#include "core/date_time.hpp"
#include "sources/byte_file.hpp"
#include "sources/satnogs_csv.hpp"

namespace sources {

namespace {

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr std::string_view kHexDigits = "0123456789ABCDEF";

std::int64_t DayOf(std::int64_t time_ms) {
  return time_ms >= 0 ? time_ms / kDayMs : -((-time_ms + kDayMs - 1) / kDayMs);
}

void AppendDigits(std::string& out, int value, int width) {
  char digits[12];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, width - (end - digits))), '0');
  out.append(digits, end);
}

// "yyyy-MM-dd" (date only) or "yyyy-MM-dd HH:mm:ss".
void AppendTime(std::string& out, std::int64_t seconds, bool with_time) {
  const core::CivilTime c = core::ToCivil(core::DateTime{seconds});
  AppendDigits(out, c.year, 4);
  out += '-';
  AppendDigits(out, c.month, 2);
  out += '-';
  AppendDigits(out, c.day, 2);
  if (!with_time) return;
  out += ' ';
  AppendDigits(out, c.hour, 2);
  out += ':';
  AppendDigits(out, c.minute, 2);
  out += ':';
  AppendDigits(out, c.second, 2);
}

std::int64_t FloorSeconds(std::int64_t time_ms) {
  return time_ms >= 0 ? time_ms / 1000 : -((-time_ms + 999) / 1000);
}

// The identity of a frame in the mirror: "yyyy-MM-dd HH:mm:ss|HEX", the time to the second as
// the file keeps it and the bytes in upper-case hex.
std::string FrameKey(const SatnogsFrame& frame) {
  std::string key;
  key.reserve(kSatnogsTimeLength + 1 + 2 * frame.bytes.size());
  AppendTime(key, FloorSeconds(frame.time_ms), true);
  key += '|';
  for (const std::uint8_t byte : frame.bytes) {
    key += kHexDigits[byte >> 4];
    key += kHexDigits[byte & 0x0F];
  }
  return key;
}

// The observer goes into a field of a "|"-separated line: a separator or a line end in it would
// cut the line, so such characters become "_".
void AppendObserver(std::string& out, std::string_view observer) {
  for (const char c : observer) {
    out += (c == '|' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '_' : c;
  }
}

// The line of a frame, LF included, whose key is `key`.
std::string FrameLine(const std::string& key, const SatnogsFrame& frame) {
  std::string line = key;
  line += '|';
  if (frame.observation_id >= 0) line += std::to_string(frame.observation_id);
  line += '|';
  AppendObserver(line, frame.observer);
  line += '\n';
  return line;
}

// A mirror line has its four fields; a line without them is the cut end of a killed run.
bool IsMirrorLine(std::string_view line) {
  return StartsWithSatnogsTime(line) && std::count(line.begin(), line.end(), '|') >= 3;
}

std::string KeyOfLine(std::string_view line) {
  std::string key(line.substr(0, kSatnogsTimeLength + 1));
  for (const char c : SatnogsHexField(line)) {
    key += static_cast<char>(c >= 'a' && c <= 'f' ? c - 'a' + 'A' : c);
  }
  return key;
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string Failure(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

bool FsyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// An exclusive lock on a folder, held while it lives.
class FolderLock final {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0 && ::flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The frames of one day, new to the batch, with their keys, oldest first.
struct NewLine {
  std::int64_t time_ms;
  std::string key;
  const SatnogsFrame* frame;
};

}  // namespace

// One day file as read when first touched, and kept in step with what this mirror writes.
struct SatnogsMirror::Day {
  std::string path;
  std::string text;                      // the file's bytes (for a rewrite in time order)
  std::unordered_set<std::string> keys;  // of the whole mirror lines
  std::string newest;                    // the newest line's "yyyy-MM-dd HH:mm:ss"
  bool ends_in_line_end = true;          // false after a run killed mid-write
  std::string error;                     // why a day file that is there could not be read
  // The file as this mirror last read or wrote it (inode, size): another writer's change (a
  // window's fetch beside the recorder's sync) makes it read again.
  std::pair<ino_t, off_t> seen{0, 0};

  std::pair<ino_t, off_t> Identity() const {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return {0, 0};
    return {status.st_ino, status.st_size};
  }

  void Read() {
    FileBytes file = ReadByteFile(path);
    if (!file.Read() && !file.missing) error = "cannot read " + path + ": " + file.error;
    text = file.Read() ? std::move(file.bytes) : std::string();
    ends_in_line_end = text.empty() || text.back() == '\n';
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      if (end == std::string_view::npos) break;  // the partial line of a killed run
      std::string_view line = rest.substr(0, end);
      rest.remove_prefix(end + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!IsMirrorLine(line)) continue;
      keys.insert(KeyOfLine(line));
      newest = std::max(newest, std::string(line.substr(0, kSatnogsTimeLength)));
    }
    seen = Identity();
  }
};

SatnogsMirror::SatnogsMirror(std::string folder, std::uint32_t norad)
    : folder_(std::move(folder)), norad_(norad) {}

std::shared_ptr<SatnogsMirror::Day> SatnogsMirror::Touch(std::int64_t day) {
  auto found = days_.find(day);
  if (found != days_.end()) {
    if (found->second->seen == found->second->Identity()) return found->second;
    days_.erase(found);
  }
  auto held = std::make_shared<Day>();
  held->path = folder_ + "/satnogs-" + std::to_string(norad_) + "-";
  AppendTime(held->path, day * (kDayMs / 1000), false);
  held->path += ".csv";
  held->Read();
  return days_.emplace(day, std::move(held)).first->second;
}

namespace {

// Appends `lines` (whole lines, one write) to the file, on a new line when it ends without one.
std::string AppendLines(const std::string& path, bool ends_in_line_end, std::string lines) {
  if (!ends_in_line_end) lines.insert(lines.begin(), '\n');
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Failure("cannot open", path);
  std::string failure;
  if (!WriteAll(fd, lines)) {
    failure = Failure("cannot write", path);
  } else if (::fsync(fd) != 0) {
    failure = Failure("cannot sync", path);
  }
  ::close(fd);
  return failure;
}

// Writes `text` as the file's new content through a temporary file renamed over it, so that the
// file is at every moment either the old one or the new one.
std::string ReplaceFile(const std::string& folder, const std::string& path,
                        const std::string& text) {
  const std::string name = std::filesystem::path(path).filename().string();
  const std::string temporary = folder + "/." + name + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return Failure("cannot open", temporary);
  std::string failure;
  if (!WriteAll(fd, text)) {
    failure = Failure("cannot write", temporary);
  } else if (::fsync(fd) != 0) {
    failure = Failure("cannot sync", temporary);
  }
  ::close(fd);
  if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    failure = Failure("cannot replace", path);
  }
  if (!failure.empty()) {
    ::unlink(temporary.c_str());
    return failure;
  }
  if (!FsyncFolder(folder)) return Failure("cannot sync", folder);
  return {};
}

// The file's lines with the new ones placed in time order: each new line before the first held
// line of a later second (after those of its own second); held lines keep their order and bytes.
std::string MergeInTimeOrder(std::string_view held, const std::vector<NewLine>& lines) {
  std::string out;
  out.reserve(held.size() + lines.size() * 600 + 1);
  std::size_t next = 0;
  while (!held.empty()) {
    const std::size_t end = held.find('\n');
    const std::string_view line = held.substr(0, end);
    if (IsMirrorLine(line)) {
      const std::string_view second = line.substr(0, kSatnogsTimeLength);
      for (; next < lines.size() &&
             std::string_view(lines[next].key).substr(0, kSatnogsTimeLength) < second;
           ++next) {
        out += FrameLine(lines[next].key, *lines[next].frame);
      }
    }
    out.append(line);
    out += '\n';
    if (end == std::string_view::npos) break;
    held.remove_prefix(end + 1);
  }
  for (; next < lines.size(); ++next) out += FrameLine(lines[next].key, *lines[next].frame);
  return out;
}

}  // namespace

MirrorAdded SatnogsMirror::Add(const std::vector<SatnogsFrame>& frames) {
  MirrorAdded result;
  std::map<std::int64_t, std::vector<const SatnogsFrame*>> by_day;
  for (const SatnogsFrame& frame : frames) by_day[DayOf(frame.time_ms)].push_back(&frame);
  if (by_day.empty()) return result;
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  if (error) {
    result.failure = "cannot create " + folder_ + ": " + error.message();
    return result;
  }
  // One writer at a time in the folder: the recorder's sync and a window's fetch may share it.
  // The folder itself is locked, so no file of another name is ever put in it.
  const FolderLock lock(folder_);
  if (!lock.Held()) {
    result.failure = Failure("cannot lock", folder_);
    return result;
  }
  // Days of earlier Adds that this one does not touch are let go.
  std::erase_if(days_, [&](const auto& held) { return !by_day.contains(held.first); });
  for (auto& [day_number, day_frames] : by_day) {
    std::stable_sort(
        day_frames.begin(), day_frames.end(),
        [](const SatnogsFrame* a, const SatnogsFrame* b) { return a->time_ms < b->time_ms; });
    const std::shared_ptr<Day> day = Touch(day_number);
    if (!day->error.empty()) {
      result.failure = day->error;
      days_.erase(day_number);
      return result;
    }
    std::vector<NewLine> lines;
    for (const SatnogsFrame* frame : day_frames) {
      std::string key = FrameKey(*frame);
      if (!day->keys.insert(key).second) {
        ++result.held_already;
        continue;
      }
      lines.push_back({frame->time_ms, std::move(key), frame});
    }
    if (lines.empty()) continue;
    const std::string_view oldest_new =
        std::string_view(lines.front().key).substr(0, kSatnogsTimeLength);
    std::string failure;
    if (oldest_new >= day->newest) {
      std::string text;
      for (const NewLine& line : lines) text += FrameLine(line.key, *line.frame);
      failure = AppendLines(day->path, day->ends_in_line_end, text);
      if (failure.empty()) {
        if (!day->ends_in_line_end) day->text += '\n';
        day->text += text;
        day->ends_in_line_end = true;
      }
    } else {
      // A late upload older than the day's newest line: the day is written again in time order.
      std::string text = MergeInTimeOrder(day->text, lines);
      failure = ReplaceFile(folder_, day->path, text);
      if (failure.empty()) {
        day->text = std::move(text);
        day->ends_in_line_end = true;
      }
    }
    if (!failure.empty()) {
      // What this Add believed written may not be: the day is read again next time.
      days_.erase(day_number);
      result.failure = std::move(failure);
      return result;
    }
    day->seen = day->Identity();
    day->newest = std::max(day->newest, lines.back().key.substr(0, kSatnogsTimeLength));
    result.added += lines.size();
    result.files.push_back(day->path);
  }
  return result;
}

std::optional<std::int64_t> SatnogsMirror::NewestHeldMs() const {
  const std::string prefix = "satnogs-" + std::to_string(norad_) + "-";
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
    const std::string name = entry.path().filename().string();
    // satnogs-<NORAD>-yyyy-MM-dd.csv
    if (name.size() != prefix.size() + 14 || !name.starts_with(prefix) || !name.ends_with(".csv")) {
      continue;
    }
    if (!StartsWithSatnogsTime(name.substr(prefix.size(), 10) + " 00:00:00")) continue;
    names.push_back(name);
  }
  // The newest day that holds a frame answers; an emptied day file leaves the one before.
  std::sort(names.rbegin(), names.rend());
  for (const std::string& name : names) {
    Day day;
    day.path = folder_ + "/" + name;
    day.Read();
    if (day.newest.empty()) continue;
    const core::CivilTime c{
        std::stoi(day.newest.substr(0, 4)),  std::stoi(day.newest.substr(5, 2)),
        std::stoi(day.newest.substr(8, 2)),  std::stoi(day.newest.substr(11, 2)),
        std::stoi(day.newest.substr(14, 2)), std::stoi(day.newest.substr(17, 2))};
    return core::FromCivil(c).seconds * 1000;
  }
  return std::nullopt;
}

}  // namespace sources
