// A fresh folder for one test, removed with its contents at the end.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace varnoke::gui::testing {

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device random;
    for (;;) {
      std::filesystem::path candidate =
          std::filesystem::temp_directory_path() / ("varnoke-gui-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) {
        path_ = candidate.generic_string();
        return;
      }
    }
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file inside (name relative to the folder); its full path.
  std::string Write(const std::string& name, const std::string& contents) const {
    std::string full = path_ + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
  // The contents of a file inside, or "<missing>".
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

}  // namespace varnoke::gui::testing
