#include "engine/paths.h"

namespace varnoke {
namespace {

bool HasDrivePrefix(std::string_view path) {
  return path.size() >= 2 && path[1] == ':';
}

// The last separator at or after from, or npos.
size_t LastSeparator(std::string_view path, size_t from) {
  for (size_t i = path.size(); i > from; --i) {
    if (IsSeparator(path[i - 1])) return i - 1;
  }
  return std::string_view::npos;
}

// Removes leading parent steps from directory, climbing base once for each. A parent step is
// ".." followed by a separator or by the end of the directory part. The first root_length
// characters of the base (its drive, its network share, or nothing for the POSIX root) are
// never erased, so parent steps never climb above the root.
void ClimbParentSteps(std::string& base, std::string_view& directory, size_t root_length) {
  while (directory.size() >= 2 && directory[0] == '.' && directory[1] == '.' &&
         (directory.size() == 2 || IsSeparator(directory[2]))) {
    size_t cut = base.size();
    while (cut > root_length && !IsSeparator(base[cut - 1])) --cut;
    if (cut > root_length) --cut;  // the separator before the last component
    base.resize(cut);
    directory.remove_prefix(directory.size() == 2 ? 2 : 3);
  }
}

// The length of the root of a Windows current directory: "C:" for a drive, "\\server\share"
// for a network path, nothing otherwise.
size_t WindowsRootLength(std::string_view current_dir) {
  if (HasDrivePrefix(current_dir)) return 2;
  if (current_dir.size() < 2 || !IsSeparator(current_dir[0]) || !IsSeparator(current_dir[1])) {
    return 0;
  }
  size_t server_end = current_dir.find_first_of("\\/", 2);
  if (server_end == std::string_view::npos) return current_dir.size();
  size_t share_end = current_dir.find_first_of("\\/", server_end + 1);
  return share_end == std::string_view::npos ? current_dir.size() : share_end;
}

std::string WindowsFullPath(std::string_view path, std::string_view current_dir) {
  int current_drive =
      current_dir.size() >= 2 && current_dir[1] == ':' ? DriveNumber(current_dir[0]) : 3;
  bool prefixed = HasDrivePrefix(path);
  SplitResult split = SplitPath(path, current_drive);
  char letter = DriveLetter(split.Drive);
  std::string_view directory = split.Directory;
  size_t after_prefix = prefixed ? 2 : 0;
  bool rooted = path.size() > after_prefix && IsSeparator(path[after_prefix]);

  if (directory.size() >= 2 && directory[1] == ':') return std::string(directory);
  // Two separators and a server name first: a full network path (\\server\share\dir), which
  // stands as written. Put on the current drive it would read as a folder of that drive's root.
  if (!prefixed && directory.size() > 2 && IsSeparator(directory[0]) && IsSeparator(directory[1]) &&
      !IsSeparator(directory[2])) {
    return std::string(directory);
  }
  size_t root_length = WindowsRootLength(current_dir);
  if (rooted) {
    // A file in a root (\name, E:\name) has an empty directory part: the folder is the root.
    // Without a drive prefix the root is the current directory's, a network share included.
    std::string result = !prefixed && root_length > 2
                             ? std::string(current_dir.substr(0, root_length)) + '\\'
                             : std::string{letter, ':', '\\'};
    if (!directory.empty()) result.append(directory.substr(1));
    return result;
  }
  // Relative: a drive prefix plays no part, the current directory is the base.
  std::string base(current_dir);
  if (!base.empty() && IsSeparator(base.back())) base.pop_back();
  ClimbParentSteps(base, directory, root_length);
  base.push_back('\\');
  base.append(directory);
  return base;
}

std::string PosixFullPath(std::string_view path, std::string_view current_dir) {
  std::string slashed = ToSlashes(path);
  std::string_view p = slashed;
  size_t last = LastSeparator(p, 0);
  std::string directory = last == std::string_view::npos ? "." : std::string(p.substr(0, last));
  if (!p.empty() && p[0] == '/') return directory.empty() ? "/" : directory;
  std::string base = ToSlashes(current_dir);
  if (!base.empty() && base.back() == '/') base.pop_back();
  std::string_view remaining = directory;
  ClimbParentSteps(base, remaining, 0);
  base.push_back('/');
  base.append(remaining);
  return base;
}

}  // namespace

char DriveLetter(int drive) {
  return static_cast<char>(drive + 64);
}

int DriveNumber(char c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
  return static_cast<unsigned char>(c);
}

SplitResult SplitPath(std::string_view path, int current_drive) {
  SplitResult result;
  size_t start = 0;
  if (HasDrivePrefix(path)) {
    result.Drive = DriveNumber(path[0]);
    start = 2;
  } else {
    result.Drive = current_drive;
  }
  size_t last = LastSeparator(path, start);
  if (last == std::string_view::npos) {
    result.Directory.assign(1, '.');  // assign(1, c): g++ 12 warns wrongly on = "." at -O2
  } else {
    result.Directory = std::string(path.substr(start, last - start));
  }
  return result;
}

std::string FullPath(std::string_view path, std::string_view current_dir, PathStyle style) {
  return style == PathStyle::Windows ? WindowsFullPath(path, current_dir)
                                     : PosixFullPath(path, current_dir);
}

std::string AbsolutePath(std::string_view path, std::string_view working_folder, PathStyle style) {
  if (style == PathStyle::Posix) {
    if (!path.empty() && IsSeparator(path[0])) return std::string(path);
  } else {
    if (HasDrivePrefix(path)) {
      if (path.size() > 2 && IsSeparator(path[2])) return std::string(path);
      // A drive-relative path ("D:name") is taken against the working folder on its own drive
      // and against the root of any other drive.
      bool same_drive =
          HasDrivePrefix(working_folder) && DriveNumber(working_folder[0]) == DriveNumber(path[0]);
      if (!same_drive) return std::string(path.substr(0, 2)) + '\\' + std::string(path.substr(2));
      path.remove_prefix(2);
    } else if (!path.empty() && IsSeparator(path[0])) {
      if (path.size() > 1 && IsSeparator(path[1])) return std::string(path);  // \\server\share
      size_t root = WindowsRootLength(working_folder);
      return std::string(working_folder.substr(0, root)) + std::string(path);
    }
  }
  std::string full(working_folder);
  if (path.empty()) return full;
  char separator = style == PathStyle::Windows ? '\\' : '/';
  if (full.empty() || !IsSeparator(full.back())) full.push_back(separator);
  full.append(path);
  return full;
}

std::string ToSlashes(std::string_view path) {
  std::string result(path);
  for (char& c : result) {
    if (c == '\\') c = '/';
  }
  return result;
}

std::string SamePlace(std::string_view full, PathStyle style) {
  std::string slashed = ToSlashes(full);
  std::string place;
  size_t start = 0;
  while (start <= slashed.size()) {
    size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    std::string_view step(slashed.data() + start, end - start);
    if (!step.empty() && step != ".") {
      place += '/';
      place += step;
    }
    start = end + 1;
  }
  return style == PathStyle::Windows ? FoldedCase(place) : place;
}

std::string FoldedCase(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

}  // namespace varnoke
