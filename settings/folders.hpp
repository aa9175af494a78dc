#pragma once
// Where the program finds conf.ini and where it puts its daily captures and screenshots. A copy
// run from a folder of its own (portable, as it always was) keeps everything beside the
// executable; an installed copy, whose folder it cannot or must not write, uses the user's XDG
// folders. One function decides each folder from an Environment, which the window fills from
// QStandardPaths and the headless modes from the process environment.
//   portable  /home/op/tlm/      conf.ini and captures in /home/op/tlm/
//   installed /usr/bin/          conf.ini $XDG_CONFIG_HOME/tlm-decoder/conf.ini
//                                (~/.config/tlm-decoder/conf.ini), captures and screenshots in
//                                $XDG_DATA_HOME/tlm-decoder/ (~/.local/share/tlm-decoder/)
// --config PATH, --capture-dir DIR and the conf.ini keys CAPTURE_PATH and IMAGE_PATH choose
// others. Every folder returned ends with "/".

#include <optional>
#include <string>

namespace settings {

inline constexpr char kAppFolderName[] = "tlm-decoder";

struct Environment {
  std::string program_folder;  // the executable's folder, ending with "/"
  bool program_folder_writable = false;
  bool conf_ini_beside_program = false;  // a conf.ini lies in the program folder
  std::string config_home;               // $XDG_CONFIG_HOME or ~/.config; empty when unknown
  std::string data_home;                 // $XDG_DATA_HOME or ~/.local/share; empty when unknown
};

// Reads the process environment (XDG_CONFIG_HOME, XDG_DATA_HOME, HOME) and the program
// folder's state. `program_folder` ends with "/".
Environment ProcessEnvironment(const std::string& program_folder);

// Whether a program folder is a portable copy's: writable and not one of the system's program
// folders (/usr/..., /bin, /sbin), where even root must not scatter captures.
bool IsPortableFolder(const Environment& env);

// The conf.ini to read: the --config option when given, else the one beside the executable
// when there is one, else the user's.
std::string ConfigFilePath(const Environment& env, const std::optional<std::string>& option);

// The folder of the daily captures: --capture-dir, else CAPTURE_PATH, else the program folder
// of a portable copy, else the user's data folder.
std::string CaptureFolder(const Environment& env, const std::optional<std::string>& option,
                          const std::optional<std::string>& configured);

// The folder of screenshots: IMAGE_PATH as configured (kept as it is written, separator
// included), else the same default as the captures.
std::string ScreenshotFolder(const Environment& env, const std::optional<std::string>& configured);

}  // namespace settings
