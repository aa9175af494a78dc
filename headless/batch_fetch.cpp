#include "headless/batch_fetch.hpp"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "core/reception_time.hpp"
#include "forwarding/satnogs_db_fetch.hpp"
#include "forwarding/satnogs_fetch_text.hpp"
#include "forwarding/satnogs_tle.hpp"
#include "headless/batch_conversion.hpp"
#include "settings/configuration.hpp"
#include "settings/folders.hpp"
#include "settings/satnogs_token.hpp"

namespace headless {

namespace {

constexpr std::string_view kProgram = "tlm-batch";
constexpr std::chrono::seconds kTleTimeout{60};

struct FetchLine {
  std::string kind;  // "satnogs" or "tle"
  std::optional<std::string> norad;
  std::optional<std::string> satellite;
  std::optional<std::string> since;
  std::optional<std::string> until;
  std::optional<std::string> output_dir;
  std::optional<std::string> output;
  std::optional<std::string> api;
  std::optional<std::string> token_file;
  std::optional<std::string> config;
  std::optional<std::string> influx;
  std::optional<std::string> retries;
  bool jsonl = false;
  bool csv = false;
  bool passes = false;
  std::string error;
};

// The options that take a value, and where it goes.
std::optional<std::string>* ValueOf(FetchLine& line, std::string_view name) {
  static constexpr std::pair<std::string_view, std::optional<std::string> FetchLine::*> kValues[] =
      {{"--norad", &FetchLine::norad},
       {"--satellite", &FetchLine::satellite},
       {"--since", &FetchLine::since},
       {"--until", &FetchLine::until},
       {"--output-dir", &FetchLine::output_dir},
       {"--output", &FetchLine::output},
       {"--api", &FetchLine::api},
       {"--token-file", &FetchLine::token_file},
       {"--config", &FetchLine::config},
       {"--influx", &FetchLine::influx},
       {"--retries", &FetchLine::retries}};
  for (const auto& [option, member] : kValues) {
    if (option == name) return &(line.*member);
  }
  return nullptr;
}

// Never repeats an argument that is not an option: it may be a token typed in the wrong place.
FetchLine ParseFetchLine(const std::vector<std::string>& args) {
  FetchLine line;
  if (args.empty() || (args[0] != "satnogs" && args[0] != "tle")) {
    line.error = "fetch needs what to fetch: satnogs or tle";
    return line;
  }
  line.kind = args[0];
  for (std::size_t i = 1; i < args.size() && line.error.empty(); ++i) {
    const std::string& arg = args[i];
    const auto equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (name == "--token") {
      line.error =
          "the token is never given on the command line (every user could read it "
          "there): set SATNOGS_DB_TOKEN or give --token-file FILE";
    } else if (name == "--jsonl" || name == "--csv" || name == "--passes") {
      (name == "--jsonl" ? line.jsonl : name == "--csv" ? line.csv : line.passes) = true;
    } else if (std::optional<std::string>* value = ValueOf(line, name)) {
      if (equals != std::string::npos) {
        *value = arg.substr(equals + 1);
      } else if (i + 1 < args.size()) {
        *value = args[++i];
      } else {
        line.error = name + " needs a value";
      }
    } else if (arg.starts_with("-")) {
      line.error = "unknown option " + name;
    } else {
      line.error = "unexpected argument " + std::to_string(i + 2) + " (fetch takes options only)";
    }
  }
  if (!line.error.empty()) return line;
  if (line.norad.has_value() == line.satellite.has_value()) {
    line.error = "fetch " + line.kind + " needs --norad N or --satellite PELIKO-5|ORVANIX";
  } else if (line.kind == "tle" && (line.since || line.until || line.output_dir || line.jsonl ||
                                    line.csv || line.passes || line.influx || line.retries)) {
    line.error = "fetch tle takes --output, --api, --token-file and --config only";
  } else if (line.kind == "satnogs" && line.output) {
    line.error = "fetch satnogs writes into --output-dir DIR (--output is fetch tle's)";
  }
  return line;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

std::optional<std::uint32_t> Norad(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == 0) {
    return std::nullopt;
  }
  return value;
}

// The NORAD ID of --norad, or of --satellite from conf.ini; nullopt after saying why.
std::optional<std::uint32_t> ResolveNorad(const FetchLine& line,
                                          const settings::Configuration& config,
                                          const std::string& config_path, std::ostream& err) {
  if (line.norad) {
    if (const auto norad = Norad(*line.norad)) return norad;
    err << kProgram << ": --norad " << *line.norad << " is not a NORAD ID\n";
    return std::nullopt;
  }
  const std::string name = Upper(*line.satellite);
  const bool peliko = name == "PELIKO-5" || name == "PELIKO5";
  if (!peliko && name != "ORVANIX") {
    err << kProgram << ": --satellite " << *line.satellite
        << " is none of ours: PELIKO-5 or ORVANIX (or --norad N)\n";
    return std::nullopt;
  }
  const char* key = peliko ? "NORAD_PELIKO5" : "NORAD_ORVANIX";
  const std::optional<std::string>& value =
      peliko ? config.sids.norad_peliko5 : config.sids.norad_orvanix;
  if (!value) {
    err << kProgram << ": " << config_path << " sets no " << key << ": set it, or give --norad N\n";
    return std::nullopt;
  }
  if (const auto norad = Norad(*value)) return norad;
  err << kProgram << ": " << config_path << ": " << key << "=" << *value << " is not a NORAD ID\n";
  return std::nullopt;
}

// The token, from --token-file, SATNOGS_DB_TOKEN or conf.ini's SATNOGS_DB_TOKEN_FILE, in that
// order; nullopt after saying why (without ever showing it).
std::optional<std::string> ReadToken(const FetchLine& line, const settings::Configuration& config,
                                     std::ostream& err) {
  const char* environment = std::getenv("SATNOGS_DB_TOKEN");
  std::string from;
  settings::SatnogsToken read;
  if (line.token_file || (environment == nullptr && config.satnogs_db_token_file)) {
    from = line.token_file ? *line.token_file : *config.satnogs_db_token_file;
    read = settings::ReadSatnogsToken(from);
  } else if (environment != nullptr) {
    from = "SATNOGS_DB_TOKEN";
    read.token = settings::CleanSatnogsToken(environment, read.error);
  }
  if (!read.error.empty()) {
    err << kProgram << ": no token from " << from << ": " << read.error << '\n';
    return std::nullopt;
  }
  if (read.token.empty()) {
    err << kProgram << ": no token: set SATNOGS_DB_TOKEN or give --token-file FILE (SatNOGS DB > "
        << "your profile > API key)\n";
    return std::nullopt;
  }
  return read.token;
}

std::optional<std::int64_t> TimeMs(const std::optional<std::string>& text, const char* option,
                                   bool& bad, std::ostream& err) {
  if (!text) return std::nullopt;
  if (const std::optional<double> seconds = core::IsoSeconds(*text)) {
    return static_cast<std::int64_t>(std::llround(*seconds * 1000));
  }
  err << kProgram << ": " << option << " " << *text
      << " is not a UTC time (2026-12-14 or 2026-12-14T10:00:00Z)\n";
  bad = true;
  return std::nullopt;
}

// The day files that received frames, converted as `tlm-batch satnogs FILES...` would.
int Convert(const FetchLine& line, const std::vector<std::string>& files, std::ostream& out,
            std::ostream& err) {
  settings::CommandLine conversion;
  conversion.front_end = settings::FrontEnd::kBatch;
  conversion.mode = settings::Mode::kBatch;
  conversion.batch_kind = settings::BatchKind::kSatnogs;
  conversion.files = files;
  conversion.jsonl = line.jsonl;
  conversion.csv = line.csv;
  conversion.passes = line.passes;
  conversion.influx_url = line.influx;
  if (line.passes) conversion.config_path = line.config;
  return RunBatch(conversion, out, err, StandardConsole());
}

int FetchArchive(const FetchLine& line, std::uint32_t norad, std::string api, std::string token,
                 std::ostream& out, std::ostream& err) {
  bool bad_time = false;
  forwarding::SatnogsFetchOptions options;
  options.since_ms = TimeMs(line.since, "--since", bad_time, err);
  options.until_ms = TimeMs(line.until, "--until", bad_time, err);
  if (bad_time) return kBatchUsageError;
  if (line.retries) {
    int retries = -1;
    const std::string& text = *line.retries;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), retries);
    if (ec != std::errc() || end != text.data() + text.size() || retries < 0 || retries > 100) {
      err << kProgram << ": --retries " << text << " is not a number from 0 to 100\n";
      return kBatchUsageError;
    }
    options.retries = retries;
  }
  options.api = std::move(api);
  options.token = std::move(token);
  options.norad = norad;
  options.folder = line.output_dir.value_or(".");
  const std::string prefix = "fetch " + std::to_string(norad) + ": ";
  auto last_line = std::chrono::steady_clock::now();
  options.progress = [&](const forwarding::SatnogsFetchProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    // Every wait, else a line a second at most.
    if (!progress.waiting.empty() || now - last_line >= std::chrono::seconds(1)) {
      err << prefix << forwarding::SatnogsProgressText(progress) << std::endl;
      last_line = now;
    }
    return false;
  };
  const forwarding::SatnogsFetchResult result = forwarding::FetchSatnogs(options);
  if (result.token_refused) {
    err << kProgram << ": " << result.failure << '\n';
    return kBatchUsageError;
  }
  out << forwarding::SatnogsFetchLine(norad, result, "fetch") << std::endl;
  int status = result.complete ? kBatchSucceeded : kBatchFileFailed;
  if (line.jsonl || line.csv || line.passes || line.influx) {
    if (result.files.empty()) {
      out << "no day file received frames: nothing to convert" << std::endl;
    } else if (const int converted = Convert(line, result.files, out, err); converted != 0) {
      status = converted;
    }
  }
  return status;
}

