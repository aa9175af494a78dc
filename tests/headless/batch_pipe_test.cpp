// The batch in pipes, through the real tlm-batch program: standard input and output, a name
// in /dev, status lines that reach a pipe as they are printed, and the progress line that only
// a terminal sees.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.hpp"

namespace {

using test_support::ReadBytes;
using test_support::TempFolder;

const std::string kSamples = TLM_SAMPLES_DIR;

struct Finished {
  int status = -1;
  std::string out;
  std::string err;
};

// Closes the descriptors it holds when it goes.
struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
      read_end = fds[0];
      write_end = fds[1];
    }
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  void CloseRead() {
    if (read_end >= 0) ::close(read_end);
    read_end = -1;
  }
  void CloseWrite() {
    if (write_end >= 0) ::close(write_end);
    write_end = -1;
  }
};

// tlm-batch with `args`, started with standard input from `input_fd` (or /dev/null), standard
// output to `out_fd` and standard error to `err_fd`. Gives its process id.
pid_t Start(const std::vector<std::string>& args, int input_fd, int out_fd, int err_fd) {
  std::vector<std::string> argv_text{TLM_BATCH_PROGRAM};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(input_fd >= 0 ? input_fd : null, STDIN_FILENO);
    ::dup2(out_fd, STDOUT_FILENO);
    ::dup2(err_fd, STDERR_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Everything from `fd` until its writers are gone.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Runs tlm-batch to its end with standard input from `input_path` (a file, or the bytes of a
// pipe fed from it when `through_pipe`), collecting standard output and error.
Finished RunProgram(const std::vector<std::string>& args,
                    const std::optional<std::string>& input_path, bool through_pipe) {
  Pipe out, err, in;
  int input_fd = -1;
  if (input_path && !through_pipe) input_fd = ::open(input_path->c_str(), O_RDONLY | O_CLOEXEC);
  const pid_t pid =
      Start(args, through_pipe ? in.read_end : input_fd, out.write_end, err.write_end);
  if (input_fd >= 0) ::close(input_fd);
  out.CloseWrite();
  err.CloseWrite();
  in.CloseRead();
  if (through_pipe && input_path) {
    // The sample captures are small enough for a pipe's buffer only in part: a writer beside
    // the readers keeps all three moving.
    const std::string bytes = ReadBytes(*input_path);
    const int write_end = in.write_end;
    in.write_end = -1;
    const pid_t feeder = ::fork();
    if (feeder == 0) {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(write_end, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      ::_exit(0);
    }
    ::close(write_end);
    Finished finished;
    finished.out = ReadAll(out.read_end);
    finished.err = ReadAll(err.read_end);
    Wait(feeder);
    finished.status = Wait(pid);
    return finished;
  }
  in.CloseWrite();
  Finished finished;
  finished.out = ReadAll(out.read_end);
  finished.err = ReadAll(err.read_end);
  finished.status = Wait(pid);
  return finished;
}

// The one file in `folder`.
std::string OnlyFileIn(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> files(std::filesystem::directory_iterator(folder), {});
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? std::string() : ReadBytes(files.front().string());
}

struct PipeCase {
  const char* name;
  const char* kind;
  const char* sample;
  const char* output;
  std::vector<std::string> input_and_destination;
  bool through_pipe;  // standard input a pipe rather than the file itself
};

class StandardInputToOutput : public testing::TestWithParam<PipeCase> {};

// The bytes on standard output are the file that a run on the file itself writes; the status
// lines are all on standard error.
TEST_P(StandardInputToOutput, GivesTheBytesOfTheFileOutput) {
  const PipeCase& c = GetParam();
  TempFolder folder;
  const std::string sample = kSamples + "/" + c.sample;
  std::filesystem::create_directory(folder.Path() / "out");
  const Finished file_run = RunProgram(
      {c.kind, sample, c.output, "--output-dir", folder.File("out")}, std::nullopt, false);
  ASSERT_EQ(file_run.status, 0) << file_run.err;
  const std::string expected = OnlyFileIn(folder.Path() / "out");
  ASSERT_FALSE(expected.empty());

  std::vector<std::string> args{c.kind, c.output};
  args.insert(args.end(), c.input_and_destination.begin(), c.input_and_destination.end());
  const Finished piped = RunProgram(args, sample, c.through_pipe);

  EXPECT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.out, expected);
  const std::string records = file_run.out.substr(file_run.out.rfind("records: "));
  EXPECT_TRUE(piped.err.ends_with("standard output has been written\n" + records)) << piped.err;
}

const PipeCase kPipeCases[] = {
    {"KissJsonLinesFromAPipe", "kiss", "sample.kss", "--jsonl", {"-", "--stdout"}, true},
    {"KissTableFromAPipe", "kiss", "sample.kss", "--csv", {"-", "-o", "-"}, true},
    {"KissReportFromDevStdin", "kiss", "sample.kss", "--tlm", {"/dev/stdin", "--stdout"}, true},
    {"SatnogsTableFromAPipe", "satnogs", "sample.csv", "--csv", {"-", "--stdout"}, true},
    {"SatnogsJsonLinesFromAFile", "satnogs", "sample.csv", "--jsonl", {"-", "-o", "-"}, false},
    {"SatnogsReportFromDevStdin",
     "satnogs",
     "sample.csv",
     "--tlm",
     {"/dev/stdin", "--stdout"},
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, StandardInputToOutput, testing::ValuesIn(kPipeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// /dev/stdin redirected from a capture is a regular file, but its folder is /dev: the output
// that would go beside it is refused, and nothing appears there (the tests may run as root).
TEST(BatchInPipes, NothingIsWrittenBesideDevStdin) {
  const Finished run =
      RunProgram({"kiss", "/dev/stdin", "--jsonl"}, kSamples + "/sample.kss", false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tlm-batch: nothing is written beside /dev/stdin, in a system folder: give "
            "--stdout or --output-dir DIR\n");
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(std::filesystem::exists("/dev/stdin.jsonl"));
}

// The second input is a FIFO that this test feeds only once it has read the first status line:
// a program that kept its status lines in a buffer would leave both waiting.
TEST(BatchInPipes, StatusLinesReachAPipeWhileTheRunGoesOn) {
  TempFolder folder;
  std::filesystem::copy_file(kSamples + "/sample.kss", folder.File("a.kss"));
  const std::string fifo = folder.File("b.kss");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.Path() / "out");
  Pipe out;
  const pid_t pid =
      Start({"kiss", folder.File("a.kss"), fifo, "--csv", "--output-dir", folder.File("out")}, -1,
            out.write_end, STDERR_FILENO);
  out.CloseWrite();

  // Reads until the first line ends; gives up only if the program never prints it (a minute,
  // so that a fault shows as a failure rather than a hang).
  std::string first;
  bool waited_out = false;
  while (first.find('\n') == std::string::npos) {
    pollfd ready{out.read_end, POLLIN, 0};
    if (::poll(&ready, 1, 60'000) <= 0) {
      waited_out = true;
      break;
    }
    char buffer[4096];
    const ssize_t n = ::read(out.read_end, buffer, sizeof buffer);
    if (n <= 0) break;
    first.append(buffer, static_cast<std::size_t>(n));
  }
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  const std::string capture = ReadBytes(kSamples + "/sample.kss");
  EXPECT_EQ(::write(writer, capture.data(), capture.size()), static_cast<ssize_t>(capture.size()));
  ::close(writer);
  const std::string rest = ReadAll(out.read_end);
  const int status = Wait(pid);

  EXPECT_FALSE(waited_out);
  EXPECT_EQ(first.substr(0, first.find('\n') + 1), folder.File("a.kss") + "\n");
  EXPECT_EQ(status, 0);
  EXPECT_TRUE((first + rest).ends_with("records: 600\n")) << first + rest;
}

// A terminal on standard error gets a progress line for a run over several files, rewritten
// with "\r" and wiped at the end; a pipe there gets nothing at all.
TEST(BatchInPipes, ProgressLineOnlyOnATerminal) {
  TempFolder folder;
  std::vector<std::string> args{"kiss"};
  for (const char* name : {"a.kss", "b.kss", "c.kss"}) {
    std::filesystem::copy_file(kSamples + "/sample.kss", folder.File(name));
    args.push_back(folder.File(name));
  }

  const Finished piped = RunProgram(args, std::nullopt, false);
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.err, "");
  EXPECT_EQ(piped.out.find('\r'), std::string::npos);

  const int terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(::grantpt(terminal), 0);
  ASSERT_EQ(::unlockpt(terminal), 0);
  const int screen = ::open(::ptsname(terminal), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(screen, 0);
  Pipe out;
  const pid_t pid = Start(args, -1, out.write_end, screen);
  out.CloseWrite();
  const std::string status_lines = ReadAll(out.read_end);
  const int status = Wait(pid);
  ::close(screen);
  const std::string shown = ReadAll(terminal);  // ends where the terminal has no writer left
  ::close(terminal);

  EXPECT_EQ(status, 0);
  EXPECT_EQ(status_lines, piped.out);  // the log is the same with or without a terminal
  ASSERT_TRUE(shown.starts_with("\r0/3 files, ")) << shown;
  EXPECT_NE(shown.find(" MB read"), std::string::npos) << shown;
  const std::size_t last_text = shown.find_last_not_of(" \r");
  EXPECT_TRUE(shown.substr(last_text + 1).starts_with("\r ")) << shown;
  EXPECT_TRUE(shown.ends_with(" \r")) << shown;
}

}  // namespace
