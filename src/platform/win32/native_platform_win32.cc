// The Windows backend of the platform: the wide file API with 64-bit offsets and sizes, the
// command interpreter named by COMSPEC, and outputs that replace their target only when whole.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/native_platform.h"
#include "platform/win32/wide_text.h"

namespace varnoke {
namespace {

// One ReadFile or WriteFile moves at most this much (the API counts in 32 bits).
constexpr DWORD kMaxTransfer = DWORD{1} << 30;
// The longest file name the file systems take, in UTF-16 units.
constexpr size_t kMaxNameUnits = 255;
// Copies between files go in blocks of this size.
constexpr size_t kCopyBlock = size_t{4} << 20;

// Characters that make cmd take a word apart or read it specially.
constexpr char kCmdSpecial[] = " \t&|<>^()%!,;=\"";

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

// Reads exactly length bytes from offset: ERROR_SUCCESS, the system's error code, or
// ERROR_HANDLE_EOF when the file ends before them.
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

// The system's text for an error number (further down).
std::string SystemMessage(DWORD error);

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

// A name beside target that no other file has yet: target, then tag and a number unique to
// this process and moment.
std::wstring BesideName(const std::wstring& target, const wchar_t* tag) {
  static std::atomic<unsigned> counter{0};
  wchar_t suffix[64];
  std::swprintf(suffix, sizeof suffix / sizeof suffix[0], L".%ls-%lx-%x-%llx", tag,
                static_cast<unsigned long>(GetCurrentProcessId()), counter.fetch_add(1),
                static_cast<unsigned long long>(GetTickCount64()));
  // A name too long for the suffix: the new file gets the suffix alone as its name, which fits
  // whenever the target's name fits.
  size_t slash = target.find_last_of(L"\\/");
  size_t name_length = slash == std::wstring::npos ? target.size() : target.size() - slash - 1;
  if (name_length + std::wcslen(suffix) <= kMaxNameUnits) return target + suffix;
  return target.substr(0, slash == std::wstring::npos ? 0 : slash + 1) + suffix;
}

// Opens whatever a path names (a file, a folder, a device) without reading it, to ask what it
// is; INVALID_HANDLE_VALUE when it names nothing.
HANDLE OpenToLookAt(const std::wstring& path) {
  return CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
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

// The open files this program moved aside to replace them, each with the change times the
// move gave it: those changes moved no byte, so a file still open for reading takes them as
// no change. Shared by every thread of the program.
class MovedAside {
 public:
  static void Note(const FileIdentity& file, int64_t change_time) {
    std::lock_guard<std::mutex> hold(Lock());
    Times()[{file.Device, file.Number}].insert(change_time);
  }
  static bool Holds(const FileIdentity& file, int64_t change_time) {
    std::lock_guard<std::mutex> hold(Lock());
    auto found = Times().find({file.Device, file.Number});
    return found != Times().end() && found->second.count(change_time) != 0;
  }

 private:
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  static std::map<std::pair<uint64_t, uint64_t>, std::set<int64_t>>& Times() {
    static std::map<std::pair<uint64_t, uint64_t>, std::set<int64_t>> times;
    return times;
  }
};

// Links followed in a row before a name counts as a loop (the system's own limit is about as
// many).
constexpr int kMaxLinks = 32;

// The full path of the file an open handle names, links resolved; nothing when the system
// can't tell it as a path with a drive or a share.
std::optional<std::wstring> FinalPath(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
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
  HANDLE link = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (link == INVALID_HANDLE_VALUE) return std::nullopt;
  HandleCloser close_link(link);
  alignas(SymbolicLinkData) char data[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
  DWORD got = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, data, sizeof data, &got,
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

class Win32InputFile : public InputFile {
 public:
  Win32InputFile(HANDLE file, const BY_HANDLE_FILE_INFORMATION& info)
      : file_(file), info_(info), change_time_(ChangeTimeOf(file)) {}
  ~Win32InputFile() override { CloseHandle(file_); }
  uint64_t Size() const override {
    return (uint64_t{info_.nFileSizeHigh} << 32) | info_.nFileSizeLow;
  }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    read_error_ = ReadAtOffset(file_, out.data(), out.size(), offset);
    return StatusOf(read_error_ == ERROR_SUCCESS);
  }
  // A file that ends early has changed: the system's words for that would mislead.
  std::string ReadError() const override {
    if (read_error_ == ERROR_SUCCESS || read_error_ == ERROR_HANDLE_EOF) return {};
    return SystemMessage(read_error_);
  }
  // A change that keeps the size and puts the last-write time back still moves the change
  // time. So does this program's own move of the open file aside when it replaces it: that
  // moves no byte, and is let pass.
  bool Unchanged() override {
    BY_HANDLE_FILE_INFORMATION now;
    if (!GetFileInformationByHandle(file_, &now)) return false;
    if (now.nFileSizeHigh != info_.nFileSizeHigh || now.nFileSizeLow != info_.nFileSizeLow ||
        CompareFileTime(&now.ftLastWriteTime, &info_.ftLastWriteTime) != 0) {
      return false;
    }
    int64_t change_time = ChangeTimeOf(file_);
    if (change_time == change_time_) return true;
    if (!MovedAside::Holds(Identity(), change_time)) return false;
    change_time_ = change_time;
    return true;
  }
  FileIdentity Identity() const override { return IdentityIn(info_); }

 private:
  HANDLE file_;
  BY_HANDLE_FILE_INFORMATION info_;
  int64_t change_time_;
  DWORD read_error_ = ERROR_SUCCESS;  // the last read's outcome, as ReadAtOffset gives it
};

class Win32OutputFile : public OutputFile {
 public:
  // replacing: the target exists, so the new bytes reach the disk before the rename.
  Win32OutputFile(HANDLE file, std::wstring temp, std::wstring target, bool replacing)
      : file_(file), temp_(std::move(temp)), target_(std::move(target)), replacing_(replacing) {}
  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!committed_) DeleteFileW(temp_.c_str());
  }
  Status Write(std::span<const uint8_t> bytes) override {
    if (failed_) return Status::Failed;
    failed_ = !WriteFully(file_, bytes.data(), bytes.size());
    return StatusOf(!failed_);
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (failed_) return Status::Failed;
    std::vector<uint8_t> block(static_cast<size_t>(std::min<uint64_t>(length, kCopyBlock)));
    while (length > 0 && !failed_) {
      size_t chunk = static_cast<size_t>(std::min<uint64_t>(length, block.size()));
      std::span<uint8_t> part(block.data(), chunk);
      failed_ = Failed(source.ReadAt(offset, part)) || !WriteFully(file_, part.data(), chunk);
      offset += chunk;
      length -= chunk;
    }
    return StatusOf(!failed_);
  }
  // A read at an offset moves the file pointer of a synchronous handle: it goes back to the
  // end, where the next write appends.
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    if (failed_ || file_ == INVALID_HANDLE_VALUE) return Status::Failed;
    bool read = ReadFully(file_, out.data(), out.size(), offset);
    LARGE_INTEGER zero{};
    failed_ = !SetFilePointerEx(file_, zero, nullptr, FILE_END);
    return StatusOf(read && !failed_);
  }
  Status Commit() override {
    if (failed_ || file_ == INVALID_HANDLE_VALUE) return Status::Failed;
    HANDLE file = file_;
    file_ = INVALID_HANDLE_VALUE;
    // A brand-new file has no old contents a power cut could lose.
    bool flushed = !replacing_ || FlushFileBuffers(file) != 0;
    if (!CloseHandle(file) || !flushed) return Status::Failed;
    if (!Replace()) return Status::Failed;
    committed_ = true;
    return Status::Ok;
  }

