// The Windows backend of the platform: the wide file API with 64-bit offsets and sizes, the
// command interpreter named by COMSPEC, and outputs that replace their target only when whole.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/native_platform.h"
#include "platform/win32/constants.h"
#include "platform/win32/controlled_command.h"
#include "platform/win32/replace_steps.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"

namespace varnoke {
namespace {

// Characters that make cmd take a word apart or read it specially.
constexpr char kCmdSpecial[] = " \t&|<>^()%!,;=\"";

// Reads exactly length bytes from the file pointer on: ERROR_SUCCESS, the system's error code,
// or ERROR_HANDLE_EOF when the file ends before them. A read at an offset through an OVERLAPPED
// costs Wine a call to its server each time, which makes small blocks slow.
DWORD ReadOn(HANDLE file, uint8_t* data, size_t length) {
  while (length > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, kMaxTransfer));
    DWORD got = 0;
    if (!ReadFile(file, data, chunk, &got, nullptr)) return GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;
    data += got;
    length -= got;
  }
  return ERROR_SUCCESS;
}

// Reads exactly length bytes from offset, with the outcomes of ReadOn.
DWORD ReadAtOffset(HANDLE file, uint8_t* data, size_t length, uint64_t offset) {
  while (length > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, kMaxTransfer));
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!ReadFile(file, data, chunk, &got, &at)) return GetLastError();
    if (got == 0) return ERROR_HANDLE_EOF;
    data += got;
    length -= got;
    offset += got;
  }
  return ERROR_SUCCESS;
}

bool ReadFully(HANDLE file, uint8_t* data, size_t length, uint64_t offset) {
  return ReadAtOffset(file, data, length, offset) == ERROR_SUCCESS;
}

bool WriteFully(HANDLE file, const uint8_t* data, size_t length) {
  while (length > 0) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, kMaxTransfer));
    DWORD put = 0;
    if (!WriteFile(file, data, chunk, &put, nullptr) || put == 0) return false;
    data += put;
    length -= put;
  }
  return true;
}

// When a process started (its creation time), or 0 when the system does not tell.
uint64_t StartOf(HANDLE process) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
  return (uint64_t{created.dwHighDateTime} << 32) | created.dwLowDateTime;
}

// A name beside target that no other file has yet: target, then mark (kBesideMark or
// kOldMark), this process's number and start (together they tell this run from an earlier one
// that had the same number) and a counter.
std::wstring BesideName(const std::wstring& target, std::wstring_view mark) {
  static std::atomic<unsigned> counter{0};
  static const uint64_t started = StartOf(GetCurrentProcess());
  wchar_t numbers[64];
  std::swprintf(numbers, sizeof numbers / sizeof numbers[0], L"%lx-%llx-%x",
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long long>(started), counter.fetch_add(1));
  std::wstring suffix = std::wstring(mark) + numbers;
  // A name too long for the suffix: the new file gets the suffix alone as its name, which fits
  // whenever the target's name fits.
  size_t slash = target.find_last_of(L"\\/");
  size_t name_length = slash == std::wstring::npos ? target.size() : target.size() - slash - 1;
  if (name_length + suffix.size() <= kMaxNameUnits) return target + suffix;
  return target.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + suffix;
}

// Opens whatever a path names (a file, a folder, a device) without reading it, to ask what it
// is; none when it names nothing.
UniqueHandle OpenToLookAt(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), 0,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// The change time of an open file (it moves with every change of its bytes or its times, and
// with a new name), or 0 when the system does not tell it.
int64_t ChangeTimeOf(HANDLE file) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic)) return 0;
  return basic.ChangeTime.QuadPart;
}

