#pragma once
// The names of a screenshot: the bitmap in ImagePath named after the file that was read, the
// PNG the converter makes of it, and the converter's argument list.
//   ImagePath "/home/op/shots/", CurrentPath "/data/pass.kss"
//     => bitmap "/home/op/shots/pass.bmp", PNG "/home/op/shots/pass.png",
//        nconvert -out png -colors 256 -quiet -D /home/op/shots/pass.bmp
//   CurrentPath "/data/obs.csv" => "obs.bmp";  "/data/pass.KSS" => "pass.KSS.bmp"
//
// Only the file name is changed: the folders of ImagePath stay as configured. The name always
// ends in ".bmp", so a screenshot can never take the name of an input file, which the
// converter's -D switch would then delete.

#include <string>
#include <string_view>
#include <vector>

#include "core/session.hpp"

namespace exports {

inline constexpr std::string_view kConverterProgram = "nconvert";
inline constexpr std::string_view kDefaultScreenshotSuffix = "_screenshot.bmp";

// CurrentPath := SatelliteName "_screenshot.bmp" when it is empty; it keeps that name after.
void SetDefaultScreenshotPath(core::Session& session);

// The bitmap's file name from CurrentPath: its file name (after the last "/"), every "csv" and
// every "kss" replaced by "bmp" (case-sensitive), then ".bmp" appended unless it ends so.
std::string ScreenshotFileName(std::string_view current_path);

// ImagePath directly followed by the file name; no separator is put in between, as ImagePath
// is configured with its own.
std::string BitmapPath(std::string_view image_path, std::string_view current_path);

// The bitmap path with the file name's final ".bmp" replaced by ".png": where the converter
// writes its result.
std::string PngPath(std::string_view bitmap_path);

// {"-out", "png", "-colors", "256", "-quiet", "-D", bitmap_path}: handed over as a list, never
// through a shell, so blanks and shell characters in the path arrive unchanged.
std::vector<std::string> ConverterArguments(const std::string& bitmap_path);

// Where an installed program keeps its converter, relative to the folder of the executable:
//   /usr/bin/ => /usr/bin/../libexec/tlm-decoder/nconvert (/usr/libexec/tlm-decoder/nconvert)
inline constexpr std::string_view kInstalledConverterFolder = "../libexec/tlm-decoder";

// The converter in `program_folder` when it is there (a build folder, or a copy beside the
// program), else the installed one in kInstalledConverterFolder from it, else its bare name,
// which the platform looks up through PATH.
std::string ConverterProgram(std::string_view program_folder);

}  // namespace exports
