#pragma once
// Where an export goes: beside the file that was read, under its name with the export's
// extension, unless that would replace a file the decoder did not write. The extension replaced
// is the one of the file name (the part after the last "/"), so a "." in a folder name never
// moves the output elsewhere.
//   ("/data/pass.kss", "csv")          => "/data/pass.csv"
//   ("/data/v1.2/pass.old.kss", "csv") => "/data/v1.2/pass.old.csv"
//   ("/data/capture", "tlm")           => "/data/capture.tlm"
//
// An existing file is replaced only when its first line shows it is an earlier output of the
// same export and it is not one of the inputs; otherwise the next free or own name is taken.
// Those names keep the input's extension, so that inputs differing only in it never share one
// (an export of pass.kss is never replaced by one of pass.csv); "_decoded" stands in when the
// input has no extension or has the export's own:
//   /data/pass.csv is a SatNOGS export, pass.kss read => "/data/pass_kss.csv"
//   ... then pass.csv itself read                      => "/data/pass_decoded.csv"
//   ... and pass_decoded.csv a file of the operator's  => "/data/pass_decoded-2.csv"
// Running the same export twice therefore gives the same file, replaced.
//
// Outputs sent to a folder of their own are named as if the input lay in that folder; standard
// input is named "stdin" there:
//   ("/data/pass.kss", "/out") => "/out/pass.kss" => "/out/pass.csv"
//   ("-", "/out")              => "/out/stdin"    => "/out/stdin.csv"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace exports {

// `path` with the extension of its file name replaced by `extension` (given without the "."),
// or with "." and `extension` appended when the file name has none.
std::string ReplaceExtension(std::string_view path, std::string_view extension);

// The n-th name an export tries: 0 the plain name, 1 "_" and the input's extension (or
// "_decoded", see above) before the extension, from 2 on that and "-n".
//   ("/d/obs.csv", "csv", 2) => "/d/obs_decoded-2.csv"    ("/d/obs.kss", "csv", 1) =>
//   "/d/obs_kss.csv"
std::string CandidateExportPath(std::string_view current_path, std::string_view extension, int n);

// Tells an export's own earlier output by the first line of a file (without its line end).
using OwnOutputTest = std::function<bool(std::string_view first_line)>;

// What lies at `path`: nothing (or a folder that is missing), an earlier output that `is_own`
// recognises in a regular file, or anything else (a file of someone else's, a link, a folder,
// a device), which is never replaced.
enum class Occupant { kNothing, kOwnOutput, kOther };
Occupant WhatIsAt(const std::string& path, const OwnOutputTest& is_own);

// The first candidate that is free, or holds an earlier output of this export and is none of
// `inputs`; nullopt when even the thousandth name is taken. Only regular files that `is_own`
// recognises are ever chosen over; links, folders and devices count as taken.
std::optional<std::string> ChooseExportPath(std::string_view current_path,
                                            std::string_view extension,
                                            const std::vector<std::string>& inputs,
                                            const OwnOutputTest& is_own);

// Whether `path` names one of `files` (the inputs), also through another spelling or a link.
bool IsOneOf(const std::string& path, const std::vector<std::string>& files);

// The path an output of `input` is named after when it goes to `folder` (see above).
std::string PathInFolder(std::string_view input, std::string_view folder);

// Whether `folder` is, or lies in, one of the system's folders of devices and processes (/dev,
// /proc, /sys), where no output is ever written, however it is spelled.
bool IsSystemFolder(const std::string& folder);

// The failure reason when ChooseExportPath finds no name beside `first_candidate`.
std::string NoFreeNameReason(std::string_view first_candidate);

// The first line of a regular file (at most 4 KiB, without CR or LF); nullopt when `path` is
// not a regular file or cannot be read. Never blocks on a FIFO.
std::optional<std::string> FirstLineOf(const std::string& path);

}  // namespace exports
