#include "platform/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace varnoke {
namespace {

// A pseudo terminal whose other end the test holds.
struct Pty {
  int master = -1;
  std::string slave_name;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
      slave_name = ptsname(master);
    }
  }
  ~Pty() {
    if (master >= 0) close(master);
  }
};

// Runs WaitForKeyNoEcho in a process of its own on the terminal's far end and returns how that
// process ended: 0 when the wait returned, -1 when it was still waiting after a few seconds.
// In a background process group (what a batch started with '&' from a subshell is) reading
// the terminal fails at once instead of waiting.
int WaitInProcess(const Pty& pty, bool background, const std::string& typed) {
  pid_t leader = fork();
  if (leader == 0) {
    // A session of its own, with the pseudo terminal as its controlling terminal.
    setsid();
    int fd = open(pty.slave_name.c_str(), O_RDWR);
    if (fd < 0) _exit(2);
    pid_t waiter = fork();
    if (waiter == 0) {
      if (background) {
        setpgid(0, 0);
        signal(SIGTTIN, SIG_IGN);  // reads from the background then fail with EIO
        signal(SIGTTOU, SIG_IGN);
      }
      alarm(5);
      std::FILE* in = fdopen(fd, "r");
      WaitForKeyNoEcho(in);
      _exit(0);
    }
    int status = 0;
    waitpid(waiter, &status, 0);
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 3);
  }
  if (!typed.empty()) {
    // Lets the waiter start first; the key is buffered by the terminal either way.
    EXPECT_EQ(write(pty.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }
  int status = 0;
  waitpid(leader, &status, 0);
  if (!WIFEXITED(status)) return 4;
  return WEXITSTATUS(status) == 3 ? -1 : WEXITSTATUS(status);
}

TEST(WaitForKeyNoEcho, ReturnsOnAKeyAndOnATerminalItCannotRead) {
  struct {
    const char* Name;
    bool Background;
    std::string Typed;
  } cases[] = {
      {"a key pressed in the foreground", false, "x"},
      {"a background process cannot read the terminal", true, ""},
  };
  for (auto& c : cases) {
    Pty pty;
    ASSERT_FALSE(pty.slave_name.empty());
    EXPECT_EQ(WaitInProcess(pty, c.Background, c.Typed), 0) << c.Name;
  }
}

}  // namespace
}  // namespace varnoke
