#pragma once
// The journal of one destination of the outbox (a SiDS server, the MQTT broker, the InfluxDB
// database): the entries still to be delivered to it, kept in a file of the capture folder so
// that nothing is lost while the destination is away or the program is stopped. An entry (a
// SiDS form, a beacon's JSON object, a line-protocol point: always one line of text) is appended
// before it is first sent and taken out only when the destination has acknowledged it (or
// refused it for good); the next start delivers what is left. An entry on its way when the
// program is killed is sent again by the next start, so a destination may get it twice.
//
// The journal is a few files of lines, each line appended and handed to the system on its own:
//   # tlm-decoder SiDS spool for https://db.satnogs.org/api/telemetry/
//   F 1 noradID=99001&source=DL1ABC&timestamp=...      form 1, to deliver
//   F 2 noradID=99001&source=DL1ABC&timestamp=...
//   D 1                                                form 1 is done with
// => form 2 waits. Lines are appended to the file at the spool's path; once it holds about
// kSegmentBytes it is sealed (renamed to "<path>.<n>", n growing) and a new one begun, and a
// program that opens the spool seals what an earlier run left there (one file of this layout is
// all earlier versions wrote, and is read the same way):
//   sids-spool-1f0c3e5a9d2b4c77.txt.3  sids-spool-1f0c3e5a9d2b4c77.txt.4  sids-spool-....txt
// A sealed file is deleted once every form of it and of the older ones is done with, which
// needs no room on the disk; the oldest one, when only a few of its forms still wait (one a
// server keeps refusing), has those copied into a new file first: at most a sealed file's size.
// Nothing ever needs room for a second copy of what waits. With nothing waiting the newest file
// is cut back to its comment line and the others are deleted. Opening reads every file, oldest
// first: a form line counts when its number grows within its file (a copied form keeps its
// number), a done line takes out its form wherever it is. A line cut short by a kill (the last
// one, without its line end) or damaged otherwise is ignored and counted, never trusted.
//
// The spool never silently stops keeping forms. Whenever the journal cannot be written (a write
// fails, the folder or file was deleted or replaced, the folder's free space is below the floor)
// the forms wait in memory, at most the spool's limit of them, and every later append and every
// Retry tries again; once it works a new file is begun with the forms and done lines that were
// not written (as many as fit: what is written stays written). What is still only in memory
// when the program ends is lost to this journal: Unsaved() counts it and Error() says why, and
// the destination's capture mark (capture_mark.hpp) queues it again from the captures. Each
// change is one notice (TakeNotices), and so is a full spool:
//   cannot write /caps/sids-spool-1f0c3e5a9d2b4c77.txt: No space left on device; frames wait
//     in memory (at most 100000) until it can be written
//   /caps/sids-spool-1f0c3e5a9d2b4c77.txt written again: 12 frames waiting
//   /caps/sids-spool-1f0c3e5a9d2b4c77.txt was deleted or replaced: written anew, 3 frames waiting
//   spool paused: /caps/ has 311 MB free, less than 512 MB; frames wait in memory ...
//   spool resumed: /caps/ has 2048 MB free
//   spool full (100000 frames): oldest frame, of 2026-12-13T10:11:12.005Z, dropped; ...
//   spool has room again: 57 frames were dropped while it was full

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/free_space_floor.hpp"

namespace forwarding {

struct SpoolOptions {
  static constexpr std::size_t kDefaultLimit = 100000;
  // The most forms kept, in the file and in memory alike.
  std::size_t limit = kDefaultLimit;
  // The free-space floor of the spool's folder (MIN_FREE_MB); 0: none.
  std::uint64_t min_free_bytes = 0;
  // The free bytes of a folder; the system's answer when empty.
  std::function<std::optional<std::uint64_t>(const std::string& folder)> free_bytes;
  // Writes to a file descriptor as ::write does (which it is when empty): a test fails it.
  std::function<ssize_t(int fd, const char* bytes, std::size_t count)> write;
  // What the comment line at the top calls the file: "# tlm-decoder SiDS spool for <title>".
  std::string journal_name = "SiDS spool";
  // How log lines name a form ("of 2026-12-13T10:11:12.005Z"); "number 12" when empty.
  std::function<std::string(const std::string& form)> describe;
};

class OutboxJournal final {
 public:
  static constexpr std::size_t kDefaultLimit = SpoolOptions::kDefaultLimit;

  // About the size of one file of the journal: what a compaction writes at most.
  static constexpr std::size_t kSegmentBytes = std::size_t{256} << 10;

  struct Entry {
    std::uint64_t number = 0;
    std::string form;
    std::uint64_t segment = 0;  // the file that holds its line, when saved
    bool saved = false;         // its line is in the journal
    std::int64_t position = 0;  // its beacon's capture position (reception time), this run only
  };

  // Reads what an earlier run left at `path` (and in the sealed files beside it) and begins a
  // new file there; `title` goes into the comment line at the top of each file.
  OutboxJournal(std::string path, std::string_view title, SpoolOptions options);
  OutboxJournal(std::string path, std::string_view title, std::size_t limit = kDefaultLimit);
  ~OutboxJournal();
  OutboxJournal(const OutboxJournal&) = delete;
  OutboxJournal& operator=(const OutboxJournal&) = delete;

