#pragma once
// What the KISS test server sends: a stream of KISS frames as a KISS TCP server would put them
// on the wire, made of generated beacons or of frames a test chose, optionally with the habits of
// real servers: a timestamp frame before each data frame, stray bytes between frames, several
// frames in one write, a frame cut over several writes.
//   payloads {A, B}, timestamps     => C0 09 <8-byte ms count> C0 C0 00 A C0 C0 09 ... C0 C0 00 B
//   the same, text_timestamps       => C0 09 "2022-07-20 10:11:12.005 UTC" C0 C0 00 A C0 ...
//   C0 a beacon holding 0xC0           => ... DB DC ... (escaped on the wire)

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace tools {

struct KissFeedOptions {
  double rate = 1.0;               // data frames per second; 0 sends them as fast as possible
  std::int64_t count = -1;         // data frames in all; -1 for no end (generated frames only)
  bool close_after_count = false;  // the server closes the connection after the last frame
  int frames_per_write = 1;        // more than one: several frames in one write
  int writes_per_frame = 1;        // more than one: each write cut into that many writes
  bool timestamps = false;         // a numeric timestamp frame before every data frame
  bool text_timestamps = false;    // with timestamps: the text form our captures hold instead
  // With timestamps: the time the first timestamp frame names, each next one a second later, as
  // when a recording is played back; -1 takes the server's clock.
  std::int64_t replay_start_ms = -1;
  bool garbage = false;  // a few stray bytes (never a FEND) before every frame
  int other_every = 0;   // every n-th generated frame is another station's packet
  std::uint32_t seed = 1;
  // A receiver that misses some of the pass: this share of the data frames (0 to 100 percent) is
  // left out, which ones chosen by drop_seed alone (see KissFeedDrops), so servers with the same
  // seed but different drop seeds miss different frames of the same stream.
  int drop_percent = 0;
  std::uint32_t drop_seed = 1;
};

// Whether the data frame at `index` (0 for the first) is left out.
bool KissFeedDrops(std::int64_t index, int drop_percent, std::uint32_t drop_seed);

// Produces the bytes of one data frame after the other. Generated frames are random beacons of
// both satellites with on-board times one second apart; chosen payloads are sent in order.
class KissFeed final {
 public:
  explicit KissFeed(const KissFeedOptions& options, std::vector<std::string> payloads = {});

  // True while frames remain.
  bool HasNext() const;
  // The wire bytes of the next data frame, with its stray bytes and timestamp frame before it.
  // `utc_millis` is the timestamp frame's time unless the options replay from a start time.
  // Empty for a frame the drop pattern leaves out.
  std::string Next(std::int64_t utc_millis);
  std::int64_t Sent() const { return sent_; }

 private:
  std::string NextPayload();

  KissFeedOptions options_;
  std::vector<std::string> payloads_;
  std::mt19937 rng_;
  std::int64_t sent_ = 0;
  std::uint32_t obc_time_ = 1658311872;
};

// An AX.25 UI frame of another station, `length` bytes: not a beacon, ignored by the decoder.
std::string OtherStationPacket(std::mt19937& rng, std::size_t length);

// Cuts `bytes` into `pieces` runs of nearly equal length (fewer when it is shorter).
std::vector<std::string> CutIntoPieces(const std::string& bytes, int pieces);

}  // namespace tools
