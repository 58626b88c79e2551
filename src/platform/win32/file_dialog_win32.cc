/*
 * Shows the system's open or save dialog and hands back the one path picked. Both public functions
 * go through Choose, which widens the texts, fills one request and narrows the result. The kind
 * decides which system call runs and whether the save-only flags and default extension apply.
 */
#include "platform/win32/file_dialog.h"
// These need windows.h first.
#include <commdlg.h>

#include "platform/win32/wide_text.h"

namespace varnoke {

namespace {

enum class DialogKind { Open, Save };

// The extension of a filter's first pattern ("log" of "*.log;*.txt"), or none for "*.*".
std::wstring FirstExtension(const std::vector<FileFilter>& filter) {
  if (filter.empty()) return {};
  std::wstring pattern = Widen(filter.front().Pattern);
  // With no semicolon, find gives npos and substr keeps the whole pattern.
  pattern = pattern.substr(0, pattern.find(L';'));
  // The last dot counts: "*.tar.gz" gives "gz".
  size_t dot = pattern.rfind(L'.');
  if (dot == std::wstring::npos) return {};
  std::wstring extension = pattern.substr(dot + 1);
  return extension.find_first_of(L"*?") == std::wstring::npos ? extension : std::wstring();
}

std::optional<std::string> Choose(DialogKind kind, HWND owner, const std::string& title,
                                  const std::vector<FileFilter>& filter,
                                  const std::string& folder) {
  // Room for any path the dialog can give (the longest path the system takes).
  constexpr DWORD kPathRoom = 32768;
  // The request stores bare pointers into these strings and the buffer, so they must outlive the
  // dialog call.
  std::wstring pairs = DialogFilter(filter);
  // The zero fill matters: a first character of zero tells the dialog there is no name to start
  // with.
  std::vector<wchar_t> chosen(kPathRoom, L'\0');
  std::wstring wide_title = Widen(title);
  std::wstring start = Widen(folder);
  std::wstring extension = FirstExtension(filter);
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = pairs.c_str();
  // Filters count from 1, so this selects the first pair.
  request.nFilterIndex = 1;
  request.lpstrFile = chosen.data();
  request.nMaxFile = kPathRoom;
  request.lpstrInitialDir = start.c_str();
  request.lpstrTitle = wide_title.c_str();
  request.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (kind == DialogKind::Save) {
    request.Flags |= OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!extension.empty()) request.lpstrDefExt = extension.c_str();
    // Zero means a cancel or a dialog error; both come back as nothing.
    if (!GetSaveFileNameW(&request)) return std::nullopt;
  } else if (!GetOpenFileNameW(&request)) {
    return std::nullopt;
  }
  return Narrow(chosen.data());
}

}  // namespace

std::optional<std::string> ChooseFileOver(HWND owner, const std::string& title,
                                          const std::vector<FileFilter>& filter,
                                          const std::string& folder) {
  return Choose(DialogKind::Open, owner, title, filter, folder);
}

std::optional<std::string> ChooseSaveFileOver(HWND owner, const std::string& title,
                                              const std::vector<FileFilter>& filter,
                                              const std::string& folder) {
  return Choose(DialogKind::Save, owner, title, filter, folder);
}

}  // namespace varnoke
