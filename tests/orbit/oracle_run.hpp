#pragma once
// The oracle scripts beside the orbit tests, run with Debian's Python; their output split into
// lines of `;`-separated fields.

#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_run.hpp"

namespace orbit_test {

struct OracleOutput {
  int status = -1;
  std::string err;
  std::vector<std::vector<std::string>> rows;
};

inline OracleOutput RunOracle(const std::string& script, std::vector<std::string> arguments = {}) {
  std::vector<std::string> argv{TLM_ORACLE_PYTHON, std::string(TLM_ORACLE_FOLDER) + "/" + script};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const test_support::ProgramRun run = test_support::RunProgramToEnd(argv, 600);
  OracleOutput output{run.status, run.err, {}};
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    std::istringstream parts(line);
    for (std::string field; std::getline(parts, field, ';');) fields.push_back(field);
    output.rows.push_back(std::move(fields));
  }
  return output;
}

}  // namespace orbit_test
