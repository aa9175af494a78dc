#pragma once
// The passes of the records the window holds, for its Passes table: the pass rule of
// pass_tracker.hpp applied to the session's records, each pass knowing its first and last
// record so that the window can go to it. Like the alarm monitor it looks only at the records
// added since it last looked, so a live beacon costs one record; a new store (an open command
// starting afresh) starts the list again.
//   PELIKO-5 records 1, 2, 4 at 10:00:00, :10, :20, ORVANIX record 3 at 10:00:15, PELIKO-5
//   record 5 at 11:00:00 => closed: PELIKO-5 records 1 to 4; open: ORVANIX record 3 to 3,
//   PELIKO-5 record 5 to 5 (a pass's records are those between its first and last beacon)

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/limit_watch.hpp"
#include "core/pass_tracker.hpp"

namespace core {

class Session;

struct ListedPass {
  PassSummary summary;
  int first_record = 0;
  int last_record = 0;
};

inline constexpr int kPassColumnCount = 9;
inline constexpr std::array<std::string_view, kPassColumnCount> kPassColumnTitles{
    "Satellite",    "Start (UTC)", "End (UTC)", "Beacons", "Expected",
    "Complete (%)", "Resets",      "Alarms",    "Sources"};

// One pass's texts in the table: "PELIKO-5", "2022-07-20 10:00:00", "2022-07-20 10:09:50",
// "55", "60", "91.7", "0", "1", "127.0.0.1:8001, /dev/ttyUSB0" (the receivers that heard it
// live; none for beacons read from files).
std::array<std::string, kPassColumnCount> PassColumns(const PassSummary& pass);

class PassList final {
 public:
  explicit PassList(double gap_seconds = kDefaultPassGapSeconds) : gap_(gap_seconds) {}

  // For a store that keeps the newest record only (the recorder's): its every new generation is
  // the next record, not a new start, so the passes go on (the records they name are all 1).
  void FollowNewestOnly() { newest_only_ = true; }

  // Looks at the records added to `session` since the last call (every record after a new
  // store); whether the passes changed. The limits count each pass's alarms.
  bool CatchUp(const Session& session);

  // The passes that ended (a later beacon of their satellite came a gap after them), earliest
  // start first, then those still open, earliest start first.
  int Count() const { return static_cast<int>(closed_.size() + open_list_.size()); }
  const ListedPass& At(int index) const;
  // Whether the pass At(index) is still open.
  bool IsOpen(int index) const { return index >= static_cast<int>(closed_.size()); }

 private:
  struct Open {
    bool active = false;
    int first_record = 0;
    int last_record = 0;
  };

  void Start(const Session& session);
  void AddClosed(const PassSummary& pass);
  void ListOpen();

  double gap_;
  std::uint64_t generation_ = 0;
  int seen_ = 0;
  bool started_ = false;
  bool newest_only_ = false;
  PassTracker tracker_;
  LimitWatch limits_{LimitTable{}};
  std::vector<LevelChange> changes_;
  std::array<Open, 3> open_{};  // by Satellite
  std::vector<ListedPass> closed_;
  std::vector<ListedPass> open_list_;
};

}  // namespace core
