#pragma once
// Reading a SatNOGS export in chunks, for the batch mode, which must not hold a big export in
// memory. The log starts with how many lines the file holds and how many stay after repeats are
// left out, so it is read twice: once from its start to count, then taking the lines oldest
// first: from its end towards its start for an export (newest first), from its start again for
// a file that lists the oldest first (the local mirror of SatNOGS DB). Lines, header
// and repeats are those ReadSatnogsCsv finds in the whole text, wherever the chunks are cut
// (inside a line, between the CR and LF of a line end).
//   "hdr\r\nT2|B\r\nT2|B\nT1|A"  => counted 3 lines, 2 kept; taken "T1|A", then "T2|B"
// A line over kSatnogsLineLimit is never held whole: both passes keep at most the limit of it and
// count the rest, so a line of any length costs time in its length and memory in the limit.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "sources/chunked_file.hpp"
#include "sources/open_outcome.hpp"
#include "sources/satnogs_csv.hpp"
#include "sources/stream_log.hpp"

namespace sources {

// The first pass: the lines of an export's text handed over in chunks from its start.
class ExportLineCounter final {
 public:
  // on_kept(line, length) sees each line after the header that Kept() counts, in the file's
  // order; a line over kSatnogsLineLimit as its first characters with its length.
  using OnKept = std::function<void(std::string_view line, std::uint64_t length)>;
  explicit ExportLineCounter(OnKept on_kept = {}) : on_kept_(std::move(on_kept)) {}

  void Feed(std::string_view chunk);
  // The end of the text: a last line without a line end is counted now.
  void Finish();

  // Whether the first line is a header (it does not start with a time).
  bool HasHeader() const { return has_header_; }
  // Lines after the header (positions 1 to n), and those of them that stay when a line equal
  // to the one before it is left out.
  long long Lines() const { return lines_; }
  long long Kept() const { return kept_; }
  // The characters held for a line that lies across chunks: never more than the line limit.
  std::size_t HeldBytes() const { return partial_.size(); }
  // Whether the file lists its frames oldest first (ListsOldestFirst of its first and last lines
  // with a time).
  bool OldestFirst() const { return ListsOldestFirst(first_time_, last_time_); }

 private:
  void TakeLine(std::string_view line, std::uint64_t length);
  void AddToPartial(std::string_view piece);

  std::string partial_;               // a line that a chunk ended in, up to the line limit
  std::uint64_t partial_length_ = 0;  // its whole length
  bool last_too_long_ = false;        // the line kept last was over the limit
  bool after_cr_ = false;             // the last line ended in CR: an LF that follows belongs to it
  bool seen_first_ = false;
  bool has_header_ = false;
  std::string last_kept_;
  std::string first_time_;  // the time of the first and the last line that start with one
  std::string last_time_;
  OnKept on_kept_;
  long long lines_ = 0;
  long long kept_ = 0;
};

// The second pass: the lines of an export's text from its last to its first, the text handed
// over in chunks from its end. visit(line, is_first_line, length) sees every line
// SplitExportLines gives, in reverse order; a line lying across chunks is handed over whole, one
// over kSatnogsLineLimit as an empty text with its length.
class ReverseExportLines final {
 public:
  using Visit =
      std::function<void(std::string_view line, bool is_first_line, std::uint64_t length)>;

  explicit ReverseExportLines(Visit visit) : visit_(std::move(visit)) {}

  // The chunk that lies right before everything fed so far.
  void FeedPreceding(std::string_view chunk);
  // The start of the text is reached: the first line is handed over.
  void Finish();
  // The characters held for a line that lies across chunks: never more than the line limit.
  std::size_t HeldBytes() const { return held_; }

 private:
  void Emit(std::string_view line, bool is_first_line, std::uint64_t length);
  void AddToTail(std::string_view piece);
  // The line whose end part is in the tail, starting with `head`.
  void EmitWithTail(std::string_view head, bool is_first_line);

  Visit visit_;
  // The end part of a line whose line end has been seen, not yet its start: its pieces in the
  // order they came (the last one is the leftmost), up to the line limit, and its whole length.
  std::vector<std::string> tail_;
  std::size_t held_ = 0;
  std::uint64_t tail_length_ = 0;
  std::string line_;                // a line put together across chunks
  bool last_segment_ = true;        // after the file's last line end: no line when it is empty
  bool lf_at_chunk_start_ = false;  // a CR that ends the chunk before pairs with this LF
};

// Reads an opened export as ReadSatnogsCsv reads the whole file (summaries, lines, records,
// log to `log`), calling `on_beacon` after every beacon decoded. The end-of-file actions are
// the caller's. A read that fails gives its reason in the outcome's error; what was taken
// before it stays.
FileOutcome ReadSatnogsStream(core::Session& session, ChunkedFile& file, StreamLog& log,
                              std::function<void()> on_beacon);

}  // namespace sources
