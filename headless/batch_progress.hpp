#pragma once
// The batch's progress line on a terminal: one line on standard error, rewritten in place with
// "\r" as the run goes on and wiped at its end, so a long conversion shows that it moves while
// its log (the status lines) stays as it would be without it.
//   "\r2/12 files, 48210 beacons, 96.0 MB read"   at most every kRedrawInterval
// Nothing at all is written when standard error is not a terminal (a log file, a pipe): there
// a "\r" would only be noise. A status line printed to the same terminal first calls Clear.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace headless {

class BatchProgress final {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kRedrawInterval{250};

  // A progress that shows nothing.
  BatchProgress() = default;
  // Shows the progress of `files_total` inputs on `terminal` when `shown`.
  BatchProgress(std::ostream& terminal, bool shown, int files_total,
                Clock clock = std::chrono::steady_clock::now);

  void FileDone();
  void Beacon();
  void Read(std::size_t bytes);
  // Wipes the line (when one is shown) for a line of text; a change after kRedrawInterval draws
  // it again.
  void Clear();
  // Wipes the line for good: the run has read everything.
  void Finish();

  // "2/12 files, 48210 beacons, 96.0 MB read"
  std::string Text() const;

 private:
  void Changed();

  std::ostream* terminal_ = nullptr;
  int files_total_ = 0;
  Clock clock_;
  int files_done_ = 0;
  long long beacons_ = 0;
  std::uint64_t bytes_ = 0;
  std::size_t drawn_length_ = 0;  // the width of the line on the terminal, 0 when none
  std::optional<std::chrono::steady_clock::time_point> last_draw_;
};

// Whether a run shows a progress line: standard error is a terminal that the data does not go
// to, and the run reads more than one input, a stream, or more than kLargeInputBytes.
inline constexpr std::uint64_t kLargeInputBytes = std::uint64_t{16} << 20;
bool ShowsProgress(bool stderr_is_terminal, int files, bool reads_stream,
                   std::uint64_t input_bytes);

}  // namespace headless
