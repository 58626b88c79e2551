#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/paths.h"
#include "platform/platform_host.h"
#include "platform/terminal.h"

namespace varnoke {

bool IsTerminal(std::FILE* stream) {
  return isatty(fileno(stream)) == 1;
}

void WaitForKeyNoEcho(std::FILE* stream) {
  int fd = fileno(stream);
  struct termios saved;
  if (tcgetattr(fd, &saved) != 0) {
    std::fgetc(stream);
    return;
  }
  struct termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &raw);
  unsigned char key;
  // Only an interrupted read is tried again: a terminal that cannot be read (a hang-up, or
  // a background process that may not read it) ends the wait instead of spinning on it.
  while (read(fd, &key, 1) < 0 && errno == EINTR) {
  }
  tcsetattr(fd, TCSANOW, &saved);
}

std::optional<std::string> ExistingFolder(const std::string& path) {
  std::string native = ToSlashes(path);
  char* real = realpath(native.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string full(real);
  std::free(real);
  if (!IsDirectory(full)) return std::nullopt;
  return full;
}

std::string AbsoluteFilePath(const std::string& path) {
  std::string native = ToSlashes(path);
  size_t slash = native.rfind('/');
  std::string folder(1, '.');  // (1, c), not ".": g++ 12 warns wrongly on the literal at -O2
  std::string name = native;
  if (slash != std::string::npos) {
    folder = slash == 0 ? std::string(1, '/') : native.substr(0, slash);
    name = native.substr(slash + 1);
  }
  // The folder's full path, then the name as given: the file need not exist yet, and a
  // link keeps the name the user chose.
  if (char* real = realpath(folder.c_str(), nullptr)) {
    std::string full(real);
    std::free(real);
    if (full.back() != '/') full.push_back('/');
    return full + name;
  }
  if (!native.empty() && native[0] == '/') return native;
  std::vector<char> cwd(PATH_MAX + 1, '\0');
  std::string base = getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : "";
  if (base.empty() || base.back() != '/') base.push_back('/');
  return base + native;
}

}  // namespace varnoke
