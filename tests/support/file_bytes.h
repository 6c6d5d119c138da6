// A file's bytes put and got whole, for tests that make and check files.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tamlo::test {

inline void Put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string Get(const std::filesystem::path& path) {
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  return content.str();
}

}  // namespace tamlo::test
