#pragma once
// The series rule computed plainly, for the series tests to hold the answers against.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace web_test {

struct Sample {
  std::int64_t t_ms;
  double value;
};

// The points by the rule in plain steps: every value in [from, to]; one point per value when
// there are no more than `points`, else per step of ceil(span / points) ms its start, low, high.
inline nlohmann::json Expected(std::vector<Sample> samples, std::int64_t from, std::int64_t to,
                               int points) {
  std::erase_if(samples, [&](const Sample& s) { return s.t_ms < from || s.t_ms > to; });
  nlohmann::json expected = nlohmann::json::array();
  if (samples.size() <= static_cast<std::size_t>(points)) {
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.t_ms < b.t_ms; });
    for (const Sample& s : samples) expected.push_back({s.t_ms, s.value, s.value});
    return expected;
  }
  const std::int64_t step = std::max<std::int64_t>(1, (to - from + points - 1) / points);
  std::map<std::int64_t, std::pair<double, double>> steps;
  for (const Sample& s : samples) {
    const std::int64_t start =
        from + std::min<std::int64_t>((s.t_ms - from) / step, points - 1) * step;
    auto [it, added] = steps.try_emplace(start, s.value, s.value);
    it->second.first = std::min(it->second.first, s.value);
    it->second.second = std::max(it->second.second, s.value);
  }
  for (const auto& [start, range] : steps) expected.push_back({start, range.first, range.second});
  return expected;
}

}  // namespace web_test
