#pragma once
// What File > Open Recent keeps of an open command: what the operator named, not what it stood
// for. A folder whose files were read is one entry (opening it again reads its files as they
// are then), a file one entry when it was read; what gave nothing is not kept.
//   named {"/arch", "/d/x.kss"}, read /arch/a.kss, /arch/b.kss, /d/x.kss => {"/arch", "/d/x.kss"}
//   named {} (a file dialog), read /d/a.kss, /d/b.kss                   => {"/d/a.kss", "/d/b.kss"}

#include <string>
#include <vector>

#include "sources/open_outcome.hpp"

namespace sources {

// `named` the paths given to the command, empty when a file dialog chose the files themselves.
std::vector<std::string> RecentEntries(const std::vector<std::string>& named,
                                       const OpenOutcome& outcome);

}  // namespace sources
