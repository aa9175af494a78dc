#pragma once
// Whole files as byte text (one char per byte): read in one go, and replaced in one go so that
// a failure can never leave a half-written file behind.
//   ReadByteFile("a.kss")                      => the file's bytes, or nullopt when unreadable
//   ReplaceFileContents("e.csv", "l1\r\nl2\r\n") => true; e.csv holds exactly the new text

#include <optional>
#include <string>
#include <string_view>

namespace sources {

std::optional<std::string> ReadByteFile(const std::string& path);

// Writes `text` to a temporary file beside `path` and renames it over `path`, keeping the old
// file's permissions. On any failure the old file stays as it was and the temporary is removed.
bool ReplaceFileContents(const std::string& path, std::string_view text);

// The temporary's name: the same folder, so that the rename never crosses file systems.
std::string ReplacementTempPath(const std::string& path);

}  // namespace sources
