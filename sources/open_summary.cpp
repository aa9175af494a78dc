#include "sources/open_summary.hpp"

#include <algorithm>
#include <vector>

#include "core/path_names.hpp"

namespace sources {

namespace {

std::string FilesText(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " file" : " files");
}

// The cancel and the totals, in that order; empty for one file read whole.
std::string HeadText(const OpenOutcome& outcome) {
  std::string head;
  if (outcome.cancelled) head = CancelText(outcome);
  if (outcome.files.size() > 1) {
    if (!head.empty()) head += "; ";
    head += TotalsText(outcome);
  }
  return head;
}

}  // namespace

std::string OpenSummaryText(const OpenOutcome& outcome) {
  if (outcome.files.empty() && !outcome.cancelled) return "no file read";
  std::string text = HeadText(outcome);
  for (const FileOutcome& file : outcome.files) {
    if (!text.empty()) text += "; ";
    text += FileOutcomeText(file);
  }
  return text;
}

std::string OpenDetailsText(const OpenOutcome& outcome) {
  const std::string head = HeadText(outcome);
  if (head.empty()) return OpenSummaryText(outcome);
  std::string text = head;
  const std::vector<FileOutcome>& files = outcome.files;
  const auto line = [&text](const std::string& part) { text += "\n" + part; };
  if (files.size() <= 2 * kDetailEndFiles + 1) {
    for (const FileOutcome& file : files) line(FileOutcomeText(file));
    return text;
  }
  for (std::size_t i = 0; i < kDetailEndFiles; ++i) line(FileOutcomeText(files[i]));
  const std::size_t middle_end = files.size() - kDetailEndFiles;
  line("... " + std::to_string(middle_end - kDetailEndFiles) + " more files ...");
  for (std::size_t i = middle_end; i < files.size(); ++i) line(FileOutcomeText(files[i]));
  // The files that cannot be read among those not named above.
  std::size_t problems = 0;
  for (std::size_t i = kDetailEndFiles; i < middle_end; ++i) {
    if (files[i].Read()) continue;
    if (++problems <= kDetailProblems) line(FileOutcomeText(files[i]));
  }
  if (problems > kDetailProblems) {
    const std::size_t more = problems - kDetailProblems;
    line("and " + std::to_string(more) + (more == 1 ? " more file" : " more files") +
         " that cannot be read");
  }
  return text;
}

std::string OpenedSubject(const OpenOutcome& outcome) {
  const auto read = static_cast<std::size_t>(std::count_if(
      outcome.files.begin(), outcome.files.end(), [](const FileOutcome& f) { return f.Read(); }));
  if (read == 0) return {};
  const auto first = std::find_if(outcome.files.begin(), outcome.files.end(),
                                  [](const FileOutcome& f) { return f.Read(); });
  std::string subject(core::FileName(first->path));
  if (read > 1) subject += " and " + std::to_string(read - 1) + " more";
  if (read < outcome.files_given) {
    subject += " (" + std::to_string(read) + " of " + FilesText(outcome.files_given) + ")";
  }
  return subject;
}

}  // namespace sources