 private:
  // Moves the new file over the target. Windows refuses to replace a file that is still open
  // (this program keeps the loaded file and Copy's input open): the open target is then moved
  // aside first, the new file moved in, and the aside copy deleted (it goes when its last
  // handle closes, while the open handles go on reading the old data).
  bool Replace() {
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(temp_.c_str(), target_.c_str(), kFlags)) return true;
    DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) return false;
    if (GetFileAttributesW(target_.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
    std::wstring aside = BesideName(target_, L"varnoke-old");
    if (!MoveFileExW(target_.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) return false;
    // The open handles must not take the move (nor the delete) for a change of their file.
    HANDLE moved = CreateFileW(aside.c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    BY_HANDLE_FILE_INFORMATION info;
    bool known = moved != INVALID_HANDLE_VALUE && GetFileInformationByHandle(moved, &info);
    if (known) MovedAside::Note(IdentityIn(info), ChangeTimeOf(moved));
    if (!MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
      MoveFileExW(aside.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
      if (moved != INVALID_HANDLE_VALUE) CloseHandle(moved);
      return false;
    }
    DeleteFileW(aside.c_str());
    if (known) MovedAside::Note(IdentityIn(info), ChangeTimeOf(moved));
    if (moved != INVALID_HANDLE_VALUE) CloseHandle(moved);
    return true;
  }

  HANDLE file_;
  std::wstring temp_;
  std::wstring target_;
  bool replacing_;
  bool failed_ = false;
  bool committed_ = false;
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

// The system's text for an error number, without its line end.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(error);
  std::wstring message(text, length);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return Narrow(message);
}

}  // namespace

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

Status NativePlatform::MakeDirectory(const std::string& path) {
  if (CreateDirectoryW(FilePathW(path).c_str(), nullptr) != 0) return Status::Ok;
  last_error_ = static_cast<int>(GetLastError());
  last_reason_.clear();
  if (last_error_ == ERROR_ALREADY_EXISTS && IsDirectory(path)) return Status::Ok;
  return Status::Failed;
}

std::string NativePlatform::Explain(const std::string& path) {
  std::wstring wide = FilePathW(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
      return "there is no such file";
    return SystemMessage(error);
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder";
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "it can't be read: " + SystemMessage(GetLastError());
  LARGE_INTEGER size{};
  bool sized = GetFileSizeEx(file, &size) != 0;
  bool disk = GetFileType(file) == FILE_TYPE_DISK;
  CloseHandle(file);
  if (!disk) return "it is not a regular file but a device";
  if (sized && size.QuadPart == 0) return "it is empty";
  return "it is a file of " + std::to_string(size.QuadPart) + " bytes";
}

std::string NativePlatform::LastError() const {
  if (!last_reason_.empty()) return last_reason_;
  return SystemMessage(static_cast<DWORD>(last_error_));
}

int NativePlatform::RunCommand(const std::string& command_line, const std::string& folder,
                               const CommandOutputSink* capture) {
  std::fflush(nullptr);
  // Without /s and the outer quotes, cmd would strip the quotes of a quoted program that has
  // a quoted argument.
  std::wstring line = L"\"" + CommandInterpreter() + L"\" /s /c \"" + Widen(command_line) + L"\"";
  std::wstring directory = Widen(folder);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  HANDLE empty_input = INVALID_HANDLE_VALUE;
  if (capture != nullptr) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) return -1;
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    empty_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr);
    startup.hStdInput = empty_input;
    startup.hStdOutput = write_end;
    startup.hStdError = write_end;
  } else {
    startup.hStdInput = Inheritable(GetStdHandle(STD_INPUT_HANDLE));
    startup.hStdOutput = Inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
    startup.hStdError = Inheritable(GetStdHandle(STD_ERROR_HANDLE));
  }
  HandleCloser close_read(read_end);
  HandleCloser close_input(empty_input);

  PROCESS_INFORMATION process{};
  BOOL started =
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                     // Captured (the GUI): no console window of its own pops up for it.
                     capture != nullptr ? CREATE_NO_WINDOW : 0, nullptr,
                     directory.empty() ? nullptr : directory.c_str(), &startup, &process);
  if (write_end != nullptr) CloseHandle(write_end);  // the child holds its own copy
  if (!started) return -1;
  HandleCloser close_thread(process.hThread);
  HandleCloser close_process(process.hProcess);
  if (capture != nullptr) {
    std::vector<char> block(4096);
    DWORD got = 0;
    while (ReadFile(read_end, block.data(), static_cast<DWORD>(block.size()), &got, nullptr) &&
           got > 0) {
      (*capture)(std::string_view(block.data(), got));
    }
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(process.hProcess, &code)) return -1;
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
  HANDLE file = CreateFileW(FilePathW(path).c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    return nullptr;
  }
  return std::make_unique<Win32InputFile>(file, info);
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
  HANDLE file = OpenToLookAt(FilePathW(path));
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  HandleCloser close_file(file);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return IdentityIn(info);
}

