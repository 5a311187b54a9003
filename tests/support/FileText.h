// Whole files as text, and scratch places for the files tests write.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace mirk::test {

// The file's bytes; a file that cannot be opened throws, failing the test.
inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// $MIRK_TEST_SCRATCH, or the temporary directory.
inline std::filesystem::path ScratchRoot() {
  const char* dir = std::getenv("MIRK_TEST_SCRATCH");
  return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

// A path in the scratch folder `folder` (created); the file itself is not.
inline std::filesystem::path ScratchPath(const std::string& folder, const std::string& name) {
  const std::filesystem::path dir = ScratchRoot() / folder;
  std::filesystem::create_directories(dir);
  return dir / name;
}

}  // namespace mirk::test
