#pragma once
// Where the program finds conf.ini and where it puts its daily captures and screenshots. A copy
// is portable only when it says so: a conf.ini beside the executable, or the marker file that a
// build tree writes there (kPortableMarker). A portable copy reads the conf.ini beside it and
// keeps its data beside it too, unless its folder is a bin/ folder (a build tree, ~/.local/bin)
// or a system folder, where data never goes; every other copy uses the user's XDG folders.
//   portable  /home/op/tlm/      conf.ini and captures in /home/op/tlm/
//   build     /src/build/bin/    conf.ini /src/build/bin/conf.ini, captures in the data folder
//   installed /usr/bin/          conf.ini $XDG_CONFIG_HOME/tlm-decoder/conf.ini
//             ~/.local/bin/      (~/.config/tlm-decoder/conf.ini), captures and screenshots in
//                                $XDG_DATA_HOME/tlm-decoder/ (~/.local/share/tlm-decoder/)
// HOME unset (a service started with a bare environment) is read from the password database.
// --config PATH, --capture-dir DIR and the conf.ini keys CAPTURE_PATH and IMAGE_PATH choose
// others. Every folder returned ends with "/"; an empty one means no folder could be decided
// (no home anywhere): the caller says so instead of writing into the working folder.

#include <optional>
#include <string>
#include <string_view>

namespace settings {

inline constexpr char kAppFolderName[] = "tlm-decoder";
// The file a build tree puts beside its programs so that they run as a portable copy.
inline constexpr char kPortableMarker[] = "tlm-decoder.portable";

struct Environment {
  std::string program_folder;  // the executable's folder, ending with "/"
  bool program_folder_writable = false;
  bool conf_ini_beside_program = false;  // a conf.ini lies in the program folder
  bool portable_marker = false;          // the build tree's marker lies in the program folder
  std::string config_home;               // $XDG_CONFIG_HOME or ~/.config; empty when unknown
  std::string data_home;                 // $XDG_DATA_HOME or ~/.local/share; empty when unknown
};

// Reads the process environment (XDG_CONFIG_HOME, XDG_DATA_HOME, HOME, else the password
// database's home of the user) and the program folder's state. `program_folder` ends with "/".
Environment ProcessEnvironment(const std::string& program_folder);

// The home folder: $HOME when it is an absolute path, else the password database's entry of the
// process's user; empty when neither is known.
std::string HomeFolder();

// The folder of the running executable, ending with "/" ("./" when the system cannot tell).
std::string ExecutableFolder();

// The lines of --help that name this copy's files:
//   Files of this copy:
//     conf.ini   /home/op/.config/tlm-decoder/conf.ini
//     captures   /home/op/.local/share/tlm-decoder/ (unless conf.ini sets CAPTURE_PATH)
std::string FilesOfThisCopy(const Environment& env);

// Whether the copy says it is portable (a conf.ini or the build tree's marker beside it).
bool IsPortableCopy(const Environment& env);

// Whether data may be written into a folder by default: never into a system folder (/usr/...,
// /bin, /etc, ...) nor into any folder named bin.
bool IsDataFolderAllowed(std::string_view folder);

// The conf.ini to read: the --config option when given, else the one beside the executable of a
// portable copy, else the user's.
std::string ConfigFilePath(const Environment& env, const std::optional<std::string>& option);

// The folder of the daily captures: --capture-dir, else CAPTURE_PATH, else the program folder
// of a portable copy that may hold data and can be written, else the user's data folder; empty
// when none of these is known.
std::string CaptureFolder(const Environment& env, const std::optional<std::string>& option,
                          const std::optional<std::string>& configured);

// The folder of screenshots: IMAGE_PATH as configured (kept as it is written, separator
// included), else the same default as the captures.
std::string ScreenshotFolder(const Environment& env, const std::optional<std::string>& configured);

// A path that conf.ini at `config_path` gives, taken from conf.ini's folder unless it starts
// with "/" (a path on the command line is taken from the working folder, as given).
//   ("/home/op/.config/tlm-decoder/conf.ini", "l2.ini") => "/home/op/.config/tlm-decoder/l2.ini"
//   ("station.ini", "l2.ini") => "l2.ini";   (any, "/srv/l.ini") => "/srv/l.ini"
std::string PathFromConfigFolder(const std::string& config_path, const std::string& value);

// Why CaptureFolder gave no folder, for the line that says so.
inline constexpr std::string_view kNoDataFolder =
    "no folder for the captures: HOME is not set and the password database names no home "
    "(set CAPTURE_PATH in conf.ini or give --capture-dir)";

}  // namespace settings
