// The path resolver over any bytes: an operand, a default base, the four bases and a current
// folder taken from the input, in both path styles. Every resolution ends; a POSIX path that
// is made has no backslash left; a relative path is put in the current folder; a folder is
// never empty.
#include <string>
#include <string_view>
#include <vector>

#include "engine/batch/path_resolve.h"
#include "engine/paths.h"
#include "fuzz_target.h"

namespace {

// The input cut at each NUL byte into up to count parts.
std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t count) {
  std::vector<std::string> parts(count);
  size_t part = 0;
  for (size_t i = 0; i < size && part < count; ++i) {
    if (data[i] == 0) {
      ++part;
    } else {
      parts[part].push_back(static_cast<char>(data[i]));
    }
  }
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> p = Parts(data, size, 7);
  const std::string& operand = p[0];
  for (varnoke::PathStyle style : {varnoke::PathStyle::Posix, varnoke::PathStyle::Windows}) {
    bool posix = style == varnoke::PathStyle::Posix;
    std::string current = p[6].empty() ? (posix ? "/work" : "C:\\work") : p[6];
    varnoke::PathBases bases{p[2], p[3], p[4], p[5]};
    std::string out;
    if (varnoke::ResolvePath(operand, p[1], bases, style, out) && posix) {
      FuzzCheck(out.find('\\') == std::string::npos, "a POSIX path keeps a backslash");
    }
    std::string folder = varnoke::FullPath(operand, current, style);
    std::string base = varnoke::FolderBase(operand, current, style);
    std::string full = varnoke::AbsolutePath(operand, current, style);
    if (posix && !operand.empty() && operand[0] != '/' && operand[0] != '\\') {
      FuzzCheck(full.rfind(current, 0) == 0, "a relative path is not put in the current folder");
    }
    FuzzCheck(!folder.empty(), "the folder of a path is never empty");
    FuzzCheck(!base.empty() || current.empty(), "a folder base is never empty");
  }
  return 0;
}
