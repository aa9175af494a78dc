// Reads any bytes as a server's HTTP answer, as every HTTP client of ours does: whatever a server
// sends, at most the bound of body is kept, and how the bytes were cut into reads changes
// nothing (the first byte says where the answer is cut in two).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "forwarding/http_answer_reader.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

constexpr std::size_t kLimit = 100;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view answer(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = data[0] % (answer.size() + 1);
  forwarding::HttpAnswerReader whole(kLimit);
  whole.Feed(answer);
  whole.Close();
  forwarding::HttpAnswerReader pieces(kLimit);
  pieces.Feed(answer.substr(0, cut));
  pieces.Feed(answer.substr(cut));
  pieces.Close();
  fuzz::Check(whole.Body().size() <= kLimit, "at most the bound of body is kept");
  fuzz::Check(whole.Now() != forwarding::HttpAnswerReader::Progress::kReading,
              "a closed answer has ended");
  fuzz::Check(whole.Now() == pieces.Now() && whole.Status() == pieces.Status() &&
                  whole.Body() == pieces.Body() && whole.Error() == pieces.Error(),
              "the reads' cut changes nothing");
  return 0;
}
