// The batch files run lately, newest first, for the File menu.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace varnoke::gui {

// How many recent batch files the File menu lists.
constexpr size_t kRecentFilesShown = 4;

class RecentFiles {
 public:
  // The file was run: it moves to the top (a file is listed once), the oldest beyond the
  // limit drops off.
  void Add(const std::string& path);
  const std::vector<std::string>& Paths() const { return paths_; }
  // The list read back from where it was kept (newest first): the same rules as Add, without
  // telling anyone.
  void Load(const std::vector<std::string>& paths);
  // Called after each Add (with the list as it stands then), for keeping the list.
  void OnAdd(std::function<void()> added) { added_ = std::move(added); }
  // How many times Add was called: tells whether a file was run since.
  uint64_t Additions() const { return additions_; }

 private:
  std::vector<std::string> paths_;
  std::function<void()> added_;
  uint64_t additions_ = 0;
};

// The menu item's text for the index-th (from 0) recent file: its number as the mnemonic, and
// every '&' in the path doubled so that it shows as itself.
std::string RecentItemText(size_t index, const std::string& path);

}  // namespace varnoke::gui
