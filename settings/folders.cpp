#include "settings/folders.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <string_view>

namespace settings {

namespace {

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string Getenv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be
// ignored), else HOME followed by the default.
std::string XdgFolder(const char* variable, std::string_view home_default) {
  const std::string value = Getenv(variable);
  if (value.starts_with('/')) return value;
  const std::string home = Getenv("HOME");
  if (home.empty()) return {};
  return WithSlash(home) + std::string(home_default);
}

// The user's folder of the program under an XDG base; the program folder when no base is known.
std::string UserFolder(const Environment& env, const std::string& base) {
  if (base.empty()) return env.program_folder;
  return WithSlash(base) + kAppFolderName + "/";
}

}  // namespace

Environment ProcessEnvironment(const std::string& program_folder) {
  Environment env;
  env.program_folder = WithSlash(program_folder);
  env.program_folder_writable = ::access(env.program_folder.c_str(), W_OK) == 0;
  struct stat status {};
  env.conf_ini_beside_program =
      ::stat((env.program_folder + "conf.ini").c_str(), &status) == 0 && S_ISREG(status.st_mode);
  env.config_home = XdgFolder("XDG_CONFIG_HOME", ".config");
  env.data_home = XdgFolder("XDG_DATA_HOME", ".local/share");
  return env;
}

bool IsPortableFolder(const Environment& env) {
  constexpr std::array<std::string_view, 4> kSystemFolders{"/usr/", "/bin/", "/sbin/", "/lib/"};
  for (const std::string_view system : kSystemFolders) {
    if (env.program_folder.starts_with(system)) return false;
  }
  return env.program_folder_writable;
}

std::string ConfigFilePath(const Environment& env, const std::optional<std::string>& option) {
  if (option) return *option;
  if (env.conf_ini_beside_program || env.config_home.empty()) {
    return env.program_folder + "conf.ini";
  }
  return UserFolder(env, env.config_home) + "conf.ini";
}

std::string CaptureFolder(const Environment& env, const std::optional<std::string>& option,
                          const std::optional<std::string>& configured) {
  if (option && !option->empty()) return WithSlash(*option);
  if (configured && !configured->empty()) return WithSlash(*configured);
  if (IsPortableFolder(env)) return env.program_folder;
  return UserFolder(env, env.data_home);
}

std::string ScreenshotFolder(const Environment& env, const std::optional<std::string>& configured) {
  if (configured) return *configured;
  return CaptureFolder(env, std::nullopt, std::nullopt);
}

}  // namespace settings