FileIdentity IdentityIn(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// The full path of the file an open handle names, links resolved; nothing when the system
// can't tell it as a path with a drive or a share.
std::optional<std::wstring> FinalPath(HANDLE file) {
  std::wstring path(kPathRoom, L'\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

// The layout of a symbolic link's reparse data (as the system's driver headers give it).
struct SymbolicLinkData {
  DWORD Tag;
  WORD DataLength;
  WORD Reserved;
  WORD SubstituteOffset;
  WORD SubstituteLength;
  WORD PrintOffset;
  WORD PrintLength;
  ULONG Flags;
  WCHAR Names[1];
};
constexpr DWORD kSymbolicLinkTag = 0xA000000C;  // IO_REPARSE_TAG_SYMLINK
constexpr ULONG kRelativeLink = 1;              // SYMLINK_FLAG_RELATIVE

// Where the symbolic link at path points, as a full path; nothing when path is no symbolic
// link or its data can't be read.
std::optional<std::wstring> LinkDestination(const std::wstring& path) {
  UniqueHandle link(CreateFileW(
      path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!link.valid()) return std::nullopt;
  alignas(SymbolicLinkData) char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  if (!DeviceIoControl(link.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &got,
                       nullptr) ||
      got < offsetof(SymbolicLinkData, Names)) {
    return std::nullopt;
  }
  const auto* symbolic = reinterpret_cast<const SymbolicLinkData*>(data);
  size_t names_end =
      offsetof(SymbolicLinkData, Names) + symbolic->SubstituteOffset + symbolic->SubstituteLength;
  if (symbolic->Tag != kSymbolicLinkTag || names_end > got) return std::nullopt;
  std::wstring to(symbolic->Names + symbolic->SubstituteOffset / sizeof(WCHAR),
                  symbolic->SubstituteLength / sizeof(WCHAR));
  if (symbolic->Flags & kRelativeLink) {
    size_t slash = path.find_last_of(L"\\/");
    return (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + to;
  }
  if (to.rfind(L"\\??\\", 0) == 0) to.replace(0, 4, L"\\\\?\\");  // the object manager's prefix
  return to;
}

// The step hook of the tests (replace_steps.h).
std::function<bool(ReplaceStep)>& StepHook() {
  static std::function<bool(ReplaceStep)> hook;
  return hook;
}

// False, as the system says when it lacks the step, when the tests' hook fails it.
bool TakeStep(ReplaceStep step) {
  if (!StepHook() || StepHook()(step)) return true;
  SetLastError(ERROR_NOT_SUPPORTED);
  return false;
}

// The layout of FILE_RENAME_INFO with flags (FileRenameInfoEx), which older headers lack.
struct RenameInfoEx {
  DWORD Flags;
  HANDLE RootDirectory;
  DWORD FileNameLength;
  WCHAR FileName[1];
};
constexpr DWORD kRenameReplaceIfExists = 0x1;  // FILE_RENAME_FLAG_REPLACE_IF_EXISTS
constexpr DWORD kRenamePosixSemantics = 0x2;   // FILE_RENAME_FLAG_POSIX_SEMANTICS
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// Renames the open file to name, over a file there even while that is open: the name then
// holds the new file at once, and the old one's open handles go on reading it. False where the
// system or the file system can't (Windows before 10, FAT, Wine) or a handle of the old file
// keeps it from being deleted. file must have been opened with DELETE access.
bool PosixRename(HANDLE file, const std::wstring& name, bool replace) {
  if (!TakeStep(ReplaceStep::PosixRename)) return false;
  std::vector<char> buffer(offsetof(RenameInfoEx, FileName) + (name.size() + 1) * sizeof(WCHAR));
  auto* info = reinterpret_cast<RenameInfoEx*>(buffer.data());
  info->Flags = kRenamePosixSemantics | (replace ? kRenameReplaceIfExists : 0);
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(WCHAR));
  std::memcpy(info->FileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
  return SetFileInformationByHandle(file, kFileRenameInfoEx, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

// The plain rename over the target: one step, so the name holds the old file or the new one
// at every moment; refused while the old file is open (on Wine even when it is open with delete
// sharing).
bool RenameOver(const std::wstring& from, const std::wstring& to) {
  return TakeStep(ReplaceStep::Rename) &&
         MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

class Win32InputFile;

// The inputs this program has open: an output that replaces the file of one of them has to
// close them around its rename. Shared by every thread of the program.
class OpenInputs {
 public:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::vector<Win32InputFile*>& All() {
    static std::vector<Win32InputFile*> inputs;
    return inputs;
  }
};

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(UniqueHandle file, const BY_HANDLE_FILE_INFORMATION& info)
      : file_(std::move(file)), info_(info), change_time_(ChangeTimeOf(file_.get())) {
    std::lock_guard<std::mutex> hold(OpenInputs::Lock());
    OpenInputs::All().push_back(this);
  }
  ~Win32InputFile() override {
    {
      std::lock_guard<std::mutex> hold(OpenInputs::Lock());
      auto& all = OpenInputs::All();
      all.erase(std::find(all.begin(), all.end(), this));
    }
    file_.reset();
  }
  uint64_t Size() const override {
    return (uint64_t{info_.nFileSizeHigh} << 32) | info_.nFileSizeLow;
  }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    std::lock_guard<std::mutex> hold(lock_);
    // A handle that a replace could not open again reads as a changed file.
    read_error_ = ERROR_HANDLE_EOF;
    if (!file_.valid()) return Status::Failed;
    if (position_ != offset) {
      LARGE_INTEGER to;
      to.QuadPart = static_cast<LONGLONG>(offset);
      if (!SetFilePointerEx(file_.get(), to, nullptr, FILE_BEGIN)) {
        read_error_ = GetLastError();
        position_ = kUnknownPosition;
        return Status::Failed;
      }
    }
    read_error_ = ReadOn(file_.get(), out.data(), out.size());
    bool read = read_error_ == ERROR_SUCCESS;
    position_ = read ? offset + out.size() : kUnknownPosition;
    return StatusOf(read);
  }
  // A file that ends early has changed: the system's words for that would mislead.
  PlatformReason ReadError() const override {
    if (read_error_ == ERROR_SUCCESS || read_error_ == ERROR_HANDLE_EOF) return {};
    return SystemReason(read_error_);
  }
  bool Unchanged() override {
    std::lock_guard<std::mutex> hold(lock_);
    return UnchangedHeld();
  }
  FileIdentity Identity() const override { return IdentityIn(info_); }

  // For an output that replaces this input's file, which holds Guard() throughout: Hold notes
  // whether the file is unchanged so far; Close closes the handle; Reopen opens the same file
  // again by a name that still names it (with none, or a name that names another file now, the
  // input stays closed and reads as a changed file); Settle takes the change time that the
  // replace gave the file (a second name, the last name going) as no change, unless the file
  // had changed before.
  std::mutex& Guard() { return lock_; }
  void Hold() { unchanged_before_ = UnchangedHeld(); }
  void Close() {
    file_.reset();
    position_ = kUnknownPosition;
  }
  void Reopen(const std::wstring& name) {
    if (name.empty()) return;
    UniqueHandle file(CreateFileW(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file.get(), &info) || !(IdentityIn(info) == Identity())) {
      return;
    }
    file_ = std::move(file);
  }
  void Settle() {
    if (file_.valid() && unchanged_before_) change_time_ = ChangeTimeOf(file_.get());
  }

 private:
  static constexpr uint64_t kUnknownPosition = UINT64_MAX;

  // A change that keeps the size and puts the last-write time back still moves the change
  // time.
  bool UnchangedHeld() {
    BY_HANDLE_FILE_INFORMATION now;
    if (!file_.valid() || !GetFileInformationByHandle(file_.get(), &now)) return false;
    return now.nFileSizeHigh == info_.nFileSizeHigh && now.nFileSizeLow == info_.nFileSizeLow &&
           CompareFileTime(&now.ftLastWriteTime, &info_.ftLastWriteTime) == 0 &&
           ChangeTimeOf(file_.get()) == change_time_;
  }

  std::mutex lock_;  // the handle and the file pointer: an output's replace may swap them
  UniqueHandle file_;
  BY_HANDLE_FILE_INFORMATION info_;
  int64_t change_time_;
  uint64_t position_ = 0;             // where the file pointer is, or kUnknownPosition
  DWORD read_error_ = ERROR_SUCCESS;  // the last read's outcome, as ReadOn gives it
  bool unchanged_before_ = false;
};

// The identity of the file a name names now, or nothing.
std::optional<FileIdentity> IdentityAt(const std::wstring& name) {
  UniqueHandle file = OpenToLookAt(name);
  if (!file.valid()) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info)) return std::nullopt;
  return IdentityIn(info);
}

// True when some program has the file open for its data (opening it alone fails).
bool OpenElsewhere(const std::wstring& name) {
  UniqueHandle alone(
      CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  return !alone.valid() && GetLastError() == ERROR_SHARING_VIOLATION;
}

// False when a handle of the file that does not share delete keeps every rename from it.
bool DeletableNow(const std::wstring& name) {
  UniqueHandle probe(CreateFileW(name.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, 0, nullptr));
  return probe.valid() || GetLastError() != ERROR_SHARING_VIOLATION;
}

// True when this program has an input open on the file.
bool OpenHere(const FileIdentity& file) {
  std::lock_guard<std::mutex> hold(OpenInputs::Lock());
  const auto& all = OpenInputs::All();
  return std::any_of(all.begin(), all.end(),
                     [&](Win32InputFile* input) { return input->Identity() == file; });
}

// This program's inputs open on the file that a name names, held still while an output
// replaces that file (their reads wait), so that they can be closed around the rename and the
// change time the replace gives the file is not taken for a change.
class OwnHolders {
 public:
  explicit OwnHolders(const std::wstring& name) : registry_(OpenInputs::Lock()) {
    if (name.empty() || OpenInputs::All().empty()) return;
    std::optional<FileIdentity> file = IdentityAt(name);
    if (!file) return;
    for (Win32InputFile* input : OpenInputs::All()) {
      if (!(input->Identity() == *file)) continue;
      guards_.emplace_back(input->Guard());
      input->Hold();
      inputs_.push_back(input);
    }
  }
  bool Empty() const { return inputs_.empty(); }
  void Close() {
    for (Win32InputFile* input : inputs_) input->Close();
  }
  void Reopen(const std::wstring& name) {
    for (Win32InputFile* input : inputs_) input->Reopen(name);
  }
  void Settle() {
    for (Win32InputFile* input : inputs_) input->Settle();
  }

 private:
  std::lock_guard<std::mutex> registry_;
  std::vector<std::unique_lock<std::mutex>> guards_;
  std::vector<Win32InputFile*> inputs_;
};

// The value of a hexadecimal digit, or -1.
int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// The run of a program that made a name: its process's number and start.
struct Maker {
  DWORD Process = 0;
  uint64_t Started = 0;
};

// Who made a name that BesideName gave; nothing for any other name.
std::optional<Maker> MakerOf(const std::wstring& name) {
  size_t at = name.rfind(kBesideMark);
  if (at == std::wstring::npos) return std::nullopt;
  at += name.compare(at, kOldMark.size(), kOldMark) == 0 ? kOldMark.size() : kBesideMark.size();
  uint64_t numbers[3] = {};  // the process's number, its start, the counter
  for (int part = 0; part < 3; ++part) {
    if (part > 0 && (at >= name.size() || name[at++] != L'-')) return std::nullopt;
    size_t start = at;
    while (at < name.size() && HexValue(name[at]) >= 0 && at - start < 16) {
      numbers[part] = numbers[part] * 16 + static_cast<uint64_t>(HexValue(name[at++]));
    }
    if (at == start) return std::nullopt;
  }
  if (at != name.size() || numbers[0] > UINT32_MAX) return std::nullopt;
  return Maker{static_cast<DWORD>(numbers[0]), numbers[1]};
}

// True while the run that made a name goes on, or when that can't be told (the process can't
// be asked): its files are then left alone.
bool Runs(const Maker& maker) {
  UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, maker.Process));
  if (!process.valid()) return GetLastError() != ERROR_INVALID_PARAMETER;
  DWORD code = 0;
  return GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE &&
         StartOf(process.get()) == maker.Started;
}

// Removes what outputs of killed runs left in target's folder: their new files and old files'
// second names, made by a program that no longer runs and open nowhere. Once a folder per run:
// a folder is read only by its first output.
void RemoveLeftovers(const std::wstring& target) {
  size_t slash = target.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return;
  std::wstring folder = target.substr(0, slash + 1);
  {
    static std::mutex lock;
    static std::set<std::wstring> done;
    std::lock_guard<std::mutex> hold(lock);
    if (!done.insert(folder).second) return;
  }
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileW((folder + L"*" + std::wstring(kBesideMark) + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    std::optional<Maker> maker = MakerOf(found.cFileName);
    if (!maker || (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || Runs(*maker)) continue;
    std::wstring stray = folder + found.cFileName;
    if (std::wstring_view(found.cFileName).find(kOldMark) != std::wstring_view::npos) {
      // A second name only: the file it names may well be open (it may be the target itself).
      DeleteFileW(stray.c_str());
      continue;
    }
    // A new file is opened alone first: one that a program still writes (on another machine,
    // through a share) is not taken away.
    UniqueHandle file(CreateFileW(stray.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    file.reset();  // which deletes it
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

class Win32OutputFile : public OutputFile {
 public:
  // replacing: the target exists, so the new bytes reach the disk before the rename.
  Win32OutputFile(UniqueHandle file, std::wstring temp, std::wstring target, bool replacing)
      : file_(std::move(file)),
        temp_(std::move(temp)),
        target_(std::move(target)),
        replacing_(replacing) {}
  ~Win32OutputFile() override {
    file_.reset();
    if (!committed_) DeleteFileW(temp_.c_str());
  }
  Status Write(std::span<const uint8_t> bytes) override {
    if (failed_) return Status::Failed;
    failed_ = !WriteFully(file_.get(), bytes.data(), bytes.size());
    return StatusOf(!failed_);
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (failed_) return Status::Failed;
    block_.resize(static_cast<size_t>(std::min<uint64_t>(length, kCopyBlock)));
    while (length > 0 && !failed_) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, block_.size()));
      std::span<uint8_t> part(block_.data(), chunk);
      failed_ = Failed(source.ReadAt(offset, part)) || !WriteFully(file_.get(), part.data(), chunk);
      offset += chunk;
      length -= chunk;
    }
    return StatusOf(!failed_);
  }
  // A read at an offset moves the file pointer of a synchronous handle: it goes back to the
  // end, where the next write appends.
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    if (failed_ || !file_.valid()) return Status::Failed;
    bool read = ReadFully(file_.get(), out.data(), out.size(), offset);
    LARGE_INTEGER zero{};
    failed_ = !SetFilePointerEx(file_.get(), zero, nullptr, FILE_END);
    return StatusOf(read && !failed_);
  }
  Status Commit() override {
    if (failed_ || !file_.valid()) return Status::Failed;
    UniqueHandle file = std::move(file_);
    // A brand-new file has no old contents a power cut could lose.
    bool flushed = !replacing_ || FlushFileBuffers(file.get()) != 0;
    // Only a file that was there when the output began can be open here.
    OwnHolders holders(replacing_ ? target_ : std::wstring());
    bool renamed = flushed && PosixRename(file.get(), target_, true);
    if (!file.reset() && !renamed) return Status::Failed;
    if (flushed && !renamed) renamed = Replace(holders);
    holders.Settle();
    if (!renamed) return Status::Failed;
    committed_ = true;
    return Status::Ok;
  }

 private:
  // Where the system has no rename that replaces an open file, the target's name must still
  // hold the old file or the new one at every moment: the new file comes in by the plain
  // rename alone, never after a move of the old one aside. That rename is refused while the old
  // file is open. When it is open only in this program (the loaded file, Copy's input), those
  // handles are closed for the rename and opened again. When another program has it open, the
  // rename fails and the old file stays (CreateOutput refuses such a target at once where it
  // can tell).
  //
  // Around the rename, the old file gets a second name (a hard link: the target's name goes on
  // naming it), by which this program's handles are opened again; the second name is then
  // deleted (the file goes when they close). So those inputs keep reading the old bytes, as on
  // POSIX systems. A kill leaves at most the second name, which the next run removes (see
  // RemoveLeftovers). A file system without hard links loses the old file at the rename: the
  // inputs then read as changed.
  bool Replace(OwnHolders& holders) {
    if (RenameOver(temp_, target_)) return true;
    DWORD error = GetLastError();
    if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || holders.Empty()) {
      return false;
    }
    holders.Close();
    std::wstring second = BesideName(target_, kOldMark);
    bool kept = TakeStep(ReplaceStep::SecondName) &&
                CreateHardLinkW(second.c_str(), target_.c_str(), nullptr) != 0;
    bool renamed = RenameOver(temp_, target_);
    // When the rename failed, the target still names the old file (Reopen checks that it does).
    holders.Reopen(kept ? second : renamed ? L"" : target_);
    if (kept) DeleteFileW(second.c_str());
    return renamed;
  }

  UniqueHandle file_;
  std::wstring temp_;
  std::wstring target_;
  bool replacing_;
  bool failed_ = false;
  bool committed_ = false;
  std::vector<uint8_t> block_;  // CopyFrom's
};

// The command interpreter: COMSPEC, else CMD.EXE found the way the system finds a program.
std::wstring CommandInterpreter() {
  DWORD needed = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (needed > 1) {
    std::vector<wchar_t> value(needed);
    DWORD got = GetEnvironmentVariableW(L"COMSPEC", value.data(), needed);
    if (got > 0 && got < needed) return std::wstring(value.data(), got);
  }
  return L"CMD.EXE";
}

// Lets the child inherit handle (the standard handles of a console may not be inheritable).
HANDLE Inheritable(HANDLE handle) {
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  }
  return handle;
}

// The system's text for an error number, without its line end and period; empty when it has
// none.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return {};
  std::wstring message(text, length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return Narrow(message);
}

// A target that is no regular file, by its kind.
PlatformReason NotRegular(FileKind kind) {
  PlatformReason reason = ReasonOf(ReasonCode::NotRegular);
  reason.Kind = kind;
  return reason;
}

}  // namespace

PlatformReason SystemReason(int64_t error) {
  auto number = static_cast<DWORD>(error);
  ReasonCode code = ReasonCode::System;
  switch (number) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      code = ReasonCode::NoSuchFile;
      break;
    case ERROR_ACCESS_DENIED:
      code = ReasonCode::Permission;
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      code = ReasonCode::DiskFull;
      break;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
      code = ReasonCode::IoError;
      break;
    default:
      break;
  }
  return ReasonOf(code, SystemMessage(number), error);
}

void SetReplaceStepHook(std::function<bool(ReplaceStep)> hook) {
  StepHook() = std::move(hook);
}

PathStyle NativePlatform::Style() const {
  return PathStyle::Windows;
}

std::string NativePlatform::CurrentDirectory() {
  DWORD needed = GetCurrentDirectoryW(0, nullptr);
  std::vector<wchar_t> buffer(needed + 1);
  DWORD got = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (got == 0 || got >= buffer.size()) return "C:\\";
  std::wstring here(buffer.data(), got);
  if (here.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    here = L"\\\\" + here.substr(8);
  } else if (here.rfind(L"\\\\?\\", 0) == 0) {
    here = here.substr(4);
  }
  return Narrow(here);
}

std::optional<std::string> NativePlatform::ExistingFolder(const std::string& path) {
  std::wstring wide = FilePathW(path);
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::vector<wchar_t> full(needed);
  DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (got == 0 || got >= needed) return std::nullopt;
  std::wstring folder(full.data(), got);
  DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  if (folder.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    folder = L"\\\\" + folder.substr(8);
  } else if (folder.rfind(L"\\\\?\\", 0) == 0) {
    folder = folder.substr(4);
  }
  // No trailing separator except at a drive's root ("C:\").
  while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  return Narrow(folder);
}

Status NativePlatform::MakeDirectory(const std::string& path, PlatformReason* why) {
  if (CreateDirectoryW(FilePathW(path).c_str(), nullptr) != 0) return Status::Ok;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && IsDirectory(path)) return Status::Ok;
  if (why != nullptr) *why = SystemReason(error);
  return Status::Failed;
}

