// HttpGet over TLS against the SatNOGS DB stand-in serving https on 127.0.0.1 with certificates
// the test makes with openssl: a server the client cannot verify (unknown CA, or a certificate
// for another name) gets no request; one whose CA the test names through SSL_CERT_FILE (as
// OpenSSL lets a user name their own) answers.

#include "forwarding/http_get.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/support/program_run.hpp"
#include "tests/support/satnogs_standin.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using namespace std::chrono_literals;

constexpr char kToken[] = "tls-test-key-5e1f";

// A self-signed certificate and its key, for the names `alt_names` ("IP:127.0.0.1").
bool MakeCertificate(const std::string& cert, const std::string& key,
                     const std::string& alt_names) {
  return test_support::RunProgramToEnd({"/usr/bin/openssl", "req", "-x509", "-newkey", "ec",
                                        "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                                        "-keyout", key, "-out", cert, "-days", "2", "-subj",
                                        "/CN=tlm test", "-addext", "subjectAltName=" + alt_names})
             .status == 0;
}

struct TlsCase {
  const char* name;
  const char* alt_names;  // of the server's certificate
  bool ca_given;          // SSL_CERT_FILE names the certificate
  int status;             // 0: refused before any request
  const char* reason;     // in the answer's reason
};

class HttpGetTlsTest : public ::testing::TestWithParam<TlsCase> {
 protected:
  void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }
};

TEST_P(HttpGetTlsTest, OnlyAVerifiedServerForItsNameIsAsked) {
  const TlsCase& tls = GetParam();
  const test_support::TempFolder temp;
  const std::string cert = temp.File("cert.pem");
  const std::string key = temp.File("key.pem");
  ASSERT_TRUE(MakeCertificate(cert, key, tls.alt_names));
  const std::string data = temp.File("uploads.jsonl");
  ASSERT_TRUE(test_support::GenerateUploads(data, 10, 1797206400, 1, {"--tle"}));
  const test_support::SatnogsStandin standin(data, kToken, {"--tls-cert", cert, "--tls-key", key});
  ASSERT_GT(standin.Port(), 0);
  if (tls.ca_given) ::setenv("SSL_CERT_FILE", cert.c_str(), 1);
  forwarding::HttpUrl url;
  ASSERT_EQ(forwarding::ParseWebUrl("https://127.0.0.1:" + std::to_string(standin.Port()) +
                                        "/api/tle/?norad_cat_id=99001",
                                    url),
            "");
  ASSERT_TRUE(url.tls);

  const forwarding::HttpGetAnswer answer =
      forwarding::HttpGet(url, {std::string("Authorization: Token ") + kToken}, 60s, 1 << 20);

  EXPECT_EQ(answer.status, tls.status) << answer.reason;
  EXPECT_NE(answer.reason.find(tls.reason), std::string::npos) << answer.reason;
  if (tls.status == 200) {
    EXPECT_TRUE(answer.body_whole);
    EXPECT_NE(answer.body.find("\"tle1\": \"1 99001U"), std::string::npos) << answer.body;
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, HttpGetTlsTest,
                         ::testing::Values(TlsCase{"UnknownCa", "IP:127.0.0.1", false, 0,
                                                   "certificate verify failed"},
                                           TlsCase{"CaGiven", "IP:127.0.0.1", true, 200, "OK"},
                                           TlsCase{"CertificateOfAnotherName", "DNS:db.example.org",
                                                   true, 0, "certificate verify failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WebUrl, HttpsTakesItsOwnPortAndPostsStayPlain) {
  forwarding::HttpUrl url;
  EXPECT_EQ(forwarding::ParseWebUrl("https://db.satnogs.org/api/telemetry/?satellite=1", url), "");
  EXPECT_TRUE(url.tls);
  EXPECT_EQ(url.port, 443);
  EXPECT_EQ(url.target, "/api/telemetry/?satellite=1");
  EXPECT_EQ(forwarding::ParseWebUrl("http://127.0.0.1:8080", url), "");
  EXPECT_FALSE(url.tls);
  EXPECT_EQ(url.port, 8080);
  EXPECT_NE(forwarding::ParseWebUrl("ftp://x", url), "");
  EXPECT_NE(forwarding::ParseHttpUrl("https://db.satnogs.org/api", url), "");
}

}  // namespace
