#pragma once
// "Go to record or time": what the operator typed, as the record to show.
//   "1234", "#1234"                          => record 1234
//   "2022-07-20 10:11", "2022-07-20T10:11:12Z", "2022-07-20 10:11:12.5 UTC"
//                                            => the shown record received nearest that time
//   "2022-07-20"                             => ... nearest that day's midnight
//   "", "soon", "0", a record beyond the last, a record of a satellite not shown
//                                            => no record, and the reason
// Times are UTC, as the records' reception times are.

#include <string>
#include <string_view>

#include "core/session.hpp"

namespace core {

struct GoToTarget {
  int record = 0;      // 0: none
  std::string reason;  // why there is none
};

GoToTarget FindGoToTarget(const Session& session, std::string_view text);

}  // namespace core
