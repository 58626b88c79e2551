// The command under the user's control. One thread does everything: it looks at the output
// (PeekNamedPipe, so that a read never waits), hands the input over through a pipe written
// with overlapped writes (so that a command that never reads holds nothing up), looks at the
// stop, and waits a short while when there was nothing to do.
#include "platform/win32/controlled_command.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/constants.h"
#include "platform/win32/unique_handle.h"

namespace varnoke {
namespace {

using Clock = std::chrono::steady_clock;

// The pipe the command reads its input from: this end writes without waiting, one write at a
// time in flight.
class InputPipe {
 public:
  // The command's end (inheritable), or none when the pipe can't be made.
  UniqueHandle Open() {
    static std::atomic<unsigned> counter{0};
    std::wstring name = L"\\\\.\\pipe\\varnoke-input-" + std::to_wstring(GetCurrentProcessId()) +
                        L"-" + std::to_wstring(counter++);
    own_.reset(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, kInputPipeBuffer, 0, 0,
        nullptr));
    event_.reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!own_.valid() || !event_.valid()) return UniqueHandle();
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    UniqueHandle theirs(
        CreateFileW(name.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr));
    if (!theirs.valid()) own_.reset();
    return theirs;
  }
  ~InputPipe() { Close(); }

  bool IsOpen() const { return own_.valid(); }
  // Nothing is waiting to be written.
  bool Idle() const { return in_flight_.empty() && waiting_.empty(); }
  // Set while a write is in flight.
  HANDLE Event() const { return in_flight_.empty() ? nullptr : event_.get(); }

  void Add(const std::string& bytes) {
    if (IsOpen()) waiting_ += bytes;
  }
  // Finishes the write in flight when it is done and starts the next one. A command that closed
  // its input gets nothing more: the rest is dropped.
  void Pump() {
    if (!IsOpen()) return;
    if (!in_flight_.empty()) {
      DWORD put = 0;
      if (GetOverlappedResult(own_.get(), &overlapped_, &put, FALSE)) {
        in_flight_.clear();
      } else if (GetLastError() == ERROR_IO_INCOMPLETE) {
        return;
      } else {
        Broken();
        return;
      }
    }
    if (waiting_.empty()) return;
    in_flight_.swap(waiting_);
    waiting_.clear();
    overlapped_ = OVERLAPPED{};
    overlapped_.hEvent = event_.get();
    ResetEvent(event_.get());
    DWORD put = 0;
    if (WriteFile(own_.get(), in_flight_.data(), static_cast<DWORD>(in_flight_.size()), &put,
                  &overlapped_)) {
      in_flight_.clear();
    } else if (GetLastError() != ERROR_IO_PENDING) {
      Broken();
    }
  }
  // Closes this end (the command reads the end of its input), dropping what was not written.
  void Close() {
    if (!in_flight_.empty() && own_.valid()) {
      CancelIoEx(own_.get(), &overlapped_);
      DWORD put = 0;
      GetOverlappedResult(own_.get(), &overlapped_, &put, TRUE);  // the buffer is free then
    }
    in_flight_.clear();
    waiting_.clear();
    own_.reset();
  }

 private:
  void Broken() {
    in_flight_.clear();
    Close();
  }

  UniqueHandle own_;
  UniqueHandle event_;
  OVERLAPPED overlapped_{};
  std::string in_flight_;  // the write in flight: kept unchanged until it is done
  std::string waiting_;    // taken from the control since
};

// A job whose programs are ended when it is closed while the command runs (this program
// ended in between); none when the system makes none.
UniqueHandle MakeJob() {
  UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) return job;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                               sizeof limits)) {
    job.reset();
  }
  return job;
}

// A program the command left running (started to go on by itself) is not ended with the job.
void LetTheJobLive(HANDLE job) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

// The output pipe's room, and how many quick looks follow the last output read.
constexpr DWORD kOutputPipeSize = DWORD{1} << 20;
constexpr unsigned kBusyLooks = 200;

}  // namespace

