#include "orbit/two_line_elements.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "orbit/iso_time.hpp"

namespace orbit {
namespace {

constexpr std::size_t kLineLength = 69;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<double> Number(std::string_view field) {
  field = Trim(field);
  if (field.empty()) return std::nullopt;
  // from_chars takes neither a plus sign nor a bare leading point after a sign.
  std::string text(field);
  if (text[0] == '+') text.erase(0, 1);
  if (text.size() > 1 && text[0] == '-' && text[1] == '.') text.insert(1, "0");
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<int> Integer(std::string_view field, bool blank_is_zero = false) {
  field = Trim(field);
  if (field.empty()) return blank_is_zero ? std::optional<int>(0) : std::nullopt;
  if (field.size() > 1 && field[0] == '+') field.remove_prefix(1);
  int value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc{} || end != field.data() + field.size()) return std::nullopt;
  return value;
}

// " 28098-4" => 0.28098e-4: a sign, five digits behind an implied point, a signed exponent.
std::optional<double> ImpliedPointNumber(std::string_view field) {
  field = Trim(field);
  if (field.size() < 3) return std::nullopt;
  const auto exponent = Integer(field.substr(field.size() - 2));
  std::string_view mantissa = field.substr(0, field.size() - 2);
  double sign = 1;
  if (!mantissa.empty() && (mantissa[0] == '-' || mantissa[0] == '+')) {
    sign = mantissa[0] == '-' ? -1 : 1;
    mantissa.remove_prefix(1);
  }
  if (!mantissa.empty() && mantissa[0] == '.') mantissa.remove_prefix(1);
  const auto digits = Number("0." + std::string(mantissa));
  if (!exponent || !digits || mantissa.find_first_not_of("0123456789") != mantissa.npos) {
    return std::nullopt;
  }
  return sign * *digits * std::pow(10.0, *exponent);
}

// NORAD numbers above 99999 are written with a letter first (A = 10, I and O skipped).
std::optional<int> CatalogNumber(std::string_view field) {
  field = Trim(field);
  if (!field.empty() && std::isupper(static_cast<unsigned char>(field[0])) && field[0] != 'I' &&
      field[0] != 'O') {
    int letter = field[0] - 'A' + 10;
    if (field[0] > 'I') --letter;
    if (field[0] > 'O') --letter;
    const auto rest = Integer(field.substr(1));
    if (!rest || field.size() != 5) return std::nullopt;
    return letter * 10000 + *rest;
  }
  return Integer(field);
}

int Checksum(std::string_view line) {
  int sum = 0;
  for (char c : line.substr(0, kLineLength - 1)) {
    if (std::isdigit(static_cast<unsigned char>(c))) sum += c - '0';
    if (c == '-') ++sum;
  }
  return sum % 10;
}

// The reason a line's frame is wrong, or "" when it is 69 columns with the right sum.
std::string FrameProblem(std::string_view line, char number, ChecksumRule rule) {
  if (line.size() < kLineLength) {
    return "line " + std::string(1, number) + " has " + std::to_string(line.size()) +
           " columns, 69 expected";
  }
  if (!Trim(line.substr(kLineLength)).empty()) return "text after column 69";
  if (line[0] != number || line[1] != ' ') {
    return "does not start with \"" + std::string(1, number) + " \"";
  }
  if (rule == ChecksumRule::kCheck) {
    const char written = line[kLineLength - 1];
    const int sum = Checksum(line);
    if (written != '0' + sum) {
      return "checksum is " + std::to_string(sum) + ", the line says " + std::string(1, written);
    }
  }
  return {};
}

struct Field {
  std::size_t column;  // from 1, as the format is usually described
  std::size_t width;
};
std::string_view At(std::string_view line, Field f) { return line.substr(f.column - 1, f.width); }

std::string Range(const char* what, double low, double high) {
  std::ostringstream text;
  text << what << " outside " << low << " to " << high;
  return text.str();
}

ElementLinesResult Refuse(int line, std::string reason) {
  return {std::nullopt, line, std::move(reason)};
}

}  // namespace

double OrbitalElements::EpochUnixSeconds() const {
  const double jan1 = UnixSecondsOf(epoch_year, 1, 1);
  return jan1 + (epoch_day - 1) * 86400.0;
}

ElementLinesResult ParseElementLines(std::string_view line1, std::string_view line2,
                                     ChecksumRule rule) {
  while (!line1.empty() && (line1.back() == '\r' || line1.back() == ' ')) line1.remove_suffix(1);
  while (!line2.empty() && (line2.back() == '\r' || line2.back() == ' ')) line2.remove_suffix(1);
  if (auto problem = FrameProblem(line1, '1', rule); !problem.empty()) return Refuse(1, problem);
  if (auto problem = FrameProblem(line2, '2', rule); !problem.empty()) return Refuse(2, problem);

  OrbitalElements e;
  const auto id1 = CatalogNumber(At(line1, {3, 5}));
  const auto id2 = CatalogNumber(At(line2, {3, 5}));
  if (!id1) return Refuse(1, "catalogue number unreadable");
  if (!id2) return Refuse(2, "catalogue number unreadable");
  if (*id1 != *id2) return Refuse(2, "catalogue number differs from line 1");
  e.norad_id = *id1;
  e.classification = line1[7];
  e.designator = std::string(Trim(At(line1, {10, 8})));
  const auto year = Integer(At(line1, {19, 2}));
  const auto day = Number(At(line1, {21, 12}));
  const auto ndot = Number(At(line1, {34, 10}));
  const auto nddot = ImpliedPointNumber(At(line1, {45, 8}));
  const auto bstar = ImpliedPointNumber(At(line1, {54, 8}));
  if (!year || !day) return Refuse(1, "epoch unreadable");
  if (*day < 1 || *day >= 367) return Refuse(1, Range("epoch day", 1, 366.99999999));
  if (!ndot) return Refuse(1, "first derivative of the mean motion unreadable");
  if (!nddot) return Refuse(1, "second derivative of the mean motion unreadable");
  if (!bstar) return Refuse(1, "drag term unreadable");
  e.epoch_year = *year < 57 ? 2000 + *year : 1900 + *year;
  e.epoch_day = *day;
  e.mean_motion_dot = *ndot;
  e.mean_motion_ddot = *nddot;
  e.bstar = *bstar;

  const auto inclination = Number(At(line2, {9, 8}));
  const auto raan = Number(At(line2, {18, 8}));
  const auto eccentricity = Number("0." + std::string(Trim(At(line2, {27, 7}))));
  const auto perigee = Number(At(line2, {35, 8}));
  const auto anomaly = Number(At(line2, {44, 8}));
  const auto motion = Number(At(line2, {53, 11}));
  const auto revolution = Integer(At(line2, {64, 5}), true);
  if (!inclination || *inclination < 0 || *inclination > 180) {
    return Refuse(2, Range("inclination", 0, 180));
  }
  if (!raan || *raan < 0 || *raan >= 360) return Refuse(2, Range("right ascension", 0, 360));
  if (!eccentricity || At(line2, {27, 7}).find_first_not_of("0123456789") != std::string::npos) {
    return Refuse(2, "eccentricity unreadable");
  }
  if (!perigee || *perigee < 0 || *perigee >= 360) {
    return Refuse(2, Range("argument of perigee", 0, 360));
  }
  if (!anomaly || *anomaly < 0 || *anomaly >= 360) return Refuse(2, Range("mean anomaly", 0, 360));
  if (!motion || *motion <= 0 || *motion > 20) return Refuse(2, Range("mean motion", 0, 20));
  if (!revolution) return Refuse(2, "revolution number unreadable");
  e.inclination_deg = *inclination;
  e.raan_deg = *raan;
  e.eccentricity = *eccentricity;
  e.arg_perigee_deg = *perigee;
  e.mean_anomaly_deg = *anomaly;
  e.mean_motion_rev_day = *motion;
  e.revolution = *revolution;
  return {std::move(e), 0, {}};
}

ElementFile ReadElementText(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end == text.npos ? text.size() : end + 1);
  }
  ElementFile file;
  const auto starts = [&](std::size_t i, char c) {
    return i < lines.size() && lines[i].size() > 1 && lines[i][0] == c && lines[i][1] == ' ';
  };
  std::string name;
  int name_line = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int number = static_cast<int>(i) + 1;
    if (Trim(lines[i]).empty()) continue;
    if (starts(i, '1') && starts(i + 1, '2')) {
      ElementLinesResult set = ParseElementLines(lines[i], lines[i + 1]);
      if (set.elements) {
        set.elements->name = name;
        file.sets.push_back(std::move(*set.elements));
      } else {
        file.notices.push_back({number + set.bad_line - 1, set.reason});
      }
      name.clear();
      ++i;
      continue;
    }
    if (starts(i, '1')) {
      file.notices.push_back({number, "line 1 without its line 2"});
    } else if (starts(i, '2')) {
      file.notices.push_back({number, "line 2 without its line 1"});
    } else {
      if (!name.empty()) file.notices.push_back({name_line, "name without element lines"});
      std::string_view written = Trim(lines[i]);
      if (written.size() > 2 && written.substr(0, 2) == "0 ") written.remove_prefix(2);
      name = std::string(Trim(written));
      name_line = number;
      continue;
    }
    name.clear();
  }
  if (!name.empty()) file.notices.push_back({name_line, "name without element lines"});
  return file;
}

