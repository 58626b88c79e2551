#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/paths.h"
#include "platform/platform_host.h"
#include "platform/terminal.h"

namespace varnoke {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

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
  while (read(fd, &key, 1) < 0) {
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
  if (char* real = realpath(native.c_str(), nullptr)) {
    std::string full(real);
    std::free(real);
    return full;
  }
  if (!native.empty() && native[0] == '/') return native;
  std::vector<char> cwd(PATH_MAX + 1, '\0');
  std::string base = getcwd(cwd.data(), cwd.size()) != nullptr ? cwd.data() : "";
  if (base.empty() || base.back() != '/') base.push_back('/');
  return base + native;
}

}  // namespace varnoke