int RunControlledCommand(std::wstring& line, const std::wstring& directory,
                         const CommandOutputSink& capture, CommandControl& control) {
  std::fflush(nullptr);
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pipe_read = nullptr;
  HANDLE pipe_write = nullptr;
  // A roomy pipe: a program that writes fast goes on writing while the loop waits.
  if (!CreatePipe(&pipe_read, &pipe_write, &inherit, kOutputPipeSize)) return -1;
  UniqueHandle output_read(pipe_read);
  UniqueHandle output_write(pipe_write);
  SetHandleInformation(output_read.get(), HANDLE_FLAG_INHERIT, 0);
  InputPipe input;
  UniqueHandle input_read = input.Open();
  if (!input_read.valid()) return -1;

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input_read.get();
  startup.hStdOutput = output_write.get();
  startup.hStdError = output_write.get();
  // Started suspended and put in the job before it runs: every program it starts is in the job.
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr,
      directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  output_write.reset();  // the command holds its own copies
  input_read.reset();
  if (!started) return -1;
  UniqueHandle thread(process.hThread);
  UniqueHandle child(process.hProcess);
  UniqueHandle job = MakeJob();
  if (job.valid() && !AssignProcessToJobObject(job.get(), child.get())) job.reset();
  ResumeThread(thread.get());
  control.Started();

  bool input_ended = false;  // the user ended the input: the pipe closes once it is written
  bool ended = false;        // the command interpreter has ended
  bool output_open = true;
  bool stopping = false;
  bool killed = false;
  Clock::time_point deadline;  // of the grace, then of the wait for the output after the end
  std::vector<char> block(kPipeBlock);
  unsigned quiet_looks = kBusyLooks;  // looks at an empty pipe since the last output
  while (output_open || !ended) {
    if (!stopping && control.StopRequested()) {
      stopping = true;
      input.Close();  // no more input: a program that waits for it may end by itself
      deadline = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
    }
    if (stopping && Clock::now() >= deadline) {
      if (!killed) {
        if (job.valid()) {
          TerminateJobObject(job.get(), 1);
        } else {
          TerminateProcess(child.get(), 1);
        }
        killed = true;
        deadline = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
      } else if (ended) {
        break;  // a program outside the job still holds the output: it is not waited for
      }
    }
    if (!stopping && !input_ended) {
      std::string typed;
      input_ended = control.TakeInput(typed);
      input.Add(typed);
    }
    input.Pump();
    if (input_ended && input.Idle()) input.Close();

    bool wrote = false;
    for (int i = 0; output_open && i < kPipeBlocksPerLook; ++i) {
      DWORD available = 0;
      if (!PeekNamedPipe(output_read.get(), nullptr, 0, nullptr, &available, nullptr)) {
        output_open = false;  // every program that held it has closed it
        break;
      }
      if (available == 0) break;
      DWORD got = 0;
      DWORD wanted = available < block.size() ? available : static_cast<DWORD>(block.size());
      if (!ReadFile(output_read.get(), block.data(), wanted, &got, nullptr) || got == 0) {
        output_open = false;
        break;
      }
      capture(std::string_view(block.data(), got));
      wrote = true;
    }
    if (!ended) ended = WaitForSingleObject(child.get(), 0) == WAIT_OBJECT_0;
    if (wrote) {
      quiet_looks = 0;
      continue;
    }
    // An empty pipe can't be waited on: while the program has lately been writing, look again
    // soon, so that its output keeps flowing; a quiet program is looked at less often.
    DWORD wait = quiet_looks < kBusyLooks ? 1 : kCommandPollMs;
    ++quiet_looks;
    HANDLE waits[2];
    DWORD count = 0;
    if (!ended) waits[count++] = child.get();
    if (input.Event() != nullptr) waits[count++] = input.Event();
    if (count > 0) {
      WaitForMultipleObjects(count, waits, FALSE, wait);
    } else {
      Sleep(wait);
    }
  }
  input.Close();
  WaitForSingleObject(child.get(), INFINITE);
  if (job.valid() && !stopping) LetTheJobLive(job.get());
  control.Ended();
  if (stopping) return kCommandStopped;
  DWORD code = 0;
  if (!GetExitCodeProcess(child.get(), &code)) return -1;
  // cmd says 9009 when it found no such program.
  return code == 9009 ? -1 : static_cast<int>(code);
}

}  // namespace varnoke
