#pragma once
// The web view's page, built into the program: the files of web/page/, each under its path
// ("/index.html", "/app.js", ...) with its content type, so that a station serves the page
// offline and nothing is read from disk at run time.

#include <string_view>

namespace web {

struct PageFile {
  std::string_view path;          // "/index.html"
  std::string_view content_type;  // "text/html; charset=utf-8"
  std::string_view bytes;
};

// The file at `path`, "/" standing for "/index.html"; nullptr when there is none.
const PageFile* FindPageFile(std::string_view path);

}  // namespace web
