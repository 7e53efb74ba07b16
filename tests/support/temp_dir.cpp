#include "support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/file_ops.h"
#include "platform/path_text.h"

namespace rz::test {

TempDir::TempDir() {
  auto made = platform::make_unique_directory(std::filesystem::temp_directory_path(), "razozuz-test-");
  if (!made) throw std::runtime_error("cannot make a temporary folder");
  path_ = *made;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& bytes) const {
  auto file = path_ / platform::path_from_utf8(relative);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  return file;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string TempDir::read(const std::string& relative) const {
  return read_file(path_ / platform::path_from_utf8(relative));
}

}  // namespace rz::test