PlatformReason NativePlatform::Explain(const std::string& path) {
  std::wstring wide = FilePathW(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    PlatformReason failed = SystemReason(GetLastError());
    // Said as it is, not in the system's words ("The system cannot find the file specified").
    return failed.Code == ReasonCode::NoSuchFile ? ReasonOf(ReasonCode::NoSuchFile) : failed;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return ReasonOf(ReasonCode::Folder);
  UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    DWORD error = GetLastError();
    return ReasonOf(ReasonCode::Unreadable, SystemMessage(error), error);
  }
  LARGE_INTEGER size{};
  bool sized = GetFileSizeEx(file.get(), &size) != 0;
  bool disk = GetFileType(file.get()) == FILE_TYPE_DISK;
  file.reset();
  if (!disk) return NotRegular(FileKind::Device);
  if (sized && size.QuadPart == 0) return ReasonOf(ReasonCode::Empty);
  PlatformReason file_of = ReasonOf(ReasonCode::RegularFile);
  file_of.Size = static_cast<uint64_t>(size.QuadPart);
  return file_of;
}

int NativePlatform::RunCommand(const std::string& command_line, const std::string& folder,
                               const CommandOutputSink* capture, CommandControl* control) {
  std::fflush(nullptr);
  // Without /s and the outer quotes, cmd would strip the quotes of a quoted program that has
  // a quoted argument.
  std::wstring line = L"\"" + CommandInterpreter() + L"\" /s /c \"" + Widen(command_line) + L"\"";
  std::wstring directory = Widen(folder);
  if (capture != nullptr && control != nullptr) {
    return RunControlledCommand(line, directory, *capture, *control);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  UniqueHandle read_end;
  UniqueHandle write_end;
  UniqueHandle empty_input;
  if (capture != nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE pipe_read = nullptr;
    HANDLE pipe_write = nullptr;
    if (!CreatePipe(&pipe_read, &pipe_write, &inherit, 0)) return -1;
    read_end.reset(pipe_read);
    write_end.reset(pipe_write);
    SetHandleInformation(read_end.get(), HANDLE_FLAG_INHERIT, 0);
    empty_input.reset(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherit, OPEN_EXISTING, 0, nullptr));
    startup.hStdInput = empty_input.get();
    startup.hStdOutput = write_end.get();
    startup.hStdError = write_end.get();
  } else {
    startup.hStdInput = Inheritable(GetStdHandle(STD_INPUT_HANDLE));
    startup.hStdOutput = Inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  }

  PROCESS_INFORMATION process{};
  BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                     // Captured (the GUI): no console window of its own pops up for it.
                     capture != nullptr ? CREATE_NO_WINDOW : 0, nullptr,
                     directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  write_end.reset();  // the child holds its own copy
  if (!started) return -1;
  UniqueHandle thread(process.hThread);
  UniqueHandle child(process.hProcess);
  if (capture != nullptr) {
    std::vector<char> block(kPipeBlock);
    DWORD got = 0;
    while (
        ReadFile(read_end.get(), block.data(), static_cast<DWORD>(block.size()), &got, nullptr) &&
        got > 0) {
      (*capture)(std::string_view(block.data(), got));
    }
  }
  WaitForSingleObject(child.get(), INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(child.get(), &code)) return -1;
  // cmd says 9009 when it found no such program.
  return code == 9009 ? -1 : static_cast<int>(code);
}

