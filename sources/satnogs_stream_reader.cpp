#include "sources/satnogs_stream_reader.hpp"

#include "sources/satnogs_csv.hpp"

namespace sources {

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

FileOutcome Outcome(FileOutcome outcome, const ExportLineCounter& counter,
                    const SatnogsLineTaker& taker) {
  outcome.beacons = taker.Beacons();
  outcome.skipped = counter.Lines() - outcome.beacons;
  outcome.too_long = taker.TooLong();
  return outcome;
}

}  // namespace

void ExportLineCounter::AddToPartial(std::string_view piece) {
  partial_length_ += piece.size();
  if (partial_.size() <= kSatnogsLineLimit) {
    partial_.append(piece.substr(0, kSatnogsLineLimit + 1 - partial_.size()));
  }
}

void ExportLineCounter::Feed(std::string_view chunk) {
  std::size_t start = 0;
  if (after_cr_ && !chunk.empty()) {
    after_cr_ = false;
    if (chunk.front() == '\n') start = 1;
  }
  while (start < chunk.size()) {
    const std::size_t end = chunk.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      AddToPartial(chunk.substr(start));
      return;
    }
    if (partial_length_ == 0) {
      TakeLine(chunk.substr(start, end - start), end - start);
    } else {
      AddToPartial(chunk.substr(start, end - start));
      TakeLine(partial_, partial_length_);
      partial_.clear();
      partial_length_ = 0;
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
  if (partial_length_ > 0) TakeLine(partial_, partial_length_);
  partial_.clear();
  partial_length_ = 0;
}

// `line` holds the whole line, or its first characters when `length` is over the limit.
void ExportLineCounter::TakeLine(std::string_view line, std::uint64_t length) {
  if (!seen_first_) {
    seen_first_ = true;
    has_header_ = !StartsWithSatnogsTime(line);
    if (has_header_) return;
  }
  ++lines_;
  const bool too_long = length > kSatnogsLineLimit;
  if (!too_long && StartsWithSatnogsTime(line)) {
    if (first_time_.empty()) first_time_.assign(line.substr(0, kSatnogsTimeLength));
    last_time_.assign(line.substr(0, kSatnogsTimeLength));
  }
  if (kept_ == 0 || too_long || last_too_long_ || line != last_kept_) {
    ++kept_;
    last_too_long_ = too_long;
    if (too_long) {
      last_kept_.clear();
    } else {
      last_kept_.assign(line);
    }
    if (on_kept_) on_kept_(line, length);
  }
}

void ReverseExportLines::AddToTail(std::string_view piece) {
  tail_length_ += piece.size();
  if (tail_length_ > kSatnogsLineLimit) {
    // Over the limit: the line is skipped, so nothing of it needs keeping.
    tail_.clear();
    held_ = 0;
  } else if (!piece.empty()) {
    tail_.emplace_back(piece);
    held_ += piece.size();
  }
}

void ReverseExportLines::EmitWithTail(std::string_view head, bool is_first_line) {
  const std::uint64_t length = head.size() + tail_length_;
  if (length > kSatnogsLineLimit) {
    Emit({}, is_first_line, length);
  } else if (tail_length_ == 0) {
    Emit(head, is_first_line, length);
  } else {
    line_.assign(head);
    for (auto piece = tail_.rbegin(); piece != tail_.rend(); ++piece) line_.append(*piece);
    Emit(line_, is_first_line, length);
  }
  tail_.clear();
  held_ = 0;
  tail_length_ = 0;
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
      AddToTail(chunk.substr(0, end));
      return;
    }
    const std::size_t line_end = at - 1;
    EmitWithTail(chunk.substr(at, end - at), false);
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

void ReverseExportLines::Finish() { EmitWithTail({}, true); }

void ReverseExportLines::Emit(std::string_view line, bool is_first_line, std::uint64_t length) {
  if (last_segment_) {
    last_segment_ = false;
    if (length == 0) return;
  }
  visit_(line, is_first_line, length);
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
  if (counter.OldestFirst()) {
    ExportLineCounter forward([&](std::string_view line, std::uint64_t length) {
      if (place == 0) return;  // the file grew since it was counted
      if (length > kSatnogsLineLimit) return taker.TakeTooLong(length, place--);
      taker.Take(line, place--);
    });
    outcome.error = file.ReadForward([&forward](std::string_view chunk) { forward.Feed(chunk); });
    if (outcome.error.empty()) forward.Finish();
    return Outcome(outcome, counter, taker);
  }
  std::string last_taken;
  bool taken_any = false;
  const bool has_header = counter.HasHeader();
  // Leaving out a line equal to the one taken before it keeps the last of each run instead of
  // the first; the lines of a run are equal, so the same texts are taken.
  bool last_too_long = false;
  ReverseExportLines lines([&](std::string_view line, bool is_first_line, std::uint64_t length) {
    if (is_first_line && has_header) return;
    if (place == 0) return;  // the file grew since it was counted
    if (length > kSatnogsLineLimit) {
      last_too_long = taken_any = true;
      return taker.TakeTooLong(length, place--);
    }
    if (taken_any && !last_too_long && line == last_taken) return;
    taken_any = true;
    last_too_long = false;
    last_taken.assign(line);
    taker.Take(line, place--);
  });
  outcome.error =
      file.ReadBackward([&lines](std::string_view chunk) { lines.FeedPreceding(chunk); });
  if (outcome.error.empty()) lines.Finish();
  return Outcome(outcome, counter, taker);
}

}  // namespace sources
