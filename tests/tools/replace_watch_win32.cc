// Watches the target of an output while Varnoke.exe replaces it, and kills the program the
// instant the target's name holds no file. Three ways of replacing an open target, each run
// many times: RunInject over the loaded file, Copy of a file onto itself, and Copy onto a file
// this program holds open (sharing delete) the whole time, as an emulator holds its image.
// Runs take turns at being killed when the new file beside the target appears (mid-write),
// killed when the old file's second name appears (mid-replace), or left to finish.
//
//   replace_watch.exe VARNOKE_EXE WORK_FOLDER [RUNS]
//
// After every run the target must be the old file or the whole new one; a run that finished
// must have left no file beside the target, those of killed runs before it included. Exit
// status 0 when all held and the name was never missing, 1 otherwise (what went wrong on the
// standard output).
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Big enough that the kills land in the middle of the write.
constexpr size_t kFileSize = size_t{8} << 20;

std::vector<char> Pattern(size_t size, unsigned step, unsigned start) {
  std::vector<char> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * step + start);
  return bytes;
}

bool Put(const std::wstring& path, const std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
            put == bytes.size();
  return CloseHandle(file) && ok;
}

bool Put(const std::wstring& path, const std::string& text) {
  return Put(path, std::vector<char>(text.begin(), text.end()));
}

// The whole file, or nothing when it can't be read.
bool Get(const std::wstring& path, std::vector<char>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) != 0;
  bytes.assign(ok ? static_cast<size_t>(size.QuadPart) : 0, 0);
  DWORD got = 0;
  ok = ok && (bytes.empty() ||
              (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
               got == bytes.size()));
  CloseHandle(file);
  return ok;
}

