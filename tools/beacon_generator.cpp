// beacon_generator: writes KISS captures and SatNOGS exports of generated beacons, for tests,
// benchmarks, samples and a first look at the decoder. `beacon_generator --help` says how.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/beacon_generator_files.hpp"

namespace {

constexpr std::string_view kHelp = R"(Usage:
  beacon_generator kiss FILE [options]      write a KISS capture (.kss)
  beacon_generator satnogs FILE [options]   write a SatNOGS DB frames export (.csv)
  beacon_generator --help

FILE "-" writes to standard output. Beacons of PELIKO-5 and ORVANIX alternate at random, with
varied, plausible telemetry; the same options and seed always give the same file.

Options of both:
  --seed N            random seed (default 1)
  --start SECONDS     UTC reception time of the first (oldest) beacon, seconds since 1970
                      (default 1658311872, 2022-07-20 10:11:12)
  --interval SECONDS  mean time between beacons (default 10)

Options of kiss:
  --beacons N         number of beacons (default 100)
  --timestamps STYLE  timestamp frame before each beacon: text ("yyyy-MM-dd HH:mm:ss.fff UTC",
                      as the live client writes), numeric (8-byte milliseconds, as gr-satellites
                      writes), mixed (alternating) or none (default text)
  --special-every N   every N-th beacon holds the bytes 0xC0 and 0xDB, written escaped
                      (default 4; 0 for none on purpose)

Options of satnogs:
  --lines N           lines in the file, repeats included (default 100)
  --fields 2|4        timestamp|hex, or timestamp|hex|observation_id|observer (default 2)
  --line-ends lf|crlf line ends (default lf, as SatNOGS DB writes them)
  --repeats PERCENT   chance that a line is repeated right after itself (default 0)
  --header            start with a header line (SatNOGS DB writes none)

Examples:
  beacon_generator kiss pass.kss --beacons 500 --timestamps mixed
  beacon_generator satnogs export.csv --lines 300 --fields 4 --repeats 5
)";

std::optional<long long> Number(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') return std::nullopt;
  return value;
}

int Fail(const std::string& message) {
  std::cerr << "beacon_generator: " << message << "\n(see beacon_generator --help)\n";
  return 2;
}

int Write(const std::string& path, const std::string& bytes) {
  if (path == "-") {
    std::cout.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return std::cout.flush() ? 0 : 1;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "beacon_generator: cannot write " << path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::cout << kHelp;
    return args.empty() ? 2 : 0;
  }
  const std::string& kind = args[0];
  if (kind != "kiss" && kind != "satnogs") return Fail("unknown kind \"" + kind + "\"");
  if (args.size() < 2) return Fail("no output file");
  const std::string& path = args[1];

  tools::CaptureOptions capture;
  tools::ExportOptions text;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--header" && kind == "satnogs") {
      text.header = true;
      continue;
    }
    if (i + 1 >= args.size()) return Fail("option " + option + " needs a value");
    const std::string& value = args[++i];
    const std::optional<long long> number = Number(value);
    const auto whole = [&](long long low, long long high) {
      return number && *number >= low && *number <= high;
    };
    if (option == "--seed" && whole(0, 4294967295LL)) {
      capture.seed = text.seed = static_cast<std::uint32_t>(*number);
    } else if (option == "--start" && whole(0, 253402300799LL)) {
      capture.start_utc_seconds = text.start_utc_seconds = *number;
    } else if (option == "--interval" && whole(1, 86400)) {
      capture.interval_seconds = text.interval_seconds = static_cast<int>(*number);
    } else if (option == "--beacons" && kind == "kiss" && whole(0, 100000000)) {
      capture.beacons = static_cast<int>(*number);
    } else if (option == "--special-every" && kind == "kiss" && whole(0, 100000000)) {
      capture.special_every = static_cast<int>(*number);
    } else if (option == "--timestamps" && kind == "kiss") {
      if (value == "text") {
        capture.timestamps = tools::TimestampStyle::kText;
      } else if (value == "numeric") {
        capture.timestamps = tools::TimestampStyle::kNumeric;
      } else if (value == "mixed") {
        capture.timestamps = tools::TimestampStyle::kMixed;
      } else if (value == "none") {
        capture.timestamps = tools::TimestampStyle::kNone;
      } else {
        return Fail("--timestamps takes text, numeric, mixed or none");
      }
    } else if (option == "--lines" && kind == "satnogs" && whole(0, 100000000)) {
      text.lines = static_cast<int>(*number);
    } else if (option == "--fields" && kind == "satnogs" && (value == "2" || value == "4")) {
      text.four_fields = value == "4";
    } else if (option == "--line-ends" && kind == "satnogs" && (value == "lf" || value == "crlf")) {
      text.crlf = value == "crlf";
    } else if (option == "--repeats" && kind == "satnogs" && whole(0, 100)) {
      text.repeat_percent = static_cast<int>(*number);
    } else {
      std::string message = "unknown option or bad value for ";
      message.append(kind).append(": ").append(option).append(" ").append(value);
      return Fail(message);
    }
  }
  return Write(path, kind == "kiss" ? tools::MakeCapture(capture) : tools::MakeExport(text));
}
