#include "settings/web_view_address.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>

namespace settings {

bool IsLoopbackAddress(std::string_view address) {
  std::string text(address);
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

std::string WebViewAddressProblem(const Configuration& config) {
  if (!config.http_port || config.http_token || IsLoopbackAddress(config.http_address)) return {};
  return "the web view on " + config.http_address +
         " needs HTTP_TOKEN: set HTTP_TOKEN in conf.ini, or serve on 127.0.0.1 only "
         "(HTTP_ADDRESS)";
}

}  // namespace settings
