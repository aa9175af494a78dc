#include "forwarding/satnogs_fetch_text.hpp"

namespace forwarding {

namespace {

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string Counts(const SatnogsFetchResult& result) {
  std::string text = Counted(result.counts.added, "frame", "frames") + " added, " +
                     Counted(result.files.size(), "file", "files");
  if (result.counts.skipped > 0) {
    text +=
        ", " + Counted(result.counts.skipped, "malformed entry", "malformed entries") + " skipped";
  }
  return text;
}

}  // namespace

std::string SatnogsProgressText(const SatnogsFetchProgress& progress) {
  std::string text = Counted(progress.pages, "page", "pages") + ", " +
                     Counted(progress.frames, "frame", "frames") + ", " +
                     std::to_string(progress.added) + " new";
  if (progress.skipped > 0) text += ", " + std::to_string(progress.skipped) + " malformed skipped";
  if (!progress.waiting.empty()) text += "; " + progress.waiting;
  return text;
}

std::string SatnogsFetchLine(std::uint32_t norad, const SatnogsFetchResult& result,
                             std::string_view next) {
  std::string text = "SatNOGS DB: " + std::to_string(norad) + " ";
  if (result.complete && result.failure.empty()) return text + Counts(result);
  text += "stopped after " + Counts(result) + ": " + result.failure;
  if (!result.resume_text.empty()) {
    text += "; the next " + std::string(next) + " goes on from " + result.resume_text;
  }
  return text;
}

}  // namespace forwarding