int FetchTle(const FetchLine& line, std::uint32_t norad, const std::string& api,
             const std::string& token, std::ostream& out, std::ostream& err) {
  const std::string path = line.output.value_or("satnogs-" + std::to_string(norad) + ".tle");
  if (std::ifstream existing(path, std::ios::binary); existing) {
    std::string text(4096, '\0');
    existing.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(existing.gcount()));
    if (!forwarding::IsTleFileOf(text, norad)) {
      err << kProgram << ": " << path << " exists and is not an element set of " << norad
          << ": it is kept (give another --output)\n";
      return kBatchFileFailed;
    }
  }
  const forwarding::SatnogsTleFetch fetch =
      forwarding::FetchSatnogsTle(api, token, norad, kTleTimeout);
  if (!fetch.tle) {
    err << kProgram << ": " << fetch.failure << '\n';
    return fetch.token_refused ? kBatchUsageError : kBatchFileFailed;
  }
  const std::string temporary = path + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << forwarding::TleFileText(*fetch.tle);
    if (!file.flush()) {
      err << kProgram << ": cannot write " << temporary << '\n';
      std::remove(temporary.c_str());
      return kBatchFileFailed;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    err << kProgram << ": cannot write " << path << '\n';
    std::remove(temporary.c_str());
    return kBatchFileFailed;
  }
  out << path << ": element set of " << fetch.tle->updated << " from " << fetch.tle->source
      << std::endl;
  return kBatchSucceeded;
}

}  // namespace

