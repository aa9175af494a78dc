#include "forwarding/sids_spool.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "sources/byte_file.hpp"

namespace forwarding {

namespace {

// Rewriting costs as much as the waiting forms; doing it only when the done lines are more than
// twice that (and not a handful), or when nothing waits, keeps the cost per form constant.
constexpr std::size_t kRewriteSlack = 1024;

std::optional<std::uint64_t> Number(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

void MakeParentFolder(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ignored;  // a folder that cannot be made shows as the open's failure
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
}

std::string FormLine(const SidsSpool::Entry& entry) {
  return "F " + std::to_string(entry.number) + " " + entry.form + "\n";
}

}  // namespace

SidsSpool::SidsSpool(std::string path, std::string_view title, std::size_t limit)
    : path_(std::move(path)), header_("# tlm-decoder SiDS spool for "), limit_(limit) {
  // The title comes from conf.ini: a line end in it would make a line of its own.
  for (const char c : title) header_ += c == '\n' || c == '\r' ? ' ' : c;
  header_ += '\n';
  Load();
  Rewrite();
}

SidsSpool::~SidsSpool() {
  if (fd_ >= 0) ::close(fd_);
}

void SidsSpool::Load() {
  const sources::FileBytes file = sources::ReadByteFile(path_);
  if (!file.Read()) {
    if (!file.missing) error_ = "cannot read " + path_ + ": " + file.error;
    return;
  }
  std::vector<Entry> found;
  std::unordered_set<std::uint64_t> done;
  std::string_view text = file.bytes;
  while (!text.empty()) {
    const auto end = text.find('\n');
    if (end == std::string_view::npos) {  // cut short by a kill: never trusted
      ++damaged_lines_;
      break;
    }
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.starts_with("F ")) {
      const auto blank = line.find(' ', 2);
      const auto number =
          blank == std::string_view::npos ? std::nullopt : Number(line.substr(2, blank - 2));
      const std::string_view form =
          blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
      // Numbers only grow; a form holds no blank.
      if (number && *number >= next_number_ && !form.empty() &&
          form.find(' ') == std::string_view::npos) {
        found.push_back({*number, std::string(form)});
        next_number_ = *number + 1;
        continue;
      }
    } else if (line.starts_with("D ")) {
      if (const auto number = Number(line.substr(2))) {
        done.insert(*number);
        continue;
      }
    }
    ++damaged_lines_;
  }
  for (Entry& entry : found) {
    if (!done.contains(entry.number)) entries_.push_back(std::move(entry));
  }
  while (entries_.size() > limit_) entries_.pop_front();
}

void SidsSpool::Fail(std::string_view what, int error) {
  if (error_.empty()) {
    error_ = "cannot " + std::string(what) + " " + path_ + ": " + std::strerror(error);
  }
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void SidsSpool::Rewrite() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!error_.empty()) return;  // a file that could not be read is not replaced
  MakeParentFolder(path_);
  const std::string temporary = path_ + ".new";
  const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (out < 0) return Fail("write", errno);
  std::string text = header_;
  for (const Entry& entry : entries_) {
    text += FormLine(entry);
    if (text.size() >= (1U << 16)) {
      if (!WriteAll(out, text)) break;
      text.clear();
    }
  }
  // The new journal replaces the old one only once it is whole on the disk.
  const bool written = WriteAll(out, text) && ::fsync(out) == 0;
  const int write_error = errno;
  ::close(out);
  if (!written) {
    ::unlink(temporary.c_str());
    return Fail("write", write_error);
  }
  if (::rename(temporary.c_str(), path_.c_str()) != 0) return Fail("replace", errno);
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd_ < 0) return Fail("open", errno);
  dead_lines_ = 0;
}

void SidsSpool::AppendLine(const std::string& line) {
  if (fd_ < 0) return;
  if (!WriteAll(fd_, line)) Fail("write", errno);
}

std::optional<SidsSpool::Entry> SidsSpool::Append(std::string form) {
  std::optional<Entry> dropped;
  if (limit_ > 0 && entries_.size() >= limit_) {
    dropped = entries_.front();
    Remove(dropped->number);
  }
  entries_.push_back({next_number_++, std::move(form)});
  AppendLine(FormLine(entries_.back()));
  return dropped;
}

void SidsSpool::Remove(std::uint64_t number) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [number](const Entry& entry) { return entry.number == number; });
  if (found == entries_.end()) return;
  entries_.erase(found);
  AppendLine("D " + std::to_string(number) + "\n");
  dead_lines_ += 2;  // the form's line and its done line
  // With nothing left the new journal is its title line alone: cheap, and the file then shows
  // that nothing waits.
  if (fd_ >= 0 && (entries_.empty() || dead_lines_ > 2 * entries_.size() + kRewriteSlack)) {
    Rewrite();
  }
}

SpoolLock::SpoolLock(const std::string& path) {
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

SpoolLock::~SpoolLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace forwarding
