#pragma once
// Where an export goes: beside the file that was read, under its name with the export's
// extension. The extension replaced is the one of the file name (the part after the last "/"),
// so a "." in a folder name never moves the output elsewhere.
//   ("/data/pass.kss", "csv")          => "/data/pass.csv"
//   ("/data/v1.2/pass.old.kss", "csv") => "/data/v1.2/pass.old.csv"
//   ("/data/capture", "tlm")           => "/data/capture.tlm"
//   ("/data/obs.csv", "csv"), the file that was read => "/data/obs_decoded.csv"

#include <string>
#include <string_view>

namespace exports {

// `path` with the extension of its file name replaced by `extension` (given without the "."),
// or with "." and `extension` appended when the file name has none.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// ReplaceExtension, except that when `current_path` names a file that was read and the output
// would be that very file, "_decoded" goes before the extension: an export must never overwrite
// the data it was made from.
std::string ExportPath(std::string_view current_path, std::string_view extension,
                       bool current_path_was_read);

}  // namespace exports
