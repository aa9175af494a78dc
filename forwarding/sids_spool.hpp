#pragma once
// The spool of one SiDS server: the forms still to be delivered to it, kept in a file of the
// capture folder so that nothing is lost while the server is away or the program is stopped.
// A form is appended before it is first sent and taken out only when the server has accepted
// it (or refused it for good); the next start delivers what is left, each form once.
//
// The file is a journal of lines, each appended and handed to the system on its own:
//   # tlm-decoder SiDS spool for https://db.satnogs.org/api/telemetry/
//   F 1 noradID=99001&source=DL1ABC&timestamp=...      form 1, to deliver
//   F 2 noradID=99001&source=DL1ABC&timestamp=...
//   D 1                                                form 1 is done with
// => form 2 waits. Opening the spool reads the journal and writes it anew (under a temporary
// name, then renamed over it) with the waiting forms only; the same happens when done lines
// outgrow the waiting forms, and when the last waiting form is done with. A line cut short by a
// kill (the last one, without its line end) or damaged otherwise is ignored and counted, never
// trusted.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace forwarding {

class SidsSpool final {
 public:
  static constexpr std::size_t kDefaultLimit = 100000;

  struct Entry {
    std::uint64_t number = 0;
    std::string form;
  };

  // Reads what an earlier run left at `path` and rewrites it without its done lines; `title`
  // goes into the comment line at its top. At most `limit` forms are kept.
  SidsSpool(std::string path, std::string_view title, std::size_t limit = kDefaultLimit);
  ~SidsSpool();
  SidsSpool(const SidsSpool&) = delete;
  SidsSpool& operator=(const SidsSpool&) = delete;

  // Appends a form. When the spool is full the oldest form makes room: it is given back.
  std::optional<Entry> Append(std::string form);
  // The oldest waiting form; none when nothing waits.
  const Entry* Front() const { return entries_.empty() ? nullptr : &entries_.front(); }
  // Takes form `number` out; nothing happens when it is no longer there.
  void Remove(std::uint64_t number);

  std::size_t Size() const { return entries_.size(); }
  // Lines of the file found at the start that were damaged or cut short.
  std::size_t DamagedLines() const { return damaged_lines_; }
  // Why the file could not be read or written, "" while it can. The forms are still kept in
  // memory then, and still delivered in this run.
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  void Load();
  void Rewrite();
  void AppendLine(const std::string& line);
  void Fail(std::string_view what, int error);

  std::string path_;
  std::string header_;
  std::size_t limit_;
  std::deque<Entry> entries_;
  std::uint64_t next_number_ = 1;
  std::size_t dead_lines_ = 0;  // lines of the file that no longer stand for a waiting form
  std::size_t damaged_lines_ = 0;
  int fd_ = -1;
  std::string error_;
};

// Keeps a second program from working on the spools of the same folder, which would deliver
// their forms twice: an advisory lock on `path`, held while the object lives.
class SpoolLock final {
 public:
  explicit SpoolLock(const std::string& path);
  ~SpoolLock();
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Why it is not held.
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace forwarding
