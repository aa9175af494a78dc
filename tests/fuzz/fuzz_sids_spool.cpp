// Opens a SiDS spool over any bytes: the file lies in the capture folder, a kill may cut its
// last line anywhere and anyone may edit it, and whatever it holds the recorder must start. What
// opening keeps must survive a second opening unchanged, with nothing damaged any more.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "forwarding/sids_spool.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

std::vector<std::string> Forms(const std::string& path, std::size_t* damaged) {
  forwarding::SidsSpool spool(path, "https://db.example/", 64);
  *damaged = spool.DamagedLines();
  fuzz::Check(spool.Size() <= 64, "the spool keeps at most its limit");
  std::vector<std::string> forms;
  // Taking the forms out writes done lines; the caller keeps a copy for a second look.
  while (const forwarding::SidsSpool::Entry* front = spool.Front()) {
    fuzz::Check(!front->form.empty() && front->form.find_first_of(" \n") == std::string::npos,
                "a form is one word");
    forms.push_back(front->form);
    spool.Remove(front->number);
  }
  return forms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = "/tmp/fuzz-sids-spool-" + std::to_string(::getpid()) + ".txt";
  const std::string copy = path + ".copy";
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  {
    // Opening rewrites the file with the forms it trusts.
    forwarding::SidsSpool opened(path, "https://db.example/", 64);
  }
  std::ifstream in(path, std::ios::binary);
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << in.rdbuf();
  std::size_t damaged = 0;
  const std::vector<std::string> first = Forms(path, &damaged);
  fuzz::Check(damaged == 0, "a rewritten spool has no damaged line");
  const std::vector<std::string> second = Forms(copy, &damaged);
  fuzz::Check(first == second, "reopening keeps the same forms");
  ::unlink(path.c_str());
  ::unlink(copy.c_str());
  ::unlink((path + ".new").c_str());
  ::unlink((copy + ".new").c_str());
  return 0;
}
