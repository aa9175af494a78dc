#include "sources/satnogs_stream_reader.hpp"

#include "sources/satnogs_csv.hpp"

namespace sources {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void ExportLineCounter::Feed(std::string_view chunk) {
  std::size_t start = 0;
  if (after_cr_ && !chunk.empty()) {
    after_cr_ = false;
    if (chunk.front() == '\n') start = 1;
  }
  while (start < chunk.size()) {
    const std::size_t end = chunk.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      partial_.append(chunk.substr(start));
      return;
    }
    if (partial_.empty()) {
      TakeLine(chunk.substr(start, end - start));
    } else {
      partial_.append(chunk.substr(start, end - start));
      TakeLine(partial_);
      partial_.clear();
    }
    start = end + 1;
    if (chunk[end] == '\r') {
      if (start == chunk.size()) {
        after_cr_ = true;
      } else if (chunk[start] == '\n') {
        ++start;
      }
    }
  }
}

void ExportLineCounter::Finish() {
  // A line end at the very end starts no further line.
  if (!partial_.empty()) TakeLine(partial_);
  partial_.clear();
}

void ExportLineCounter::TakeLine(std::string_view line) {
  if (!seen_first_) {
    seen_first_ = true;
    has_header_ = !StartsWithSatnogsTime(line);
    if (has_header_) return;
  }
  ++lines_;
  if (kept_ == 0 || line != last_kept_) {
    ++kept_;
    last_kept_.assign(line);
  }
}

void ReverseExportLines::FeedPreceding(std::string_view chunk) {
  std::size_t end = chunk.size();
  if (lf_at_chunk_start_ && end > 0) {
    lf_at_chunk_start_ = false;
    if (chunk[end - 1] == '\r') --end;
  }
  for (;;) {
    std::size_t at = end;
    while (at > 0 && !IsLineEnd(chunk[at - 1])) --at;
    if (at == 0) {
      tail_.insert(0, chunk.substr(0, end));
      return;
    }
    const std::size_t line_end = at - 1;
    const std::string_view piece = chunk.substr(at, end - at);
    if (tail_.empty()) {
      Emit(piece, false);
    } else {
      line_.assign(piece);
      line_.append(tail_);
      tail_.clear();
      Emit(line_, false);
    }
    end = line_end;
    if (chunk[line_end] == '\n') {
      if (line_end > 0 && chunk[line_end - 1] == '\r') {
        --end;
      } else if (line_end == 0) {
        lf_at_chunk_start_ = true;
      }
    }
  }
}

void ReverseExportLines::Finish() {
  Emit(tail_, true);
  tail_.clear();
}

void ReverseExportLines::Emit(std::string_view line, bool is_first_line) {
  if (last_segment_) {
    last_segment_ = false;
    if (line.empty()) return;
  }
  visit_(line, is_first_line);
}

FileOutcome ReadSatnogsStream(core::Session& session, ChunkedFile& file, StreamLog& log,
                              std::function<void()> on_beacon) {
  FileOutcome outcome;
  session.platform.SetBusyPointer(true);
  session.platform.YieldToEventLoop();

  ExportLineCounter counter;
  outcome.error = file.ReadForward([&counter](std::string_view chunk) { counter.Feed(chunk); });
  if (!outcome.error.empty()) return outcome;
  counter.Finish();

  SatnogsLineTaker taker(session, log, std::move(on_beacon));
  taker.Summaries(counter.Lines(), counter.Kept());
  auto place = static_cast<std::size_t>(counter.Kept());
  std::string last_taken;
  bool taken_any = false;
  const bool has_header = counter.HasHeader();
  // Leaving out a line equal to the one taken before it keeps the last of each run instead of
  // the first; the lines of a run are equal, so the same texts are taken.
  ReverseExportLines lines([&](std::string_view line, bool is_first_line) {
    if (is_first_line && has_header) return;
    if (place == 0) return;  // the file grew since it was counted
    if (taken_any && line == last_taken) return;
    taken_any = true;
    last_taken.assign(line);
    taker.Take(line, place--);
  });
  outcome.error =
      file.ReadBackward([&lines](std::string_view chunk) { lines.FeedPreceding(chunk); });
  if (outcome.error.empty()) lines.Finish();
  outcome.beacons = taker.Beacons();
  outcome.skipped = counter.Lines() - outcome.beacons;
  return outcome;
}

}  // namespace sources