int RunFetch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Pages of up to 16 MiB come and go one after the other: a fixed threshold has glibc give each
  // back at once, where its moving one would keep a growing heap (5 MB more per 100,000 frames).
  ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const FetchLine line = ParseFetchLine(args);
  if (!line.error.empty()) {
    err << kProgram << ": " << line.error << '\n' << kFetchUsage << "(see tlm-batch --help)\n";
    return kBatchUsageError;
  }
  const std::string config_path = settings::ConfigFilePath(
      settings::ProcessEnvironment(settings::ExecutableFolder()), line.config);
  std::string error;
  const settings::Configuration config =
      settings::ReadConfigurationPath(config_path, &error, line.config.has_value());
  if (!error.empty()) {
    err << kProgram << ": cannot read " << config_path << ": " << error << '\n';
    return kBatchUsageError;
  }
  const std::optional<std::uint32_t> norad = ResolveNorad(line, config, config_path, err);
  if (!norad) return kBatchUsageError;
  std::optional<std::string> token = ReadToken(line, config, err);
  if (!token) return kBatchUsageError;
  std::string api =
      line.api.value_or(config.satnogs_db_api.value_or(std::string(forwarding::kSatnogsDbApi)));
  return line.kind == "tle"
             ? FetchTle(line, *norad, api, *token, out, err)
             : FetchArchive(line, *norad, std::move(api), std::move(*token), out, err);
}

}  // namespace headless
