#include "sources/open_outcome.hpp"

#include <algorithm>

#include "sources/satnogs_csv.hpp"

namespace sources {

namespace {

std::string CountsText(long long beacons, long long skipped) {
  return std::to_string(beacons) + (beacons == 1 ? " beacon" : " beacons") + " decoded, " +
         std::to_string(skipped) + (skipped == 1 ? " frame" : " frames") + " skipped";
}

}  // namespace

long long OpenOutcome::Beacons() const {
  long long sum = 0;
  for (const FileOutcome& file : files) sum += file.beacons;
  return sum;
}

long long OpenOutcome::Skipped() const {
  long long sum = 0;
  for (const FileOutcome& file : files) sum += file.skipped;
  return sum;
}

const FileOutcome* OpenOutcome::FirstFailure() const {
  const auto failed = std::find_if(files.begin(), files.end(),
                                   [](const FileOutcome& file) { return !file.Read(); });
  return failed == files.end() ? nullptr : &*failed;
}

std::string FileOutcomeText(const FileOutcome& file) {
  if (!file.Read()) return "cannot read " + file.path + ": " + file.error;
  std::string text = file.path + ": " + CountsText(file.beacons, file.skipped);
  if (file.too_long > 0) {
    text += " (" + std::to_string(file.too_long) + (file.too_long == 1 ? " line" : " lines") +
            " over " + std::to_string(kSatnogsLineLimit) + " characters)";
  }
  return text;
}

std::string OpenOutcomeText(const OpenOutcome& outcome) {
  if (outcome.files.empty() && !outcome.cancelled) return "no file read";
  std::string text;
  for (const FileOutcome& file : outcome.files) {
    if (!text.empty()) text += "; ";
    text += FileOutcomeText(file);
  }
  if (outcome.files.size() > 1) text += "; " + TotalsText(outcome);
  if (outcome.cancelled) {
    if (!text.empty()) text += "; ";
    text += CancelText(outcome);
  }
  return text;
}

std::string TotalsText(const OpenOutcome& outcome) {
  return "in all " + CountsText(outcome.Beacons(), outcome.Skipped());
}

std::string CancelText(const OpenOutcome& outcome) {
  return "cancelled after " + std::to_string(outcome.files.size()) + " of " +
         std::to_string(outcome.files_given) + (outcome.files_given == 1 ? " file" : " files") +
         ", the records read are kept";
}

}  // namespace sources
