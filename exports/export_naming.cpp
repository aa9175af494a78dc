#include "exports/export_naming.hpp"

#include "core/path_names.hpp"

namespace exports {

namespace {

// The name of a file, or of a folder written with a "/" at its end.
std::string_view BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return core::FileName(path);
}

std::string Join(std::string_view folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path(folder);
  if (path.back() != '/') path += '/';
  return path + std::string(name);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "2026-12-14" from "2026-12-14 17:19:30.000 UTC"; "" when the text starts otherwise.
std::string DateOf(std::string_view rx_time) {
  if (rx_time.size() < 10) return {};
  for (std::size_t i = 0; i < 10; ++i) {
    if (i == 4 || i == 7 ? rx_time[i] != '-' : !IsDigit(rx_time[i])) return {};
  }
  return std::string(rx_time.substr(0, 10));
}

// "live-2026-12-14" after the first record that has a reception time; "live" without one,
// "telemetry" without records.
std::string LiveName(const core::Session& session) {
  if (session.RecordCount() == 0) return "telemetry";
  for (int n = 1; n <= session.records.FilledSlots(); ++n) {
    const core::TelemetryRecord* record = session.records.Slot(n);
    if (record == nullptr) continue;
    const std::string date = DateOf(record->rx_time.view());
    if (!date.empty()) return "live-" + date;
  }
  return "live";
}

// The folder of the inputs when there are several and all lie in one.
std::optional<std::string> OneFolderOf(const std::vector<std::string>& inputs) {
  if (inputs.size() < 2) return std::nullopt;
  const std::string_view folder = core::FolderOf(inputs.front());
  for (const std::string& input : inputs) {
    if (core::FolderOf(input) != folder || folder.empty()) return std::nullopt;
  }
  return std::string(folder);
}

}  // namespace

ExportProposal ProposeExport(const core::Session& session, std::string_view extension,
                             const ExportFolders& folders,
                             const std::optional<std::string>& own_choice) {
  const std::string suffix = "." + std::string(extension);
  const std::string& read = session.current_path;
  if (read.empty()) {
    const std::string& folder = folders.last.empty() ? folders.capture : folders.last;
    return {Join(folder, LiveName(session) + suffix), false};
  }
  if (const std::optional<std::string> folder = OneFolderOf(session.display.file_list)) {
    const std::string_view parent = folders.last.empty() ? core::FolderOf(*folder) : folders.last;
    return {Join(parent, std::string(BaseName(*folder)) + suffix), false};
  }
  if (folders.last.empty() || folders.last == core::FolderOf(read)) {
    return {own_choice.value_or(CandidateExportPath(read, extension, 0)), own_choice.has_value()};
  }
  return {Join(folders.last, BaseName(ReplaceExtension(read, extension))), false};
}

SaveCheck CheckSavePath(const std::string& path, const std::vector<std::string>& inputs,
                        const OwnOutputTest& is_own) {
  using Verdict = SaveCheck::Verdict;
  const std::string name(BaseName(path));
  if (IsOneOf(path, inputs)) {
    return {Verdict::kRefused, name + " is a file that was read; choose another name"};
  }
  switch (WhatIsAt(path, is_own)) {
    case Occupant::kNothing:
      return {};
    case Occupant::kOwnOutput:
      return {Verdict::kReplaceOwn, name + " was written by this program before. Replace it?"};
    case Occupant::kOther:
      break;
  }
  return {Verdict::kRefused,
          name + " was not written by this program and is kept; choose another name"};
}

}  // namespace exports
