#pragma once
// RepeatedFailure: an unattended client that retries every few seconds meets the same failure
// again and again while a server is away. The first of a run of identical failures is said at
// once; the repeats are counted and said in one line when the run ends (another failure, a
// connection, the end of the program), so a night without a server is two lines, not thousands.
//   Failed("cannot connect to h:1: connection refused")  => print it
//   Failed(same) x 3                                     => print nothing
//   Ended()      => "the same failure 3 more times: cannot connect to h:1: connection refused"

#include <cstdint>
#include <optional>
#include <string>

namespace sources {

class RepeatedFailure final {
 public:
  // What to say for `failure`: the count line of the run it ends (if any) and whether it is
  // itself to be printed (only when it starts a new run).
  struct Say {
    std::optional<std::string> summary;
    bool print = false;
  };
  Say Failed(const std::string& failure);

  // The run of failures ended: the count line of its repeats, if there were any.
  std::optional<std::string> Ended();

  // Whether a run of failures is going on, so that the lines of each retry stay quiet.
  bool InRun() const { return !failure_.empty(); }

 private:
  std::string failure_;
  std::uint64_t repeats_ = 0;
};

}  // namespace sources
