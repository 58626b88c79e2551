#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "platform/terminal.h"

namespace varnoke {
namespace {

std::atomic<bool> stop_signalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");

void OnStopSignal(int) {
  stop_signalled.store(true);
}

}  // namespace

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
  // Only an interrupted read is tried again, and not after a stop request: a terminal that
  // cannot be read (a hang-up, or a background process that may not read it) ends the wait
  // instead of spinning on it.
  while (read(fd, &key, 1) < 0 && errno == EINTR && !StopSignalled()) {
  }
  tcsetattr(fd, TCSANOW, &saved);
}

void InstallStopHandler() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for a key or an answer ends at once. The handler is reset after the
  // first signal, so a second Ctrl-C ends the program.
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);  // the terminal closed: stop as for Ctrl-C
}

bool StopSignalled() {
  return stop_signalled.load();
}

}  // namespace varnoke