  // Appends a form, of the beacon captured at `position` (its reception time). When the spool is
  // full the oldest form makes room: it is given back.
  std::optional<Entry> Append(std::string form, std::int64_t position = 0);
  // The capture mark the journal has earned (capture_mark.hpp): every beacon captured up to it is
  // in the file or delivered, so it stops before the oldest form kept in memory only. None
  // before the first beacon.
  std::optional<std::int64_t> Mark() const;
  // A position whose beacon is in the journal or delivered without an Append of this run (the
  // mark read at the start, a beacon found there already): the mark never goes below it.
  void KeepMarkAtLeast(std::int64_t position);
  // The oldest waiting form; none when nothing waits.
  const Entry* Front() const { return entries_.empty() ? nullptr : &entries_.front(); }
  // The waiting form in place `index` (0 the oldest), below Size().
  const Entry& At(std::size_t index) const { return entries_[index]; }
  // Takes form `number` out; nothing happens when it is no longer there.
  void Remove(std::uint64_t number);
  // Tries again to write a journal that could not be written, and looks whether the file is
  // still the one written; a timer calls it while nothing else happens.
  void Retry();

  std::size_t Size() const { return entries_.size(); }
  // The waiting forms that are in memory only: the journal could not take them (yet).
  std::size_t Unsaved() const { return unsaved_; }
  // Lines of the file found at the start that were damaged or cut short.
  std::size_t DamagedLines() const { return damaged_lines_; }
  // Why the file cannot be read or written now, "" while it can. The forms are still kept in
  // memory then, and still delivered in this run.
  const std::string& Error() const { return error_; }
  // Whether the journal holds every waiting form.
  bool Writing() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }
  // The changes worth a log line since the last call, oldest first.
  std::vector<std::string> TakeNotices();

 private:
  struct Segment {
    std::size_t forms = 0;  // form lines in its file
    std::size_t live = 0;   // waiting forms whose saved line is in it
  };

  void Load();
  std::string SealedPath(std::uint64_t segment) const;
  // Seals the file at the path (or deletes it when it holds no line worth keeping) and begins a
  // new one with the done lines and forms not yet written, and the forms of `carry_from`.
  bool StartSegment(std::optional<std::uint64_t> carry_from = std::nullopt);
  bool WriteAll(int fd, std::string_view bytes);
  // Writes `line` to the newest file, open for it; whether it is there.
  bool AppendLine(const std::string& line);
  // Takes a form out of memory, and out of the journal by its done line.
  void TakeOut(std::deque<Entry>::iterator entry);
  void Fail(std::string_view what, int error);
  // Makes the journal whole again when it can; whether it can be appended to.
  bool EnsureWritable(std::size_t bytes);
  bool FileReplaced() const;
  // Forms whose file is gone are kept in memory, to be written again.
  void ForgetLostFiles();
  bool RoomForWrite(std::size_t bytes);
  void Saved(Entry& entry, std::uint64_t segment);
  void Unsave(Entry& entry);
  // Deletes what no longer holds a waiting form, seals a full file, copies the few forms of the
  // oldest file forward.
  void Compact();
  std::string Describe(const Entry& entry) const;
  void Note(std::string line) { notices_.push_back(std::move(line)); }

  std::string path_;
  std::string folder_;
  std::string header_;
  SpoolOptions options_;
  std::deque<Entry> entries_;
  std::uint64_t next_number_ = 1;
  std::map<std::uint64_t, Segment> segments_;  // the sealed files and the newest (current_)
  std::uint64_t current_ = 1;                  // the number the file at the path gets when sealed
  std::size_t current_bytes_ = 0;
  bool current_has_lines_ = false;  // whether the file at the path holds more than its comment
  bool torn_ = false;               // a write to it failed: it may end inside a line
  std::vector<std::uint64_t> unwritten_done_;
  std::size_t unsaved_ = 0;
  std::size_t damaged_lines_ = 0;
  int fd_ = -1;
  dev_t device_ = 0;  // of the file fd_ writes, to notice when the path names another one
  ino_t inode_ = 0;
  bool read_failed_ = false;  // a file that could not be read is never replaced
  std::string error_;
  sources::FreeSpaceFloor floor_;
  std::uint64_t dropped_while_full_ = 0;
  std::optional<std::int64_t> newest_position_;  // of the beacons appended or kept
  std::vector<std::string> notices_;
};

// ", 12 not saved (<why>)" for a journal with waiting forms it could not take, "" otherwise: what
// the queue lines add, so that a stop names what it loses.
std::string UnsavedText(const OutboxJournal& journal);

// Keeps a second program from working on the spools of the same folder, which would deliver
// their forms twice: an advisory lock on `path`, held while the object lives.
class OutboxLock final {
 public:
  explicit OutboxLock(const std::string& path);
  ~OutboxLock();
  OutboxLock(const OutboxLock&) = delete;
  OutboxLock& operator=(const OutboxLock&) = delete;
  bool Held() const { return fd_ >= 0; }
  // Why it is not held.
  const std::string& Error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

}  // namespace forwarding