std::unique_ptr<OutputFile> NativePlatform::CreateOutput(const std::string& path, uint64_t) {
  std::wstring target = FilePathW(path);
  last_error_ = 0;
  last_reason_.clear();
  // Writing through a symbolic link replaces the file it points to, not the link; a link that
  // points nowhere makes the file it names; links that loop are refused.
  HANDLE existing = OpenToLookAt(target);
  for (int links = 0; existing == INVALID_HANDLE_VALUE; ++links) {
    DWORD error = GetLastError();
    DWORD own = GetFileAttributesW(target.c_str());  // a link's own, it is not followed
    if (error == ERROR_CANT_RESOLVE_FILENAME || links == kMaxLinks) {
      last_reason_ = "its symbolic links form a loop";
      return nullptr;
    }
    if (own == INVALID_FILE_ATTRIBUTES || !(own & FILE_ATTRIBUTE_REPARSE_POINT)) break;
    std::optional<std::wstring> to = LinkDestination(target);
    if (!to) {
      last_reason_ = "it is a link that can't be followed";
      return nullptr;
    }
    target = *to;
    existing = OpenToLookAt(target);
  }
  DWORD attributes = GetFileAttributesW(target.c_str());
  bool exists = false;
  if (existing != INVALID_HANDLE_VALUE) {
    HandleCloser close_existing(existing);
    exists = true;
    if (std::optional<std::wstring> final_path = FinalPath(existing)) target = *final_path;
    // A device (NUL, CON, a port) must not be swapped for a regular file.
    if (GetFileType(existing) != FILE_TYPE_DISK) {
      last_reason_ = "it is not a regular file but a device";
      return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(existing, &info)) attributes = info.dwFileAttributes;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      last_reason_ = "it is a folder";
      return nullptr;
    }
    // The rename would replace a read-only file too; it must stay as it is instead.
    if (attributes & FILE_ATTRIBUTE_READONLY) {
      last_reason_ = "it is write-protected";
      return nullptr;
    }
  }
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::wstring temp = BesideName(target, L"varnoke");
    HANDLE file =
        CreateFileW(temp.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return std::make_unique<Win32OutputFile>(file, std::move(temp), std::move(target), exists);
    }
    last_error_ = static_cast<int>(GetLastError());
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return nullptr;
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
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace varnoke
