#include "settings/folders.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <vector>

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

bool IsRegularFile(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// An XDG base folder: the variable when it holds an absolute path (relative ones are to be
// ignored), else the home folder followed by the default.
std::string XdgFolder(const char* variable, std::string_view home_default,
                      const std::string& home) {
  const std::string value = Getenv(variable);
  if (value.starts_with('/')) return value;
  if (home.empty()) return {};
  return WithSlash(home) + std::string(home_default);
}

// The user's folder of the program under an XDG base; empty when no base is known.
std::string UserFolder(const std::string& base) {
  if (base.empty()) return {};
  return WithSlash(base) + kAppFolderName + "/";
}

// The last name of a folder that ends with "/": "/src/build/bin/" => "bin".
std::string_view LastName(std::string_view folder) {
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  const auto slash = folder.rfind('/');
  return slash == std::string_view::npos ? folder : folder.substr(slash + 1);
}

}  // namespace

std::string HomeFolder() {
  const std::string home = Getenv("HOME");
  if (home.starts_with('/')) return home;
  // getpwuid_r with a buffer of the size the system suggests; a service started with a bare
  // environment still has its user's entry.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

std::string ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string("./") : exe.parent_path().string() + "/";
}

std::string FilesOfThisCopy(const Environment& env) {
  const std::string captures = CaptureFolder(env, std::nullopt, std::nullopt);
  return "Files of this copy:\n  conf.ini   " + ConfigFilePath(env, std::nullopt) +
         "\n  captures   " + (captures.empty() ? std::string(kNoDataFolder) : captures) +
         " (unless conf.ini sets CAPTURE_PATH)\n";
}

Environment ProcessEnvironment(const std::string& program_folder) {
  Environment env;
  env.program_folder = WithSlash(program_folder);
  env.program_folder_writable = ::access(env.program_folder.c_str(), W_OK) == 0;
  env.conf_ini_beside_program = IsRegularFile(env.program_folder + "conf.ini");
  env.portable_marker = IsRegularFile(env.program_folder + kPortableMarker);
  const std::string home = HomeFolder();
  env.config_home = XdgFolder("XDG_CONFIG_HOME", ".config", home);
  env.data_home = XdgFolder("XDG_DATA_HOME", ".local/share", home);
  return env;
}

bool IsPortableCopy(const Environment& env) {
  return env.conf_ini_beside_program || env.portable_marker;
}

bool IsDataFolderAllowed(std::string_view folder) {
  constexpr std::array<std::string_view, 12> kSystemFolders{
      "/usr/", "/bin/",  "/sbin/", "/lib/",  "/lib32/", "/lib64/",
      "/etc/", "/boot/", "/dev/",  "/proc/", "/sys/",   "/run/"};
  if (folder.empty() || folder == "/") return false;
  for (const std::string_view system : kSystemFolders) {
    if (folder.starts_with(system)) return false;
  }
  return LastName(folder) != "bin";
}

std::string ConfigFilePath(const Environment& env, const std::optional<std::string>& option) {
  if (option) return *option;
  if (IsPortableCopy(env) || env.config_home.empty()) return env.program_folder + "conf.ini";
  return UserFolder(env.config_home) + "conf.ini";
}

std::string CaptureFolder(const Environment& env, const std::optional<std::string>& option,
                          const std::optional<std::string>& configured) {
  if (option && !option->empty()) return WithSlash(*option);
  if (configured && !configured->empty()) return WithSlash(*configured);
  if (IsPortableCopy(env) && env.program_folder_writable &&
      IsDataFolderAllowed(env.program_folder)) {
    return env.program_folder;
  }
  return UserFolder(env.data_home);
}

std::string ScreenshotFolder(const Environment& env, const std::optional<std::string>& configured) {
  if (configured) return *configured;
  return CaptureFolder(env, std::nullopt, std::nullopt);
}

std::string PathFromConfigFolder(const std::string& config_path, const std::string& value) {
  if (value.empty() || value.starts_with('/')) return value;
  const std::size_t slash = config_path.find_last_of('/');
  return slash == std::string::npos ? value : config_path.substr(0, slash + 1) + value;
}

}  // namespace settings
