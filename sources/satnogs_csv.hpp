#pragma once
// Reading a SatNOGS DB frames export into the session. One frame per line, in time order; lines
// end in CR LF, LF or CR, mixed as they come (the file is never rewritten to one form); the
// reception time in characters 1 to 19, one separator, then the frame in hex up to the next "|"
// (newer exports add "|observation_id|observer"). A first line that does not start with a time is a
// header.
//   "2022-07-20 10:11:12|96A4...00|4123|DL0ABC\r\n" (504 hex digits)
//     => CurrentRxTime "2022-07-20 10:11:12", FrameLog "2022-07-20 10:11:12 | 252 -> <byte 17>",
//        one record
// The lines are taken oldest first, consecutive repeats once: from the end of the file towards
// its start, as exports list the newest frame first, or from its start when its first line with
// a time is older than its last one (the local mirror of SatNOGS DB writes oldest first). Only
// 252-byte frames decode. In the four-field form the observer names the beacon's receiver,
// "satnogs:<observer>", as a live source names it; the two-field form leaves it unnamed.
//   "2022-07-20 10:11:12|96A4...00|4123|DL0ABC" => receiver "satnogs:DL0ABC"
// A line longer than kSatnogsLineLimit (a real one is some 600 characters) is no frame: it is
// skipped with a log line that says so, counted, never held whole by the streaming reader, and
// never taken for a repeat of another line.
//   (a line of 400000000 characters) => "line of 400000000 characters skipped: over 65536"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"
#include "sources/open_outcome.hpp"

namespace sources {

inline constexpr std::size_t kSatnogsBeaconLength = 252;
inline constexpr std::size_t kSatnogsTimeLength = 19;
inline constexpr int kSatnogsYieldInterval = 100;
inline constexpr std::size_t kSatnogsLineLimit = 65536;

// What a receiver heard from SatNOGS DB is named after its observer with this prefix.
inline constexpr std::string_view kSatnogsReceiverPrefix = "satnogs:";
// The receiver names SatNOGS observers may take; the rest of the 255 stay for the station's own
// receivers. Further observers are one receiver, kSatnogsOtherStations.
inline constexpr std::size_t kSatnogsReceiverNames = 224;
inline constexpr std::string_view kSatnogsOtherStations = "satnogs:(other stations)";

// Reads one export file whole, yielding to the event loop at the start and at every 100th line,
// and tells what it gave. An unreadable file logs both summaries with -1, takes no line and
// gives its reason. The end-of-file actions run in every case.
FileOutcome ReadSatnogsCsv(core::Session& session, const std::string& path);

// The same over text already in memory (the path stays empty).
FileOutcome ReadSatnogsText(core::Session& session, std::string_view text);

class StreamLog;

// The lines of an export handed over one at a time, for a reader that streams the file instead
// of holding it: the summaries first, then the kept lines oldest first, each taken as
// ReadSatnogsCsv takes it (reception time, frame, log line to `log`, record, a yield every 100th
// place). `on_beacon` runs after every beacon decoded, while its record is the store's newest.
// Header, repeats and the end-of-file actions are the caller's.
class SatnogsLineTaker final {
 public:
  SatnogsLineTaker(core::Session& session, StreamLog& log, std::function<void()> on_beacon);
  SatnogsLineTaker(const SatnogsLineTaker&) = delete;
  SatnogsLineTaker& operator=(const SatnogsLineTaker&) = delete;
  ~SatnogsLineTaker();

  // "records from SatNOGS: <in_file>" and "after removing duplicates: <kept>".
  void Summaries(long long in_file, long long kept);
  // The kept line in `place` (kept lines counted from 1 at the newest, so the oldest line comes
  // first with the highest place).
  void Take(std::string_view line, std::size_t place);
  // A kept line over kSatnogsLineLimit, of `length` characters, in `place`.
  void TakeTooLong(std::uint64_t length, std::size_t place);
  long long Beacons() const;
  long long TooLong() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The lines of an export's text: split at every CR LF, LF or CR; a line end at the very end
// starts no further line.
//   "a\r\nb\nc\rd" => {"a", "b", "c", "d"}      "a\n\nb\n" => {"a", "", "b"}
std::vector<std::string_view> SplitExportLines(std::string_view text);

// `lines` holds positions 0 to n; the result holds the texts of positions 1 to n, each left out
// when it equals the one kept before it (a line over kSatnogsLineLimit equals none) (result[0] is
// position 1). Position 0 is never taken over, which is where a reader puts the header or a
// placeholder. nullopt when n is below 1. RecordCounter ends up showing n.
std::optional<std::vector<std::string_view>> RemoveRepeats(std::span<const std::string_view> lines,
                                                           core::DisplayModel& display);

// Whether a line starts with "yyyy-MM-dd HH:mm:ss" (digits and separators in place).
bool StartsWithSatnogsTime(std::string_view line);

// The hex field of a line: from character 21 up to the next "|" or the line's end.
std::string_view SatnogsHexField(std::string_view line);

// The observer of a four-field line: the fourth field up to the next "|" or the line's end; ""
// in the two-field form.
//   "2022-07-20 10:11:12|96A4|4123|DL0ABC" => "DL0ABC"     "2022-07-20 10:11:12|96A4" => ""
std::string_view SatnogsObserverField(std::string_view line);

// Whether a file lists its frames oldest first, told by its first and last lines that start
// with a time: only when the first is older. Equal times, a single timed line or none keep the
// exports' order (newest first).
bool ListsOldestFirst(std::string_view first_timed_line, std::string_view last_timed_line);

}  // namespace sources
