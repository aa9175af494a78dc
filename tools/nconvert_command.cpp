#include "tools/nconvert_command.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>
#include <variant>

#include "tools/nconvert_bmp.hpp"
#include "tools/nconvert_palette.hpp"
#include "tools/nconvert_png.hpp"

namespace tools {
namespace {

constexpr const char* kUsage = "usage: nconvert -out png -colors N -quiet -D FILE.bmp";

struct Options {
  int colours = kMaxPaletteColours;
  bool quiet = false;
  bool delete_input = false;
  std::string input;
};

// The options, or the reason they are refused.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool have_format = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "-out") {
      if (!has_value || args[i + 1] != "png") return std::string("only -out png is supported");
      have_format = true;
      ++i;
    } else if (arg == "-colors") {
      int colours = 0;
      const std::string* value = has_value ? &args[i + 1] : nullptr;
      const auto parsed =
          value != nullptr ? std::from_chars(value->data(), value->data() + value->size(), colours)
                           : std::from_chars_result{nullptr, std::errc::invalid_argument};
      if (value == nullptr || parsed.ec != std::errc() ||
          parsed.ptr != value->data() + value->size() || colours < 1 ||
          colours > kMaxPaletteColours) {
        return std::string("-colors needs a number from 1 to 256");
      }
      options.colours = colours;
      ++i;
    } else if (arg == "-quiet") {
      options.quiet = true;
    } else if (arg == "-D") {
      options.delete_input = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unsupported option " + arg + " (" + kUsage + ")";
    } else if (!options.input.empty()) {
      return std::string("only one input file is supported");
    } else {
      options.input = arg;
    }
  }
  if (!have_format) return std::string("missing -out png");
  if (options.input.empty()) return std::string("no input file");
  return options;
}

// Far above the largest bitmap read (kMaxBitmapPixels at 32 bits), so only absurd files fail.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t{1} << 30;

std::optional<std::string> ReadWhole(const std::string& path, std::string& error) {
  std::error_code status;
  if (std::filesystem::is_directory(path, status)) {
    error = "cannot read " + path + ": Is a directory";
    return std::nullopt;
  }
  if (std::filesystem::exists(path, status) && !std::filesystem::is_regular_file(path, status)) {
    error = "cannot read " + path + ": not a regular file";
    return std::nullopt;
  }
  if (const std::uintmax_t size = std::filesystem::file_size(path, status);
      !status && size > kMaxFileBytes) {
    error = "cannot read " + path + ": file too large for a BMP";
    return std::nullopt;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path + ": " + (errno != 0 ? std::strerror(errno) : "open failed");
    return std::nullopt;
  }
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  return bytes;
}

// Written under a temporary name first (created new, so no other file is ever truncated), so a
// half-written PNG never carries the real name; every failure keeps its reason, a full disk
// ("No space left on device") among them.
std::string WriteComplete(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + "." + std::to_string(::getpid()) + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return "cannot write " + path + ": " + std::strerror(errno);
  int failure = 0;
  for (std::size_t done = 0; done < bytes.size() && failure == 0;) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    ::unlink(temporary.c_str());
    return "cannot write " + path + ": " + std::strerror(failure);
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::filesystem::remove(temporary, error);
    return "cannot write " + path + ": " + error.message();
  }
  return {};
}

int Fail(std::ostream& err, const std::string& reason, int status) {
  err << "nconvert: " << reason << '\n';
  return status;
}

}  // namespace

std::string PngNameFor(const std::string& input) {
  const std::size_t slash = input.rfind('/');
  const std::size_t dot = input.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return input.substr(0, has_extension ? dot : input.size()) + ".png";
}

int RunNconvert(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto parsed = ParseOptions(args);
  if (auto* reason = std::get_if<std::string>(&parsed)) return Fail(err, *reason, kUsageError);
  const Options& options = std::get<Options>(parsed);

  const std::string output = PngNameFor(options.input);
  if (output == options.input) return Fail(err, "input is already a .png file", kConvertFailed);

  std::string error;
  const std::optional<std::string> bytes = ReadWhole(options.input, error);
  if (!bytes) return Fail(err, error, kConvertFailed);
  auto read = ReadBmp(*bytes);
  if (auto* reason = std::get_if<std::string>(&read)) {
    return Fail(err, options.input + ": " + *reason, kConvertFailed);
  }
  const IndexedImage indexed = ReduceColours(std::get<RgbImage>(read), options.colours);

  error = WriteComplete(output, EncodePng(indexed));
  if (!error.empty()) return Fail(err, error, kConvertFailed);
  if (options.delete_input) {
    std::error_code removed;
    std::filesystem::remove(options.input, removed);
    if (removed)
      return Fail(err, "cannot delete " + options.input + ": " + removed.message(), kConvertFailed);
  }
  if (!options.quiet) {
    out << options.input << " => " << output << " (" << indexed.palette.size() << " colours)\n";
  }
  return 0;
}

}  // namespace tools
