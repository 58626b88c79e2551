// The command under the user's control. A thread of its own reads the output with plain
// reads, so that a command writing many small pieces never waits for a look at an empty pipe;
// the caller's thread takes what it read, hands the input over through a pipe written with
// overlapped writes (so that a command that never reads holds nothing up), looks at the stop,
// and waits for any of them, or a short while.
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

// The output pipe's room: a command that writes fast goes on while its output is taken.
constexpr DWORD kOutputPipeSize = DWORD{1} << 20;

// The command's output, read on a thread of its own as it comes.
class OutputReader {
 public:
  explicit OutputReader(HANDLE pipe) : pipe_(pipe) {
    InitializeCriticalSection(&lock_);
    ready_.reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (ready_.valid())
      thread_.reset(CreateThread(nullptr, 0, &OutputReader::Run, this, 0, nullptr));
  }
  ~OutputReader() {
    Stop();
    DeleteCriticalSection(&lock_);
  }
  OutputReader(const OutputReader&) = delete;
  OutputReader& operator=(const OutputReader&) = delete;

  bool Valid() const { return thread_.valid(); }
  // Signalled when there is output to take, or the output has closed.
  HANDLE Ready() const { return ready_.get(); }
  // Appends what was read since the last call to out; false once every program that held the
  // output has closed it and all it wrote is taken.
  bool Take(std::string& out) {
    EnterCriticalSection(&lock_);
    out.append(read_);
    read_.clear();
    bool open = !closed_;
    LeaveCriticalSection(&lock_);
    return open;
  }
  // Gives up a read that still waits (a program outside the job holds the output), and waits
  // for the thread.
  void Stop() {
    if (!thread_.valid()) return;
    stopping_.store(true);
    while (WaitForSingleObject(thread_.get(), 10) == WAIT_TIMEOUT)
      CancelSynchronousIo(thread_.get());
    thread_.reset();
  }

 private:
  static DWORD WINAPI Run(void* self) {
    static_cast<OutputReader*>(self)->Read();
    return 0;
  }
  void Read() {
    std::vector<char> block(kPipeBlock);
    for (;;) {
      DWORD got = 0;
      bool ok = !stopping_.load() &&
                ReadFile(pipe_, block.data(), static_cast<DWORD>(block.size()), &got, nullptr);
      EnterCriticalSection(&lock_);
      if (ok && got > 0) {
        read_.append(block.data(), got);
      } else if (!ok) {
        closed_ = true;
      }
      LeaveCriticalSection(&lock_);
      SetEvent(ready_.get());
      if (!ok) return;
    }
  }

  HANDLE pipe_;
  CRITICAL_SECTION lock_;
  UniqueHandle ready_;
  UniqueHandle thread_;
  std::atomic<bool> stopping_{false};
  std::string read_;     // under lock_
  bool closed_ = false;  // under lock_
};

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

  OutputReader reader(output_read.get());
  if (!reader.Valid()) {
    TerminateJobObject(job.get(), 1);
    TerminateProcess(child.get(), 1);
    control.Ended();
    return -1;
  }
  bool input_ended = false;  // the user ended the input: the pipe closes once it is written
  bool ended = false;        // the command interpreter has ended
  bool output_open = true;
  bool stopping = false;
  bool killed = false;
  Clock::time_point deadline;  // of the grace, then of the wait for the output after the end
  std::string taken;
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
    if (output_open) {
      output_open = reader.Take(taken);
      if (!taken.empty()) {
        capture(taken);
        taken.clear();
        wrote = true;
      }
    }
    if (!ended) ended = WaitForSingleObject(child.get(), 0) == WAIT_OBJECT_0;
    if (wrote) continue;
    HANDLE waits[3];
    DWORD count = 0;
    if (!ended) waits[count++] = child.get();
    if (input.Event() != nullptr) waits[count++] = input.Event();
    if (output_open) waits[count++] = reader.Ready();
    if (count > 0) {
      WaitForMultipleObjects(count, waits, FALSE, kCommandPollMs);
    } else {
      Sleep(kCommandPollMs);
    }
  }
  input.Close();
  reader.Stop();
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
