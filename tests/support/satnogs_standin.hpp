#pragma once
// The SatNOGS DB stand-in of tools/satnogs_db_standin.py run for one test on 127.0.0.1 (a port
// the system picks), and its data file filled with beacons of beacon_generator; what it holds of
// a satellite, read from its data file with a JSON parser, and what a mirror holds. The stand-in
// ends when the test drops it: its standard input (our pipe) closes. The key it takes is given
// through its environment, never on its command line.
//   SatnogsStandin standin(data, "key", {"--page-size", "100", "--fault", "3:429"});
//   standin.Api()  => "http://127.0.0.1:40123/api"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"

#ifndef TLM_SOURCE_DIR
#error "TLM_SOURCE_DIR must name the source tree"
#endif
#ifndef TLM_BEACON_GENERATOR
#error "TLM_BEACON_GENERATOR must name build/bin/beacon_generator"
#endif

namespace test_support {

inline constexpr std::uint32_t kStandinPeliko = 99001;
inline constexpr std::uint32_t kStandinOrvanix = 99002;

inline std::string StandinScript() { return TLM_SOURCE_DIR "/tools/satnogs_db_standin.py"; }

// Appends uploads to `data`: `beacons` of both satellites from `start` (s since 1970), and the
// extras the stand-in's generate verb takes ("--others", "50", "--malformed", "4", "--tle").
inline bool GenerateUploads(const std::string& data, int beacons, long long start, int seed,
                            std::vector<std::string> extras = {}) {
  std::vector<std::string> argv{"/usr/bin/python3",
                                StandinScript(),
                                "generate",
                                "--out",
                                data,
                                "--generator",
                                TLM_BEACON_GENERATOR,
                                "--peliko",
                                std::to_string(kStandinPeliko),
                                "--orvanix",
                                std::to_string(kStandinOrvanix),
                                "--beacons",
                                std::to_string(beacons),
                                "--start",
                                std::to_string(start),
                                "--seed",
                                std::to_string(seed)};
  argv.insert(argv.end(), extras.begin(), extras.end());
  return RunProgramToEnd(argv).status == 0;
}

// "yyyy-MM-dd HH:mm:ss|HEX|observation_id|observer" of every upload of `norad` that is a frame.
inline std::multiset<std::string> UploadedLines(const std::string& data, std::uint32_t norad) {
  std::multiset<std::string> lines;
  std::ifstream in(data);
  std::string text;
  while (std::getline(in, text)) {
    const nlohmann::json upload = nlohmann::json::parse(text);
    if (upload["norad"] != norad || !upload.contains("frame")) continue;
    std::string when = upload["timestamp"];
    when = when.substr(0, 10) + " " + when.substr(11, 8);
    lines.insert(when + "|" + upload["frame"].get<std::string>() + "|" +
                 std::to_string(upload["observation_id"].get<long long>()) + "|" +
                 upload["observer"].get<std::string>());
  }
  return lines;
}

struct Mirror {
  std::multiset<std::string> lines;
  bool in_order = true;  // every file oldest first, the files in name (day) order
  std::vector<std::string> names;
};

inline Mirror ReadMirror(const std::string& folder, std::uint32_t norad) {
  Mirror mirror;
  if (!std::filesystem::exists(folder)) return mirror;
  const std::string prefix = "satnogs-" + std::to_string(norad) + "-";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    mirror.names.push_back(entry.path().filename().string());
  }
  std::sort(mirror.names.begin(), mirror.names.end());
  std::string previous;
  for (const std::string& name : mirror.names) {
    if (!name.starts_with(prefix) || !name.ends_with(".csv")) continue;
    std::ifstream in(folder + "/" + name);
    std::string line;
    while (std::getline(in, line)) {
      if (line.substr(0, 19) < previous.substr(0, 19)) mirror.in_order = false;
      previous = line;
      mirror.lines.insert(line);
    }
  }
  return mirror;
}

class SatnogsStandin final {
 public:
  SatnogsStandin(const std::string& data, const std::string& token,
                 std::vector<std::string> options = {}) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
    std::vector<std::string> argv{"/usr/bin/python3", StandinScript(), "serve", "--data", data};
    argv.insert(argv.end(), options.begin(), options.end());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::setenv("SATNOGS_DB_TOKEN", token.c_str(), 1);
      std::vector<char*> args;
      for (std::string& arg : argv) args.push_back(arg.data());
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    // "port N\n", or nothing when it could not start.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    if (line.starts_with("port ")) port_ = std::atoi(line.c_str() + 5);
  }
  ~SatnogsStandin() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  SatnogsStandin(const SatnogsStandin&) = delete;
  SatnogsStandin& operator=(const SatnogsStandin&) = delete;

  int Port() const { return port_; }
  std::string Api() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
};

}  // namespace test_support
