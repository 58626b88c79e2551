/*
 * Creates a folder under the system's temporary directory on construction and deletes it with its
 * contents on destruction. A failed constructor leaves path_ empty and puts the system's error in
 * why_. The destructor tests path_, so it removes only a folder this object created.
 */
#include "platform/scratch_folder.h"

#include <windows.h>

#include <string>

#include "platform/win32/constants.h"
#include "platform/win32/wide_text.h"

namespace varnoke {
namespace {

PlatformReason LastErrorReason() {
  // Read first, since the calls below can overwrite the thread's last error.
  DWORD error = GetLastError();
  wchar_t* text = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (length != 0 && text != nullptr) {
    words = Narrow(std::wstring_view(text, length));
    // System messages end in a full stop and line break: "Access is denied.\r\n" becomes "Access
    // is denied".
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                              words.back() == '.')) {
      words.pop_back();
    }
  }
  if (text != nullptr) LocalFree(text);
  return ReasonOf(ReasonCode::System, words, static_cast<int64_t>(error));
}

// Removes a folder and everything in it; links and junctions are removed, not followed.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring path = folder + L"\\" + name;
      bool is_folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      bool is_link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // Windows refuses to delete a read-only file, so the attribute is cleared first.
      if (found.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        SetFileAttributesW(path.c_str(), found.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY);
      }
      if (is_folder && !is_link) {
        RemoveTree(path);
      } else if (is_folder) {
        RemoveDirectoryW(path.c_str());
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(search, &found));
    // An open search handle would keep the folder from going away below.
    FindClose(search);
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

ScratchFolder::ScratchFolder() {
  std::wstring temp(kPathRoom + 1, L'\0');
  DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  // On success the length excludes the terminator; when the buffer is too small it is the size
  // needed, terminator included, hence the second call.
  if (length > temp.size()) {
    temp.assign(length, L'\0');
    length = GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  }
  if (length == 0) {
    why_ = LastErrorReason();
    return;
  }
  temp.resize(length);
  place_ = Narrow(temp);
  while (!temp.empty() && (temp.back() == L'\\' || temp.back() == L'/')) temp.pop_back();
  std::wstring stem =
      temp + L"\\" + std::wstring(kScratchMark) + std::to_wstring(GetCurrentProcessId()) + L"-";
  for (int attempt = 0; attempt < kScratchAttempts; ++attempt) {
    std::wstring folder = stem + std::to_wstring(attempt);
    if (CreateDirectoryW(folder.c_str(), nullptr)) {
      path_ = Narrow(folder);
      return;
    }
    // A taken name moves on to the next number, as from 4120-0 to 4120-1 in process 4120; other
    // errors end the search.
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  why_ = LastErrorReason();
}

ScratchFolder::~ScratchFolder() {
  if (!path_.empty()) RemoveTree(Widen(path_));
}

}  // namespace varnoke
