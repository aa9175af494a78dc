#pragma once
// HttpAnswerReader: an HTTP/1.1 answer read as it arrives, with a bound on what is kept, for
// every HTTP client of ours (InfluxDB through http_post.hpp, SiDS through live/sids_sender.hpp,
// whatever fetches pages later). The caller feeds it the bytes it receives, in pieces of any size,
// and tells it when the server closed; the reader follows the status line, the header lines and
// the body's framing (Content-Length, chunked, or until the server closes) and keeps at most
// `body_limit` bytes of the body. When the body goes on beyond that, it says so (kBoundReached)
// and the caller closes the connection: nothing more of the answer is waited for or held, and
// the status and head read so far still count. Interim 1xx answers are passed over.
//
//   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhello\r\n0\r\nT: 1\r\n\r\n"
//     => kComplete, Status() 200, Reason() "OK", Body() "hello"
//   "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found"   limit 3
//     => kBoundReached, Status() 404, Body() "not"
//   "HTTP/1.1 200 OK\r\n\r\nabc", then Close()      => kComplete, Body() "abc"
//   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"
//     => kMalformed, Error() "bad chunk size"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace forwarding {

inline constexpr std::size_t kHttpBodyLimit = 64 * 1024;
// The status line and header lines together (and a chunked body's trailer lines): a sane head is
// a few hundred bytes, a page's links a few kB.
inline constexpr std::size_t kHttpHeadLimit = 64 * 1024;

class HttpAnswerReader final {
 public:
  enum class Progress {
    kReading,       // more is to come
    kComplete,      // the whole answer is read
    kBoundReached,  // the body goes on beyond the limit: close the connection
    kMalformed,     // not HTTP as we read it (Error() says why): close the connection
  };

  explicit HttpAnswerReader(std::size_t body_limit = kHttpBodyLimit) : body_limit_(body_limit) {}

  // Reads `bytes`, the next ones the server sent. Once the answer has ended (any Progress but
  // kReading), further bytes change nothing.
  Progress Feed(std::string_view bytes);
  // The server closed the connection: a body read until then is complete, an answer cut short
  // is malformed (its status, when it came, is still there).
  Progress Close();

  Progress Now() const { return progress_; }
  bool HasStatus() const { return status_ != 0; }
  // The head (status and header lines) is read: the body follows.
  bool HeadRead() const { return phase_ > Phase::kHead; }
  int Status() const { return status_; }
  const std::string& Reason() const { return reason_; }
  // The first value of header `name` (any case), "" when there is none.
  std::string Header(std::string_view name) const;
  const std::string& Body() const { return body_; }
  const std::string& Error() const { return error_; }

 private:
  enum class Phase {
    kStatus,
    kHead,
    kFixedBody,
    kCloseBody,
    kChunkSize,
    kChunkData,
    kChunkEnd,
    kTrailer,
    kDone
  };

  // Takes bytes up to a line end into line_; whether a whole line is there (without its end).
  bool TakeLine(std::string_view& bytes);
  void OnStatusLine();
  void OnHeaderLine();
  void StartBody();
  void OnChunkSizeLine();
  // Keeps what fits of `bytes` into the body; false when the body went beyond the bound.
  bool KeepBody(std::string_view bytes);
  Progress Fail(std::string why);
  Progress End(Progress progress);

  std::size_t body_limit_;
  Phase phase_ = Phase::kStatus;
  Progress progress_ = Progress::kReading;
  std::string line_;
  std::size_t head_bytes_ = 0;
  int status_ = 0;
  std::string reason_;
  std::vector<std::pair<std::string, std::string>> headers_;  // names in lower case
  std::uint64_t left_ = 0;                                    // of the fixed body, or of the chunk
  std::string body_;
  std::string error_;
};

}  // namespace forwarding
