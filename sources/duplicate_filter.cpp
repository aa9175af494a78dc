#include "sources/duplicate_filter.hpp"

namespace sources {

DuplicateFilter::DuplicateFilter(std::size_t source_count, std::chrono::milliseconds window)
    : window_(window), first_(source_count, 0), duplicates_(source_count, 0) {}

void DuplicateFilter::Forget(std::int64_t now_ms) {
  while (!order_.empty() &&
         (now_ms - order_.front().heard_ms > window_.count() || order_.size() > kMaxFrames)) {
    const Place& oldest = order_.front();
    // Only the frame's newest place forgets it: a frame that went on again, even within the same
    // millisecond, keeps its own window. Its older places all come first, so the frame is there.
    const auto found = frames_.find(*oldest.frame);
    if (found != frames_.end() && found->second.serial == oldest.serial) frames_.erase(found);
    order_.pop_front();
  }
}

DuplicateFilter::Verdict DuplicateFilter::Heard(std::string_view frame, std::size_t source,
                                                std::int64_t now_ms) {
  Forget(now_ms);
  auto [it, added] = frames_.try_emplace(std::string(frame));
  Entry& entry = it->second;
  if (!added && !entry.heard_by[source]) {
    entry.heard_by[source] = true;
    ++duplicates_[source];
    return {false, entry.first_source};
  }
  entry.serial = next_serial_++;
  entry.heard_ms = now_ms;
  entry.first_source = source;
  entry.heard_by.assign(first_.size(), false);
  entry.heard_by[source] = true;
  order_.push_back({now_ms, &it->first, entry.serial});
  ++unique_;
  ++first_[source];
  return {true, source};
}

}  // namespace sources
