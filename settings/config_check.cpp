#include "settings/config_check.hpp"

#include "settings/configuration.hpp"

namespace settings {

int CheckConfiguration(const CommandLine& line, const Environment& env, std::ostream& out) {
  const std::string path = ConfigFilePath(env, line.config_path);
  out << "conf.ini  " << path << '\n';
  std::string error;
  const Configuration config = ReadConfigurationPath(path, &error, line.config_path.has_value());
  if (!error.empty()) {
    out << "cannot read " << path << ": " << error << '\n';
    return 1;
  }
  const std::string captures = CaptureFolder(env, line.capture_dir, config.capture_path);
  out << "captures  " << (captures.empty() ? std::string(kNoDataFolder) : captures) << '\n';
  for (const ConfNotice& notice : config.notices) out << path << ' ' << NoticeText(notice) << '\n';
  const std::size_t count = config.notices.size();
  if (count == 0) {
    out << "every line was read\n";
  } else {
    out << count << (count == 1 ? " line" : " lines") << " had no effect\n";
  }
  return count == 0 && !captures.empty() ? 0 : 1;
}

}  // namespace settings
