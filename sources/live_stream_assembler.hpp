#pragma once
// KissStreamAssembler: turns the byte stream of a KISS TCP server into whole frames, whatever
// the reads look like. TCP delivers bytes, not frames: a server may put several frames into one
// write or a frame may arrive over two reads, so the bytes are kept across reads and a frame is
// handed on once its closing FEND (0xC0) has arrived. Each frame comes out exactly as received,
// FEND to FEND with its escapes, since that is what the capture file keeps.
//   reads "xx\xC0\x00AB" then "C\xC0\xC0\x00D\xC0"  =>  "\xC0\x00ABC\xC0", "\xC0\x00D\xC0"
// Bytes outside a FEND pair are dropped; two FENDs in a row enclose nothing. A closing FEND also
// opens the next frame. A run of more than kMaxFrameRun bytes without a FEND is thrown away, so
// no server can make the buffer grow without bound.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sources/kiss_format.hpp"

namespace sources {

class KissStreamAssembler final {
 public:
  static constexpr std::size_t kMaxFrameRun = std::size_t{64} * 1024;

  // Hands every complete frame that `bytes` finishes to `sink`, as a view that is valid during
  // the call only (into `bytes` when the whole frame lies there, else into the kept rest), so a
  // flood of tiny frames costs no allocation per frame. Keeps the unfinished rest.
  using FrameSink = std::function<void(std::string_view frame)>;
  void Feed(std::string_view bytes, const FrameSink& sink);

  // The same, appending copies of the frames to `frames`.
  void Feed(std::string_view bytes, std::vector<std::string>& frames);

  // Forgets a half-received frame, as when a connection ends, and gives back the room a long
  // frame needed.
  void Reset();

  // Bytes held for a frame whose closing FEND has not come yet (its opening FEND included).
  std::size_t Pending() const { return pending_.size(); }
  // Bytes thrown away so far: outside FEND pairs or in runs longer than kMaxFrameRun.
  std::uint64_t DroppedBytes() const { return dropped_; }

 private:
  // The opening FEND and what followed it, while inside a frame that began in an earlier read;
  // empty while waiting for a FEND, which is also the state after an over-long run was thrown
  // away. `in_frame_` says whether a FEND has opened a frame.
  std::string pending_;
  bool in_frame_ = false;
  std::uint64_t dropped_ = 0;
};

}  // namespace sources
