#pragma once
// Folders among the inputs (`tlm-decoder DIR`, `--batch kiss DIR`, File > Open Folder, a folder
// dropped on the window): a folder stands for the captures (*.kss) and exports (*.csv) directly
// in it, the extension in any case, in name order, so that a station's archive of daily captures
// (named by date) opens with one choice. Subfolders and other files are not read. A file there
// that cannot be read is still listed, so that its reader says why; a folder that gives no file
// is an input that cannot be read, with the reason, as a missing file is.
//   {"/d/x.kss", "/arch"}, /arch holding 2022-07-21_.kss, 2022-07-20_.kss, notes.txt, old/
//     => files {"/d/x.kss", "/arch/2022-07-20_.kss", "/arch/2022-07-21_.kss"}
//   {"/empty"} => no files, unreadable {"/empty": "no *.kss or *.csv file in this folder"}

#include <optional>
#include <string>
#include <vector>

#include "sources/file_kind.hpp"
#include "sources/open_outcome.hpp"

namespace sources {

struct FolderInputs {
  std::vector<std::string> files;       // the inputs, every folder replaced by its files
  std::vector<FileOutcome> unreadable;  // folders that gave no file, each with why
};

// `kind` narrows what a folder gives: captures only for kKiss, exports only for kSatnogs, both
// when none is given. Paths that are not folders stay as they are, in their places.
FolderInputs ExpandFolders(const std::vector<std::string>& paths,
                           std::optional<FileKind> kind = std::nullopt);

// Why a folder gives no file of `kind`: "no *.kss file in this folder" and the like.
std::string EmptyFolderReason(std::optional<FileKind> kind);

}  // namespace sources
