// Opens a SiDS spool over any bytes: the file lies in the capture folder, a kill may cut its
// last line anywhere and anyone may edit it, and whatever it holds the recorder must start. What
// opening keeps must survive a second opening unchanged (the first one sealed the file and began
// a new one beside it), and once every form is taken out the journal is one file holding nothing.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "forwarding/sids_spool.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

constexpr std::size_t kLimit = 64;

std::vector<std::string> Forms(const forwarding::SidsSpool& spool) {
  fuzz::Check(spool.Size() <= kLimit, "the spool keeps at most its limit");
  std::vector<std::string> forms;
  for (std::size_t k = 0; k < spool.Size(); ++k) {
    const std::string& form = spool.At(k).form;
    fuzz::Check(!form.empty() && form.find_first_of(" \n") == std::string::npos,
                "a form is one word");
    forms.push_back(form);
  }
  return forms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("fuzz-sids-spool-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "spool.txt").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::vector<std::string> first;
  {
    const forwarding::SidsSpool opened(path, "https://db.example/", kLimit);
    first = Forms(opened);
  }
  {
    forwarding::SidsSpool reopened(path, "https://db.example/", kLimit);
    fuzz::Check(Forms(reopened) == first, "reopening keeps the same forms");
    while (const forwarding::SidsSpool::Entry* front = reopened.Front()) {
      reopened.Remove(front->number);
    }
  }
  {
    const forwarding::SidsSpool emptied(path, "https://db.example/", kLimit);
    fuzz::Check(emptied.Size() == 0 && emptied.DamagedLines() == 0,
                "a journal whose forms were all taken out holds nothing");
  }
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& file : std::filesystem::directory_iterator(folder)) ++files;
  fuzz::Check(files == 1, "an empty journal is one file");
  std::filesystem::remove_all(folder);
  return 0;
}
