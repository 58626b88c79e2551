#include "engine/batch/patch_run.h"

#include <array>
#include <memory>

#include "engine/engine.h"
#include "engine/patch/patch_bps.h"
#include "engine/paths.h"

namespace varnoke {
namespace {

// Where the file name starts in path: after its last separator (or a drive's colon).
size_t NameStart(const std::string& path, PathStyle style) {
  size_t start = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    bool separator = style == PathStyle::Windows ? IsSeparator(path[i]) : path[i] == '/';
    if (separator || (style == PathStyle::Windows && i == 1 && path[i] == ':')) start = i + 1;
  }
  return start;
}

// Where the ending of the name from start begins (its last '.'; a name's leading dot starts
// no ending); the path's size when it has none.
size_t EndingStart(const std::string& path, size_t start) {
  size_t dot = path.rfind('.');
  return dot == std::string::npos || dot <= start ? path.size() : dot;
}

}  // namespace

std::string DefaultPatchedName(const std::string& patch, const std::string& original,
                               PathStyle style) {
  size_t patch_name = NameStart(patch, style);
  std::string base = patch.substr(patch_name, EndingStart(patch, patch_name) - patch_name);
  size_t original_name = NameStart(original, style);
  return original.substr(0, original_name) + base +
         original.substr(EndingStart(original, original_name));
}

bool IsBpsPatchFile(Engine& engine, const std::string& patch) {
  std::array<uint8_t, 4> start{};
  std::unique_ptr<InputFile> file = engine.platform().OpenInput(engine.Absolute(patch));
  return file && file->Size() >= start.size() && !Failed(file->ReadAt(0, start)) &&
         IsBpsPatch(start);
}

bool NamesSameFile(Engine& engine, const std::string& a, const std::string& b) {
  std::string full_a = engine.Absolute(a), full_b = engine.Absolute(b);
  PathStyle style = engine.platform().Style();
  if (SamePlace(full_a, style) == SamePlace(full_b, style)) return true;
  std::unique_ptr<InputFile> file_a = engine.platform().OpenInput(full_a);
  std::unique_ptr<InputFile> file_b = file_a ? engine.platform().OpenInput(full_b) : nullptr;
  return file_a && file_b && file_a->Identity() == file_b->Identity();
}

}  // namespace varnoke