// The names in folder that match pattern.
std::vector<std::wstring> Names(const std::wstring& folder, const wchar_t* pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\" + pattern).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

enum class Kill { OnlyIfTheNameIsMissing, WhenTheNewFileAppears, WhenTheOldFileMovesAside };
const wchar_t* const kKillNames[] = {L"finish", L"kill mid-write", L"kill mid-replace"};

struct Case {
  const wchar_t* Name;
  const char* Batch;
  bool HeldByThisProgram;  // the target is held open here, sharing delete, during each run
};

struct Tally {
  int Runs = 0, Killed = 0, NameMissing = 0, Old = 0, New = 0, Failures = 0;
};

class Watch {
 public:
  Watch(std::wstring program, std::wstring folder) : program_(program), folder_(folder) {}

  // Sets up the case's folder; the new file is what an unwatched run writes elsewhere.
  bool Prepare(const Case& c) {
    CreateDirectoryW(folder_.c_str(), nullptr);
    for (const std::wstring& name : Names(folder_, L"*")) DeleteFileW(Path(name).c_str());
    old_ = Pattern(kFileSize, 31, 7);
    if (!Put(Path(L"dst.bin"), old_) || !Put(Path(L"src.bin"), Pattern(kFileSize, 13, 1)) ||
        !Put(Path(L"patch.bin"), std::vector<char>(size_t{64} << 10, '\xA5')) ||
        !Put(Path(L"inject.txt"),
             std::string("StartSeg $10000\r\ninclude patch.bin\r\nEndSeg\r\n"))) {
      std::printf("can't set up %ls\n", folder_.c_str());
      return false;
    }
    std::string reference = c.Batch;
    for (const char* from : {"RunInject dst.bin", "Copy dst.bin dst.bin", "Copy src.bin dst.bin"}) {
      size_t at = reference.find(from);
      if (at != std::string::npos) {
        std::string to = from;
        to.replace(to.rfind("dst.bin"), 7, "new.ref");
        reference.replace(at, std::string(from).size(), to);
      }
    }
    DWORD status = 0;
    if (!Put(Path(L"batch.txt"), reference) || !Run(Kill::OnlyIfTheNameIsMissing, &status) ||
        status != 0 || !Get(Path(L"new.ref"), new_) || new_.size() < kFileSize) {
      std::printf("%ls: the unwatched run made no new file (status %lu)\n", c.Name, status);
      return false;
    }
    return Put(Path(L"batch.txt"), std::string(c.Batch));
  }

  // One watched run; false (said why) when the target was missing, torn, or left strays.
  bool RunOnce(const Case& c, Kill kill, Tally& tally) {
    ++tally.Runs;
    if (!Put(Path(L"dst.bin"), old_)) return Fail(tally, c, kill, "can't reset the target");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (c.HeldByThisProgram) {
      held = CreateFileW(Path(L"dst.bin").c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    }
    missing_ = false;
    killed_ = false;
    DWORD status = 0;
    bool ran = Run(kill, &status);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (!ran) return Fail(tally, c, kill, "can't start the program");
    if (killed_) ++tally.Killed;
    if (missing_) {
      ++tally.NameMissing;
      return Fail(tally, c, kill, "the target's name held no file: the program was killed then");
    }
    std::vector<char> now;
    if (!Get(Path(L"dst.bin"), now)) return Fail(tally, c, kill, "the target can't be read");
    if (now == old_) {
      ++tally.Old;
    } else if (now == new_) {
      ++tally.New;
    } else {
      return Fail(tally, c, kill, "the target is neither the old nor the whole new file");
    }
    if (killed_) return true;
    // A finished run: it said why it left the old file, and took away every file beside the
    // target, those of the runs killed before it too.
    if (now == old_ && status == 0 && old_ != new_) {
      return Fail(tally, c, kill, "the run succeeded but the target is the old file");
    }
    std::vector<std::wstring> strays = Names(folder_, L"dst.bin.varnoke*");
    if (!strays.empty()) {
      std::printf("  left beside the target: %ls\n", strays[0].c_str());
      return Fail(tally, c, kill, "a finished run left files beside the target");
    }
    return true;
  }

 private:
  std::wstring Path(const std::wstring& name) const { return folder_ + L"\\" + name; }

  bool Fail(Tally& tally, const Case& c, Kill kill, const char* what) {
    ++tally.Failures;
    std::printf("%ls, run %d (%ls): %s\n", c.Name, tally.Runs, kKillNames[static_cast<int>(kill)],
                what);
    std::vector<char> log;
    if (Get(Path(L"run.log"), log)) {
      while (!log.empty() && (log.back() == '\n' || log.back() == '\r')) log.pop_back();
      std::printf("  its output: %.*s\n", static_cast<int>(log.size()), log.data());
    }
    return false;
  }

  // True when a file matching pattern is there that was not when the run started (a killed
  // run before this one may have left some).
  bool Appeared(const wchar_t* pattern) const {
    for (const std::wstring& name : Names(folder_, pattern)) {
      bool before = false;
      for (const std::wstring& was : before_) before = before || was == name;
      if (!before) return true;
    }
    return false;
  }

  // Runs the program on batch.txt and watches the target's name until it ends.
  bool Run(Kill kill, DWORD* status) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE log = CreateFileW(Path(L"run.log").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                             CREATE_ALWAYS, 0, nullptr);
    HANDLE none = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = none;
    startup.hStdOutput = log;
    startup.hStdError = log;
    before_ = Names(folder_, L"dst.bin.varnoke*");
    std::wstring line = L"\"" + program_ + L"\" batch.txt";
    PROCESS_INFORMATION process{};
    BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder_.c_str(), &startup, &process);
    CloseHandle(log);
    CloseHandle(none);
    if (!started) return false;
    std::wstring target = Path(L"dst.bin");
    while (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
      bool there = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
      bool now = !there;
      if (there && kill == Kill::WhenTheNewFileAppears) {
        now = Appeared(L"dst.bin.varnoke-*") && !Appeared(L"dst.bin.varnoke-old-*");
      } else if (there && kill == Kill::WhenTheOldFileMovesAside) {
        now = Appeared(L"dst.bin.varnoke-old-*");
      }
      if (now) {
        // At once: a look at anything else first would give the program time to go on.
        TerminateProcess(process.hProcess, 99);
        missing_ = !there;
        killed_ = true;
        break;
      }
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (GetFileAttributesW(target.c_str()) == INVALID_FILE_ATTRIBUTES) missing_ = true;
    return true;
  }

  std::wstring program_;
  std::wstring folder_;
  std::vector<char> old_;
  std::vector<char> new_;
  std::vector<std::wstring> before_;  // the names beside the target when the run started
  bool missing_ = false;
  bool killed_ = false;
};

std::wstring FullPath(const wchar_t* path) {
  wchar_t full[MAX_PATH * 4];
  DWORD length = GetFullPathNameW(path, MAX_PATH * 4, full, nullptr);
  return length > 0 && length < MAX_PATH * 4 ? std::wstring(full, length) : std::wstring(path);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::printf("usage: replace_watch.exe VARNOKE_EXE WORK_FOLDER [RUNS]\n");
    return 2;
  }
  std::wstring program = FullPath(argv[1]);
  std::wstring work = FullPath(argv[2]);
  int runs = argc > 3 ? _wtoi(argv[3]) : 12;
  CreateDirectoryW(work.c_str(), nullptr);
  const Case cases[] = {
      {L"RunInject over the loaded file",
       "LoadFile dst.bin\r\nLoadInject inject.txt\r\nRunInject dst.bin\r\n", false},
      {L"Copy of a file onto itself", "Copy dst.bin dst.bin\r\n", false},
      {L"Copy onto a file another program holds", "Copy src.bin dst.bin\r\n", true},
  };
  int failures = 0;
  int folder = 0;
  for (const Case& c : cases) {
    Watch watch(program, work + L"\\case" + std::to_wstring(++folder));
    if (!watch.Prepare(c)) {
      ++failures;
      continue;
    }
    Tally tally;
    for (int run = 0; run < runs; ++run) {
      // Kills first, then a run that finishes and must clean up after them.
      static const Kill kTurns[] = {Kill::WhenTheNewFileAppears, Kill::WhenTheOldFileMovesAside,
                                    Kill::OnlyIfTheNameIsMissing};
      watch.RunOnce(c, kTurns[run % 3], tally);
    }
    std::printf(
        "%ls: %d runs, %d killed, name missing %d times; target old %d, new %d; %d failed\n",
        c.Name, tally.Runs, tally.Killed, tally.NameMissing, tally.Old, tally.New, tally.Failures);
    failures += tally.Failures;
  }
  return failures == 0 ? 0 : 1;
}
