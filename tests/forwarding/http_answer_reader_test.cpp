// Every framing of an HTTP answer, fed whole, a byte at a time and split in two at every byte:
// what is kept, whether the answer ended, and the status that decides.

#include "forwarding/http_answer_reader.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using Progress = forwarding::HttpAnswerReader::Progress;

struct Framing {
  const char* name;
  std::string answer;
  std::size_t limit;
  bool closed;  // the server closes after the answer's bytes
  Progress progress;
  int status;
  std::string body;
  std::string error;
};

void PrintTo(const Framing& framing, std::ostream* out) { *out << framing.name; }

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

class HttpAnswerFramings : public testing::TestWithParam<Framing> {
 protected:
  void Check(forwarding::HttpAnswerReader& reader, Progress progress) const {
    const Framing& c = GetParam();
    if (c.closed) progress = reader.Close();
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(reader.Now(), c.progress);
    EXPECT_EQ(reader.Status(), c.status);
    EXPECT_EQ(reader.Body(), c.body);
    EXPECT_EQ(reader.Error(), c.error);
  }
};

TEST_P(HttpAnswerFramings, WholeAnswer) {
  forwarding::HttpAnswerReader reader(GetParam().limit);
  Check(reader, reader.Feed(GetParam().answer));
}

TEST_P(HttpAnswerFramings, AByteAtATime) {
  forwarding::HttpAnswerReader reader(GetParam().limit);
  Progress progress = Progress::kReading;
  for (const char c : GetParam().answer) progress = reader.Feed(std::string_view(&c, 1));
  Check(reader, progress);
}

