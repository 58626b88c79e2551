/*
 * Keeps a short list of distinct paths and builds each one's menu text.
 */
#include "gui/recent_files.h"

#include <algorithm>

#include "engine/messages.h"
#include "engine/output.h"

namespace varnoke::gui {

void RecentFiles::Add(const std::string& path) {
  paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
  paths_.insert(paths_.begin(), path);
  if (paths_.size() > kRecentFilesShown) paths_.resize(kRecentFilesShown);
  ++additions_;
  if (added_) added_();
}

// The first of equal paths wins, so it keeps its newer place; added_ isn't called and additions_
// stays.
void RecentFiles::Load(const std::vector<std::string>& paths) {
  paths_.clear();
  for (const std::string& path : paths) {
    if (path.empty() || std::find(paths_.begin(), paths_.end(), path) != paths_.end()) continue;
    if (paths_.size() == kRecentFilesShown) break;
    paths_.push_back(path);
  }
}

// Index 0 and the path a&b put 1 and a&&b into the format.
std::string RecentItemText(size_t index, const std::string& path) {
  std::string shown;
  for (char c : path) {
    if (c == '&') shown.push_back('&');
    shown.push_back(c);
  }
  return Format(msg::kMenuRecentFormat, static_cast<int>(index + 1), shown.c_str());
}

}  // namespace varnoke::gui
