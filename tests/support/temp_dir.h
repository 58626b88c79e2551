// A fresh folder for one test, removed with everything in it at the end.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace varnoke::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The full path of a name inside the folder, joined with the system's separator.
  std::string operator/(const std::string& name) const {
    return path_ + static_cast<char>(std::filesystem::path::preferred_separator) + name;
  }
  // Writes a file (and the folders it needs) inside the folder.
  void Write(const std::string& name, const std::string& bytes) const;
  // Reads a file inside the folder (empty when it does not exist).
  std::string Read(const std::string& name) const;
  // True when the name exists inside the folder.
  bool Exists(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace varnoke::testing