std::string NativePlatform::QuoteArgument(const std::string& argument) const {
  if (!argument.empty() && argument.find_first_of(kCmdSpecial) == std::string::npos) {
    return argument;
  }
  // A Windows file name holds no double quote, so the quotes need no escape inside.
  return "\"" + argument + "\"";
}

std::unique_ptr<InputFile> NativePlatform::OpenInput(const std::string& path) {
  // Others may read, write, rename and delete the file while it is open: the outputs of this
  // program replace an open file by moving it aside.
  UniqueHandle file(CreateFileW(FilePathW(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      GetFileType(file.get()) != FILE_TYPE_DISK) {
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(std::move(file), info);
}

std::optional<uint64_t> NativePlatform::FreeSpace(const std::string& path) {
  std::wstring target = FilePathW(path);
  size_t slash = target.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return std::nullopt;
  ULARGE_INTEGER available;  // to this user, within any quota
  if (!GetDiskFreeSpaceExW(target.substr(0, slash + 1).c_str(), &available, nullptr, nullptr)) {
    return std::nullopt;
  }
  return available.QuadPart;
}

std::optional<FileIdentity> NativePlatform::IdentityOf(const std::string& path) {
  return IdentityAt(FilePathW(path));
}

std::unique_ptr<OutputFile> NativePlatform::CreateOutput(const std::string& path, uint64_t,
                                                         PlatformReason* why) {
  std::wstring target = FilePathW(path);
  auto refuse = [why](PlatformReason reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  // Writing through a symbolic link replaces the file it points to, not the link; a link that
  // points nowhere makes the file it names; links that loop are refused.
  UniqueHandle existing = OpenToLookAt(target);
  for (int links = 0; !existing.valid(); ++links) {
    DWORD error = GetLastError();
    DWORD own = GetFileAttributesW(target.c_str());  // a link's own, it is not followed
    if (error == ERROR_CANT_RESOLVE_FILENAME || links == kMaxLinks) {
      return refuse(ReasonOf(ReasonCode::LinkLoop));
    }
    if (own == INVALID_FILE_ATTRIBUTES || !(own & FILE_ATTRIBUTE_REPARSE_POINT)) break;
    std::optional<std::wstring> to = LinkDestination(target);
    if (!to) return refuse(ReasonOf(ReasonCode::UnfollowableLink));
    target = *to;
    existing = OpenToLookAt(target);
  }
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool exists = false;
  std::optional<FileIdentity> old_file;
  if (existing.valid()) {
    exists = true;
    if (std::optional<std::wstring> final_path = FinalPath(existing.get())) target = *final_path;
    // A device (NUL, CON, a port) must not be swapped for a regular file.
    if (GetFileType(existing.get()) != FILE_TYPE_DISK) return refuse(NotRegular(FileKind::Device));
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(existing.get(), &info)) {
      attributes = info.dwFileAttributes;
      old_file = IdentityIn(info);
    }
    existing.reset();
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return refuse(NotRegular(FileKind::Folder));
    // The rename would replace a read-only file too; it must stay as it is instead.
    if (attributes & FILE_ATTRIBUTE_READONLY) return refuse(ReasonOf(ReasonCode::WriteProtected));
  }
  RemoveLeftovers(target);
  // A target that another program has open can be replaced whole only by a rename with POSIX
  // semantics, and only when that program shares delete: refused at once where either is
  // missing, rather than after the whole write. (The program may open it later, too: the
  // commit then fails, and the old file stays.)
  bool held_elsewhere = old_file && !OpenHere(*old_file) && OpenElsewhere(target);
  if (held_elsewhere && !DeletableNow(target)) return refuse(ReasonOf(ReasonCode::HeldElsewhere));
  DWORD error = ERROR_FILE_EXISTS;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::wstring temp = BesideName(target, kBesideMark);
    // DELETE: the commit renames the new file by its handle.
    UniqueHandle file(CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid() && held_elsewhere) {
      // Whether this system has that rename: tried on the new file, to another new name.
      std::wstring renamed = BesideName(target, kBesideMark);
      if (!PosixRename(file.get(), renamed, false)) {
        file.reset();
        DeleteFileW(temp.c_str());
        return refuse(ReasonOf(ReasonCode::HeldElsewhere));
      }
      temp = std::move(renamed);
    }
    if (file.valid()) {
      return std::make_unique<Win32OutputFile>(std::move(file), std::move(temp), std::move(target),
                                               exists);
    }
    error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return refuse(SystemReason(error));
}

std::string NativePlatform::ScriptFileName(std::string_view bytes) const {
  // Scripts written for the old program are in the ANSI code page; decoded before the engine
  // splits the name, since a second byte of some characters there is 0x5C, the backslash.
  return IsUtf8(bytes) ? std::string(bytes) : Narrow(Widen(bytes));
}

std::vector<std::string> NativePlatform::MatchesIgnoringCase(const std::string&) {
  return {};  // Windows finds a name whatever its case
}

std::vector<std::string> NativePlatform::FolderNames(const std::string&) {
  return {};
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = GetFileAttributesW(FilePathW(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StartProgramDetached(const std::string& name) {
  // The system looks for the program in the running program's folder first and adds .exe.
  std::wstring line = Widen(name);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  // It is not waited for: its handles go at once.
  UniqueHandle thread(process.hThread);
  UniqueHandle child(process.hProcess);
  thread.reset();
  child.reset();
  return true;
}

}  // namespace varnoke
