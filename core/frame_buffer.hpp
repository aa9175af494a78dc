#pragma once
// FrameBuffer: the 256 bytes of the current frame. Index 1 holds the first byte of the AX.25
// frame, index 0 the KISS command byte when the frame came from a capture. It is never
// cleared: a new frame overwrites only the positions it covers.

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace core {

// Raised by a reader given an index outside 0..255. It abandons the decode that asked;
// the frame source carries on with its next frame.
class FrameIndexError final : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

class FrameBuffer final {
 public:
  static constexpr int kSize = 256;

  std::uint8_t At(int index) const {
    if (index < 0 || index >= kSize) throw FrameIndexError("FrameBuffer index outside 0..255");
    return bytes_[static_cast<std::size_t>(index)];
  }
  // Writes that fall outside the buffer are dropped: sources store only what fits.
  void Set(int index, std::uint8_t value) {
    if (index >= 0 && index < kSize) bytes_[static_cast<std::size_t>(index)] = value;
  }
  // Copies `bytes` to positions first, first + 1, ...; what would fall beyond index 255 is
  // dropped, and positions behind the copy keep what they held.
  void Store(int first, std::span<const std::uint8_t> bytes) {
    if (first < 0 || first >= kSize) return;
    const std::size_t room = static_cast<std::size_t>(kSize - first);
    std::copy_n(bytes.begin(), std::min(room, bytes.size()), bytes_.begin() + first);
  }
  const std::array<std::uint8_t, kSize>& Bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, kSize> bytes_{};
};

}  // namespace core
