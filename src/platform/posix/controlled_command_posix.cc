// The command under the user's control. One thread does everything: it polls the command's
// output for a short while, then hands over input and looks at the stop, so that neither a
// command that never reads nor one that never writes can hold it up.
#include "platform/posix/controlled_command.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "platform/posix/constants.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace varnoke {
namespace {

using Clock = std::chrono::steady_clock;

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes what the pipe takes now, without waiting: how many bytes, or -1 with errno set (EPIPE:
// the command closed its input). The SIGPIPE of such a write is held back on this thread and
// taken, so that it does not end this program.
ssize_t WriteWithoutSignal(int fd, std::string_view bytes) {
  sigset_t pipe_signal;
  sigset_t before;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, &before);
  ssize_t put;
  do {
    put = write(fd, bytes.data(), bytes.size());
  } while (put < 0 && errno == EINTR);
  int error = errno;
  // A SIGPIPE that was held back already before is not this write's: it stays pending.
  if (put < 0 && error == EPIPE && !sigismember(&before, SIGPIPE)) {
    sigset_t pending;
    sigpending(&pending);
    int taken;
    if (sigismember(&pending, SIGPIPE)) sigwait(&pipe_signal, &taken);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return put;
}

// True once the shell has ended; it is not reaped yet, so that its process number (the
// group's) can't be given to another process while the group may still be signalled.
bool HasEnded(pid_t pid) {
  siginfo_t info{};
  for (;;) {
    if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) {
      return info.si_pid == pid;
    }
    if (errno != EINTR) return true;  // nothing to wait for: it can't be running
  }
}

}  // namespace

int ShellResult(int wait_status) {
  if (WIFEXITED(wait_status)) {
    // The shell says 127 when it found no such program, 126 when it could not run it.
    int code = WEXITSTATUS(wait_status);
    return code == 127 || code == 126 ? -1 : code;
  }
  return 128 + WTERMSIG(wait_status);  // ended by a signal, as shells count it
}

int RunControlledCommand(const std::string& command_line, const std::string& folder,
                         const CommandOutputSink& capture, CommandControl& control) {
  std::fflush(nullptr);
  UniqueFd output_read;
  UniqueFd output_write;
  UniqueFd input_read;
  UniqueFd input_write;
  if (!MakePipe(output_read, output_write) || !MakePipe(input_read, input_write)) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  SpawnInFolder(actions, folder.c_str());
  posix_spawn_file_actions_adddup2(&actions, input_read.get(), 0);
  posix_spawn_file_actions_adddup2(&actions, output_write.get(), 1);
  posix_spawn_file_actions_adddup2(&actions, output_write.get(), 2);
  // A group of its own, led by the shell: a stop reaches every program the command starts.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  const char* argv[] = {"/bin/sh", "-c", command_line.c_str(), nullptr};
  pid_t pid;
  int spawned =
      posix_spawn(&pid, "/bin/sh", &actions, &attributes, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  output_write.reset();  // the command holds its own copies
  input_read.reset();
  if (spawned != 0) return -1;
  control.Started();
  SetNonBlocking(output_read.get());
  SetNonBlocking(input_write.get());

  std::string input;         // taken from the control, not yet taken by the pipe
  bool input_ended = false;  // the user ended the input: the pipe closes once input is written
  bool ended = false;        // the shell has ended
  bool stopping = false;
  bool killed = false;
  Clock::time_point deadline;  // of the grace, then of the wait for the output after the kill
  char block[kPipeBlock];
  while (output_read.valid() || !ended) {
    if (!stopping && control.StopRequested()) {
      stopping = true;
      kill(-pid, SIGTERM);
      input_write.reset();  // no more input: the user wants it to end
      deadline = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
    }
    if (stopping && Clock::now() >= deadline) {
      if (!killed) {
        kill(-pid, SIGKILL);
        killed = true;
        deadline = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
      } else if (ended) {
        // A program that left the group still holds the output: it is not waited for.
        output_read.reset();
        break;
      }
    }
    if (!stopping && !input_ended) {
      std::string typed;
      input_ended = control.TakeInput(typed);
      // What comes after the command closed its input is dropped.
      if (input_write.valid()) input += typed;
    }
    if (input_write.valid() && !input.empty()) {
      ssize_t put = WriteWithoutSignal(input_write.get(), input);
      if (put > 0) {
        input.erase(0, static_cast<size_t>(put));
      } else if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        input.clear();  // it closed its input (or the pipe broke): the rest is dropped
        input_write.reset();
      }
    }
    if (input_write.valid() && input_ended && input.empty()) input_write.reset();

    pollfd looks[2];
    nfds_t count = 0;
    if (output_read.valid()) looks[count++] = {output_read.get(), POLLIN, 0};
    if (input_write.valid() && !input.empty()) looks[count++] = {input_write.get(), POLLOUT, 0};
    int ready = poll(looks, count, kCommandPollMs);
    if (ready > 0 && output_read.valid() && looks[0].revents != 0) {
      for (int i = 0; i < kPipeBlocksPerLook; ++i) {
        ssize_t got = read(output_read.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
          output_read.reset();
          break;
        }
        capture(std::string_view(block, static_cast<size_t>(got)));
      }
    }
    if (!ended) ended = HasEnded(pid);
  }
  input_write.reset();
  int status = 0;
  int waited;
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  control.Ended();
  if (stopping) return kCommandStopped;
  return waited < 0 ? -1 : ShellResult(status);
}

}  // namespace varnoke
