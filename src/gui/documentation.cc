/*
 * Looks for the manual in a list of folders through the caller's file test, and words the message
 * that lists those folders.
 */
#include "gui/documentation.h"

#include "engine/messages.h"

namespace varnoke::gui {

std::optional<std::string> FindDocumentation(
    const std::vector<std::string>& folders,
    const std::function<bool(const std::string& path)>& exists, char separator) {
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    std::string path = folder;
    // Either slash counts as an ending, whatever separator is: "C:/docs/" gets no second one.
    if (path.back() != '/' && path.back() != '\\') path.push_back(separator);
    path += msg::kDocumentationFile;
    if (exists(path)) return path;
  }
  return std::nullopt;
}

std::string DocumentationMissingText(const std::vector<std::string>& folders) {
  std::string text = msg::kDocumentationMissing;
  for (const std::string& folder : folders) {
    if (!folder.empty()) text += "\n" + folder;
  }
  return text;
}

}  // namespace varnoke::gui
