/*
 * Claims a randomly named folder under the system's temporary folder, resolves file names against
 * it, and deletes the whole tree on destruction, after giving the owner back any rights a test
 * took away.
 */
#include "support/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace varnoke::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  // A name no other folder has: create_directory fails on one that exists (on every system,
  // where mkdtemp is POSIX only).
  std::random_device random;
  // Attempts 0 to 100 give 101 tries before the constructor throws.
  for (int attempt = 0;; ++attempt) {
    fs::path candidate = fs::temp_directory_path() / ("varnoke-test-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      // canonical needs an existing path, so it follows the creation; it also resolves symbolic
      // links.
      path_ = fs::canonical(candidate).string();
      return;
    }
    if (attempt == 100) throw std::runtime_error("no fresh test folder: " + error.message());
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator enters a subfolder only when it advances, after the body has restored that
  // folder's rights, so a locked one can still be listed.
  for (auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
  fs::path file = fs::path(path_) / name;
  fs::create_directories(file.parent_path());
  // Binary mode keeps newline bytes untranslated; trunc drops an earlier file's content.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::Read(const std::string& name) const {
  std::ifstream in(fs::path(path_) / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(const std::string& name) const {
  return fs::exists(fs::path(path_) / name);
}

}  // namespace varnoke::testing
