#include "headless/batch_passes.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "exports/export_path.hpp"
#include "exports/file_output.hpp"
#include "headless/batch_conversion.hpp"
#include "orbit/iso_time.hpp"
#include "orbit/pass_prediction.hpp"
#include "orbit/two_line_elements.hpp"
#include "settings/configuration.hpp"

namespace headless {
namespace {

constexpr std::string_view kProgram = "tlm-batch";

struct NamedPass {
  std::string satellite;
  orbit::PredictedPass pass;
};

std::optional<double> Decimal(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::string_view view(*text);
  if (view.front() == '+') view.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
  if (error != std::errc{} || end != view.data() + view.size()) return std::nullopt;
  return value;
}

int NoradNumber(const std::optional<std::string>& text) {
  const auto value = Decimal(text);
  return value && *value > 0 && *value == static_cast<int>(*value) ? static_cast<int>(*value) : 0;
}

std::string SatelliteName(const orbit::OrbitalElements& e, const settings::Configuration& config) {
  const core::Satellite satellite = orbit::MatchSatellite(e, NoradNumber(config.sids.norad_peliko5),
                                                          NoradNumber(config.sids.norad_orvanix));
  if (satellite != core::Satellite::kUnknown) return std::string(core::SatelliteText(satellite));
  return e.name.empty() ? "NORAD " + std::to_string(e.norad_id) : e.name;
}

std::string Degrees(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

std::string Table(const std::vector<NamedPass>& passes) {
  std::string text(kPredictedPassHeader);
  text += '\n';
  for (const NamedPass& p : passes) {
    text += p.satellite + ';' + orbit::IsoUtcText(p.pass.aos) + ';' +
            orbit::IsoUtcText(p.pass.los) + ';' + orbit::IsoUtcText(p.pass.max_elevation_time) +
            ';' + Degrees(p.pass.max_elevation_deg) + ';' + Degrees(p.pass.aos_azimuth_deg) + ';' +
            Degrees(p.pass.los_azimuth_deg) + '\n';
  }
  return text;
}

const char* ErrorMeaning(orbit::Sgp4Error error) {
  switch (error) {
    case orbit::Sgp4Error::kMeanEccentricity:
      return "mean eccentricity out of range";
    case orbit::Sgp4Error::kMeanMotion:
      return "mean motion not positive";
    case orbit::Sgp4Error::kPerturbedEccentricity:
      return "perturbed eccentricity out of range";
    case orbit::Sgp4Error::kSemiLatusRectum:
      return "negative semi-latus rectum";
    case orbit::Sgp4Error::kSubOrbital:
      return "sub-orbital elements";
    case orbit::Sgp4Error::kDecayed:
      return "the satellite has decayed";
    case orbit::Sgp4Error::kNone:
      break;
  }
  return "no error";
}

// The station of the run: --location, else conf.ini's; nullopt with a reason in `why`.
std::optional<orbit::Station> StationOf(const settings::PassesCommandLine& line,
                                        const settings::Configuration& config, std::string& why) {
  if (line.location) return line.location;
  const auto latitude = Decimal(config.sids.latitude);
  const auto longitude = Decimal(config.sids.longitude);
  if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) {
    why =
        "no station: give --location LAT,LON[,ALT_M], or LATITUDE and LONGITUDE (decimal "
        "degrees) in conf.ini";
    return std::nullopt;
  }
  return orbit::Station{*latitude, *longitude, config.orbit.altitude_m.value_or(0)};
}

}  // namespace

int RunPassPrediction(const settings::PassesCommandLine& line, double now_unix, std::ostream& out,
                      std::ostream& err) {
  const std::string program(kProgram);
  std::string config_path;
  const std::optional<settings::Configuration> read =
      ReadBatchConfiguration(line.config_path, program, err, config_path);
  if (!read) return kBatchFileFailed;
  const settings::Configuration& config = *read;
  std::string why;
  const std::optional<orbit::Station> station = StationOf(line, config, why);
  if (!station) {
    err << program << ": " << why << '\n';
    return kBatchUsageError;
  }
  if (line.output_dir) {
    if (const std::string refusal = OutputFolderRefusal(*line.output_dir); !refusal.empty()) {
      err << program << ": --output-dir " << *line.output_dir << ": " << refusal << '\n';
      return kBatchFileFailed;
    }
  }

  const std::string tle_path =
      line.tle_path.empty() ? config.orbit.tle_file.value_or("") : line.tle_path;
  if (tle_path.empty()) {
    err << program << ": passes needs --tle FILE, or TLE_FILE in " << config_path << '\n';
    return kBatchUsageError;
  }
  const orbit::ElementFile file = orbit::ReadElementFile(tle_path);
  if (!file.failure.empty()) {
    err << program << ": " << file.failure << '\n';
    return kBatchFileFailed;
  }
  for (const orbit::ElementNotice& notice : file.notices) {
    err << tle_path << ' ' << orbit::NoticeText(notice) << "; the set is not used\n";
  }
  if (file.sets.empty()) {
    err << program << ": " << tle_path << " holds no usable element set\n";
    return kBatchFileFailed;
  }

  const double from = line.from_unix.value_or(now_unix);
  const double to = from + line.days * 86400;
  const double min_elevation =
      line.min_elevation_deg.value_or(settings::MinElevationDegrees(config));
  const orbit::StationView view(*station);
  std::vector<NamedPass> passes;
  for (const orbit::OrbitalElements& elements : file.sets) {
    const std::string name = SatelliteName(elements, config);
    const orbit::TrackedSatellite satellite(elements);
    const double epoch = satellite.EpochUnixSeconds();
    const double farthest = std::fabs(from - epoch) > std::fabs(to - epoch) ? from : to;
    if (const auto warning = orbit::ElementAgeWarning(elements, name, farthest)) {
      err << program << ": warning: " << *warning << '\n';
    }
    if (const orbit::Sgp4Error error = satellite.Propagator().EpochError();
        error != orbit::Sgp4Error::kNone) {
      err << program << ": " << name << ": the elements cannot be propagated (error "
          << static_cast<int>(error) << ": " << ErrorMeaning(error) << ")\n";
      continue;
    }
    const orbit::PassSearch search = orbit::PredictPasses(satellite, view, from, to, min_elevation);
    if (search.error != orbit::Sgp4Error::kNone) {
      err << program << ": " << name << ": no passes after " << orbit::IsoUtcText(search.error_time)
          << " (error " << static_cast<int>(search.error) << ": " << ErrorMeaning(search.error)
          << ")\n";
    }
    for (const orbit::PredictedPass& pass : search.passes) passes.push_back({name, pass});
  }
  std::stable_sort(passes.begin(), passes.end(),
                   [](const NamedPass& a, const NamedPass& b) { return a.pass.aos < b.pass.aos; });
  const std::string table = Table(passes);

  if (!line.output_dir) {
    out << table << std::flush;
    return out ? kBatchSucceeded : kBatchFileFailed;
  }
  std::string naming =
      exports::PathInFolder(exports::ReplaceExtension(tle_path, "tle"), *line.output_dir);
  naming.insert(naming.size() - 4, "_passes");
  const auto path = exports::ChooseExportPath(
      naming, "csv", {tle_path},
      [](std::string_view first_line) { return first_line == kPredictedPassHeader; });
  if (!path) {
    err << program << ": " << exports::NoFreeNameReason(exports::ReplaceExtension(naming, "csv"))
        << '\n';
    return kBatchFileFailed;
  }
  if (const std::string reason = exports::WriteWholeFile(*path, table); !reason.empty()) {
    err << program << ": " << exports::NotWrittenText(*path, reason) << '\n';
    return kBatchFileFailed;
  }
  out << exports::WrittenText(*path) << '\n';
  return kBatchSucceeded;
}

int RunPassesCommand(const std::vector<std::string>& args, double now_unix, std::ostream& out,
                     std::ostream& err) {
  const settings::PassesCommandLine line = settings::ParsePassesCommandLine(args);
  if (line.help) {
    out << settings::kPassesUsage << '\n' << settings::kPassesHelpText;
    return kBatchSucceeded;
  }
  if (!line.error.empty()) {
    err << kProgram << " passes: " << line.error << '\n'
        << settings::kPassesUsage << "Try 'tlm-batch passes --help' for more.\n";
    return kBatchUsageError;
  }
  return RunPassPrediction(line, now_unix, out, err);
}

}  // namespace headless