TEST_P(HttpAnswerFramings, SplitInTwoAtEveryByte) {
  const std::string& answer = GetParam().answer;
  for (std::size_t cut = 0; cut <= answer.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    forwarding::HttpAnswerReader reader(GetParam().limit);
    reader.Feed(std::string_view(answer).substr(0, cut));
    Check(reader, reader.Feed(std::string_view(answer).substr(cut)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Framings, HttpAnswerFramings,
    testing::Values(
        Framing{"ContentLength", "HTTP/1.1 201 Created\r\nContent-Length: 5\r\n\r\nhello", 64,
                false, Progress::kComplete, 201, "hello", ""},
        Framing{"BytesAfterTheBodyAreNotPartOfIt",
                "HTTP/1.1 200 OK\r\ncontent-length:2\r\n\r\nokHTTP/1.1 500 No\r\n\r\n", 64, false,
                Progress::kComplete, 200, "ok", ""},
        Framing{"ChunkedWithExtensionsAndTrailer",
                kChunked + "5;name=value\r\nhello\r\nA\r\n, world!!!\r\n0\r\nExpires: 0\r\n\r\n",
                64, false, Progress::kComplete, 200, "hello, world!!!", ""},
        Framing{"ChunkedOverridesContentLength",
                "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
                "3\r\nabc\r\n0\r\n\r\n",
                64, false, Progress::kComplete, 200, "abc", ""},
        Framing{"CloseDelimited", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nuntil the end", 64, true,
                Progress::kComplete, 200, "until the end", ""},
        Framing{"CloseDelimitedStillOpen", "HTTP/1.0 200 OK\r\n\r\nso far", 64, false,
                Progress::kReading, 200, "so far", ""},
        Framing{"NoContentEndsWithItsHead", "HTTP/1.1 204 No Content\r\nX: y\r\n\r\n", 64, false,
                Progress::kComplete, 204, "", ""},
        Framing{"InterimAnswerIsPassedOver",
                "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n"
                "\r\nno",
                64, false, Progress::kComplete, 401, "no", ""},
        Framing{"BareLineFeeds", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", 64, false,
                Progress::kComplete, 200, "ok", ""},
        Framing{"BodyOfExactlyTheLimit", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 5,
                false, Progress::kComplete, 200, "hello", ""},
        Framing{"ChunkedBodyOfExactlyTheLimit", kChunked + "5\r\nhello\r\n0\r\n\r\n", 5, false,
                Progress::kComplete, 200, "hello", ""},
        Framing{"BoundReachedInAFixedBody",
                "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found", 3, false,
                Progress::kBoundReached, 404, "not", ""},
        Framing{"BoundReachedMidChunk", kChunked + "5\r\nhello\r\n5\r\nworld\r\n", 8, false,
                Progress::kBoundReached, 200, "hellowor", ""},
        Framing{"BoundReachedInACloseDelimitedBody", "HTTP/1.1 200 OK\r\n\r\nabcdef", 4, false,
                Progress::kBoundReached, 200, "abcd", ""},
        Framing{"MalformedChunkSize", kChunked + "zz\r\nhello\r\n", 64, false, Progress::kMalformed,
                200, "", "bad chunk size"},
        Framing{"ChunkLongerThanItsSize", kChunked + "3\r\nhello\r\n", 64, false,
                Progress::kMalformed, 200, "hel", "chunk longer than its size"},
        Framing{"ChunkSizeBeyondSixtyFourBits", kChunked + "10000000000000000\r\n", 64, false,
                Progress::kMalformed, 200, "", "bad chunk size"},
        Framing{"ContentLengthsThatDisagree",
                "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", 64, false,
                Progress::kMalformed, 200, "", "bad Content-Length"},
        Framing{"NotHttp", "SSH-2.0-OpenSSH_9.2\r\n", 64, false, Progress::kMalformed, 0, "",
                "not an HTTP answer"},
        Framing{"HeaderLineWithoutAColon", "HTTP/1.1 200 OK\r\nnonsense\r\n\r\n", 64, false,
                Progress::kMalformed, 200, "", "bad header line"},
        Framing{"ClosedInTheBody", "HTTP/1.1 503 Busy\r\nContent-Length: 10\r\n\r\nabc", 64, true,
                Progress::kMalformed, 503, "abc", "connection closed before the answer ended"},
        Framing{"ClosedInTheChunkedBody", kChunked + "5\r\nhel", 64, true, Progress::kMalformed,
                200, "hel", "connection closed before the answer ended"},
        Framing{"ClosedWithoutAnAnswer", "", 64, true, Progress::kMalformed, 0, "",
                "connection closed without an answer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HttpAnswerReader, HeadersAreFoundInAnyCaseAndTheReasonKept) {
  forwarding::HttpAnswerReader reader;
  reader.Feed("HTTP/1.1 301 Moved Permanently\r\nlocation:  /api/v2/  \r\n\r\n");
  EXPECT_TRUE(reader.HeadRead());
  EXPECT_EQ(reader.Reason(), "Moved Permanently");
  EXPECT_EQ(reader.Header("Location"), "/api/v2/");
  EXPECT_EQ(reader.Header("Content-Length"), "");
}

// A head that never ends, or a chunk size line that never ends, is not held without end.
TEST(HttpAnswerReader, EndlessLinesAreRefusedAtTheHeadLimit) {
  for (const std::string& start : {std::string("HTTP/1.1 200 OK\r\nX: "), kChunked + "5"}) {
    forwarding::HttpAnswerReader reader;
    reader.Feed(start);
    const std::string block(4096, 'a');
    Progress progress = Progress::kReading;
    for (int n = 0; n < 64 && progress == Progress::kReading; ++n) progress = reader.Feed(block);
    EXPECT_EQ(progress, Progress::kMalformed) << start;
    EXPECT_EQ(reader.Status(), 200);
  }
}

// An endless chunked body: the reader keeps the bound and says so at the first byte beyond it.
TEST(HttpAnswerReader, EndlessChunkedBodyStopsAtTheBound) {
  forwarding::HttpAnswerReader reader;
  reader.Feed(kChunked);
  const std::string chunk = "1000\r\n" + std::string(0x1000, 'z') + "\r\n";
  std::size_t fed = 0;
  while (reader.Feed(chunk) == Progress::kReading) fed += 0x1000;
  EXPECT_EQ(fed, forwarding::kHttpBodyLimit);
  EXPECT_EQ(reader.Now(), Progress::kBoundReached);
  EXPECT_EQ(reader.Body().size(), forwarding::kHttpBodyLimit);
}

}  // namespace
