// cwnmr as the tests run it: a whole process, with its standard output by
// lines, its standard error and its exit status.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cwnmr_testing {

struct Result {
  int status;
  std::vector<std::string> lines;  // standard output
  std::string errors;              // standard error
};

// `environment`: assignments put before the command ("LD_DEBUG=files").
inline Result RunCwnmr(const std::string& arguments, const std::string& environment = "") {
  // ctest runs the tests of a file in parallel processes: one file each.
  static int calls = 0;
  const std::string errorFile = testing::TempDir() + "cwnmr-stderr-" + std::to_string(::getpid()) + "-" +
                                std::to_string(++calls) + ".txt";
  const std::string command = environment + (environment.empty() ? "" : " ") + std::string(CWNMR_PATH) + " " +
                              arguments + " 2>" + errorFile;
  FILE* pipe = ::popen(command.c_str(), "r");
  Result result{};
  std::string output;
  std::array<char, 4096> buffer{};
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  result.status = WEXITSTATUS(::pclose(pipe));
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) result.lines.push_back(line);
  std::ifstream errors(errorFile);
  std::stringstream text;
  text << errors.rdbuf();
  result.errors = text.str();
  std::filesystem::remove(errorFile);
  return result;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

}  // namespace cwnmr_testing
