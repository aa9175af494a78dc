#pragma once
// DuplicateFilter: when several receivers hear the same pass, each beacon arrives once from
// every source that heard it. The first copy goes on (decoded, recorded, captured, forwarded);
// a copy of the same frame bytes from another source within kWindow is a duplicate: it only
// counts for that source and names the source that brought it first. A source that sends the
// same bytes again is taken at its word (the satellite sent them again) and starts a new beacon.
//   t=0 s  source 0 "AB..."  => first
//   t=2 s  source 2 "AB..."  => duplicate of source 0's
//   t=3 s  source 0 "AB..."  => first (source 0 hears it again)
//   t=400 s source 1 "AB..." => first (the window of the earlier copy has passed)
// It keeps the frames of the last kWindow, at most kMaxFrames of them, so a flood of distinct
// frames cannot fill the memory.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sources {

class DuplicateFilter final {
 public:
  static constexpr std::chrono::milliseconds kWindow{5 * 60 * 1000};
  static constexpr std::size_t kMaxFrames = 65536;

  struct Verdict {
    bool first = true;
    std::size_t first_source = 0;  // for a duplicate: the source whose copy went on
  };

  explicit DuplicateFilter(std::size_t source_count, std::chrono::milliseconds window = kWindow);

  // `frame` (the frame's bytes without KISS framing) heard by `source` at `now_ms` (a clock
  // that never goes back).
  Verdict Heard(std::string_view frame, std::size_t source, std::int64_t now_ms);

  std::uint64_t Unique() const { return unique_; }
  // Frames of this source that went on, and that were duplicates of another source's.
  std::uint64_t FirstFrom(std::size_t source) const { return first_.at(source); }
  std::uint64_t DuplicatesFrom(std::size_t source) const { return duplicates_.at(source); }
  std::size_t SourceCount() const { return first_.size(); }

 private:
  struct Entry {
    std::uint64_t serial = 0;  // of its newest place in order_
    std::int64_t heard_ms = 0;
    std::size_t first_source = 0;
    std::vector<bool> heard_by;
  };
  void Forget(std::int64_t now_ms);

  std::chrono::milliseconds window_;
  std::unordered_map<std::string, Entry> frames_;
  // The frames in the order they went on, oldest first; a frame that went on again has a place
  // for each time, and only the newest (its serial) forgets it.
  struct Place {
    std::int64_t heard_ms;
    const std::string* frame;
    std::uint64_t serial;
  };
  std::deque<Place> order_;
  std::uint64_t next_serial_ = 0;
  std::uint64_t unique_ = 0;
  std::vector<std::uint64_t> first_;
  std::vector<std::uint64_t> duplicates_;
};

}  // namespace sources