ElementFile ReadElementFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {{}, {}, "cannot open " + path};
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return {{}, {}, "cannot read " + path};
  return ReadElementText(content.str());
}

std::string NoticeText(const ElementNotice& notice) {
  return "line " + std::to_string(notice.line) + ": " + notice.reason;
}

core::Satellite MatchSatellite(const OrbitalElements& elements, int norad_peliko5,
                               int norad_orvanix) {
  if (norad_peliko5 > 0 && elements.norad_id == norad_peliko5) return core::Satellite::kPeliko5;
  if (norad_orvanix > 0 && elements.norad_id == norad_orvanix) return core::Satellite::kOrvanix;
  std::string letters;
  for (char c : elements.name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      letters += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (letters == "PELIKO5") return core::Satellite::kPeliko5;
  if (letters == "ORVANIX") return core::Satellite::kOrvanix;
  return core::Satellite::kUnknown;
}

std::optional<std::string> ElementAgeWarning(const OrbitalElements& elements,
                                             std::string_view satellite_name, double unix_seconds) {
  const double days = (unix_seconds - elements.EpochUnixSeconds()) / 86400.0;
  if (std::fabs(days) <= kElementAgeLimitDays) return std::nullopt;
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(1);
  text << "elements of " << satellite_name << " (NORAD " << elements.norad_id << ") are "
       << std::fabs(days) << " days " << (days >= 0 ? "old" : "ahead of their use") << " at "
       << IsoUtcText(unix_seconds);
  return text.str();
}

}  // namespace orbit
