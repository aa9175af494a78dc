#include "web/token_check.hpp"

#include <cctype>

namespace web {

namespace {

// Reads every byte of `secret` whatever `given` holds; only the lengths' difference shows.
bool SameSecret(std::string_view given, std::string_view secret) {
  unsigned difference = given.size() == secret.size() ? 0U : 1U;
  for (std::size_t i = 0; i < secret.size(); ++i) {
    const char g = i < given.size() ? given[i] : '\0';
    difference |= static_cast<unsigned char>(g ^ secret[i]);
  }
  return difference == 0;
}

// The credentials of "Bearer <token>", the scheme in any case; "" for any other header.
std::string_view BearerToken(std::string_view authorization) {
  constexpr std::string_view kScheme = "bearer ";
  if (authorization.size() < kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(authorization[i])) != kScheme[i]) return {};
  }
  authorization.remove_prefix(kScheme.size());
  while (!authorization.empty() && authorization.front() == ' ') authorization.remove_prefix(1);
  while (!authorization.empty() && authorization.back() == ' ') authorization.remove_suffix(1);
  return authorization;
}

}  // namespace

bool TokenAccepted(const WebRequest& request, std::string_view token) {
  if (token.empty()) return true;
  bool accepted = false;
  if (const std::string_view bearer = BearerToken(request.authorization); !bearer.empty()) {
    accepted = SameSecret(bearer, token);
  }
  for (const auto& [name, value] : request.query) {
    if (name == "token" && SameSecret(value, token)) accepted = true;
  }
  return accepted;
}

}  // namespace web
