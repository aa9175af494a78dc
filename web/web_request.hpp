#pragma once
// One request to the web view and its answer, as plain data: the HTTP server (web_server.hpp)
// turns what arrived into a WebRequest and sends the WebAnswer back, so that what the view
// answers (web_content.hpp) is decided and tested without a network.
//   GET /api/series?satellite=ORVANIX&channel=Battery%20Volt
//     => {"GET", "/api/series", {{"satellite", "ORVANIX"}, {"channel", "Battery Volt"}}, ""}

#include <string>
#include <utility>
#include <vector>

namespace web {

struct WebRequest {
  std::string method;                                      // "GET", "HEAD", ...
  std::string path;                                        // percent-decoded, without the query
  std::vector<std::pair<std::string, std::string>> query;  // percent-decoded, in order
  std::string authorization;  // the Authorization header's value; "" when there is none
};

struct WebAnswer {
  int status = 200;
  std::string content_type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // further headers of the answer
};

}  // namespace web
