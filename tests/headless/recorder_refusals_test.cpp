// Every reason the recorder refuses to start, in one table: the real tlm-recorder ends with
// status 2 and the reason on standard error, and --check-config prints the same line and ends
// with the same status, so a station checked before a pass starts.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "settings/folders.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/temp_folder.hpp"

namespace {

using test_support::RunProgramToEnd;

// A TCP port that something listens on for as long as the object lives.
class BusyPort final {
 public:
  BusyPort() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd_, 1) == 0 &&
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~BusyPort() { ::close(fd_); }
  BusyPort(const BusyPort&) = delete;
  BusyPort& operator=(const BusyPort&) = delete;
  int Port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

struct RefusalCase {
  const char* name;
  const char* conf_ini;  // the usual conf.ini of the copy; nullptr: there is none
  bool named = false;    // --config names the file instead (and it is not there)
  // The reason; "@" stands for conf.ini's path, "{dir}" for its folder, "{busy}" for a port
  // that another program listens on.
  std::string line;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

constexpr const char* kNoReceiver =
    "@ names no receiver to connect to: no TCP_SERVER and TCP_PORT, and no SOURCE it can use";

const RefusalCase kRefusals[] = {
    {"NamedConfMissing", nullptr, true, "cannot read @: No such file or directory"},
    {"NoConfAtTheUsualPlace", nullptr, false,
     "there is no @, so no receiver to connect to: copy the example there "
     "(/usr/share/doc/tlm-decoder-headless/examples/conf.ini) and set TCP_SERVER and TCP_PORT or "
     "SOURCE"},
    {"EmptyConf", "", false, kNoReceiver},
    {"OnlyAnEmptyServer", "TCP_SERVER=\n", false, kNoReceiver},
    {"ServerWithoutPort", "TCP_SERVER=127.0.0.1\n", false, kNoReceiver},
    {"LimitsNamesAMissingFile", "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nLIMITS=gone.ini\n", false,
     "cannot read {dir}/gone.ini: No such file or directory"},
    {"AlarmCommandWithAnOpenQuote",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nALARM_COMMAND=say \"unfinished\n", false,
     "@ ALARM_COMMAND cannot be used: a double quote is not closed"},
    {"KissFeedPortInUse", "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nKISS_SERVER_PORT={busy}\n", false,
     "cannot serve the KISS feed on 127.0.0.1:{busy}: Address already in use"},
    {"KissFeedAddressNotAnAddress",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nKISS_SERVER_PORT=8100\nKISS_SERVER_ADDRESS=localhost\n",
     false, "cannot serve the KISS feed on localhost: not an IP address"},
    {"WebViewOnTheNetworkWithoutToken",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nHTTP_PORT=8080\nHTTP_ADDRESS=0.0.0.0\n", false,
     "the web view on 0.0.0.0 needs HTTP_TOKEN: set HTTP_TOKEN in conf.ini, or serve on "
     "127.0.0.1 only (HTTP_ADDRESS)"},
    {"WebViewOnAnIPv6AddressWithoutToken",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nHTTP_PORT=8080\nHTTP_ADDRESS=::\nHTTP_TOKEN=\n", false,
     "the web view on :: needs HTTP_TOKEN: set HTTP_TOKEN in conf.ini, or serve on 127.0.0.1 only "
     "(HTTP_ADDRESS)"},
    {"WebViewPortInUse", "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nHTTP_PORT={busy}\n", false,
     "cannot serve the web view on 127.0.0.1:{busy}: Address already in use"},
    {"WebViewOnLocalhostPortInUse",
     "TCP_SERVER=127.0.0.1\nTCP_PORT=1\nHTTP_PORT={busy}\nHTTP_ADDRESS=LocalHost\n", false,
     "cannot serve the web view on 127.0.0.1:{busy}: Address already in use"},
};

void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at)) {
    text.replace(at, token.size(), value);
    at += value.size();
  }
}

// The recorder copied into a folder of its own, a portable copy: its usual conf.ini lies beside
// it, whatever the user running the tests has.
class RecorderRefusal : public testing::TestWithParam<RefusalCase> {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test_support::TempFolder;
    std::filesystem::copy_file(TLM_RECORDER, folder_->File("tlm-recorder"));
    folder_->Write(settings::kPortableMarker, "");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static test_support::TempFolder* folder_;
};

test_support::TempFolder* RecorderRefusal::folder_ = nullptr;

TEST_P(RecorderRefusal, RecorderAndCheckConfigGiveTheSameLineAndStatus) {
  const RefusalCase& c = GetParam();
  BusyPort busy;
  ASSERT_NE(busy.Port(), 0);
  const std::string conf = folder_->File(c.named ? "station.ini" : "conf.ini");
  std::filesystem::remove(folder_->File("conf.ini"));
  std::string contents = c.conf_ini != nullptr ? c.conf_ini : "";
  ReplaceAll(contents, "{busy}", std::to_string(busy.Port()));
  if (c.conf_ini != nullptr) folder_->Write("conf.ini", contents);
  std::string line = c.line;
  ReplaceAll(line, "@", conf);
  ReplaceAll(line, "{dir}", folder_->Folder());
  ReplaceAll(line, "{busy}", std::to_string(busy.Port()));

  std::vector<std::string> args{folder_->File("tlm-recorder")};
  if (c.named) args.insert(args.end(), {"--config", conf});
  const test_support::ProgramRun recorder = RunProgramToEnd(args);
  EXPECT_EQ(recorder.status, 2) << recorder.err;
  EXPECT_NE(recorder.err.find("tlm-recorder: " + line + "\n"), std::string::npos)
      << "expected: " << line << "\nfound:\n"
      << recorder.err;
  EXPECT_EQ(recorder.out, "");

  args.push_back("--check-config");
  const test_support::ProgramRun check = RunProgramToEnd(args);
  EXPECT_EQ(check.status, 2) << check.out;
  EXPECT_NE(check.out.find("\n" + line + "\n"), std::string::npos)
      << "expected: " << line << "\nfound:\n"
      << check.out;
  EXPECT_TRUE(check.out.ends_with("\nthe recorder would not start\n")) << check.out;
}

INSTANTIATE_TEST_SUITE_P(Reasons, RecorderRefusal, testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
