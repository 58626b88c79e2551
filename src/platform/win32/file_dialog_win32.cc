#include "platform/win32/file_dialog.h"
// These need windows.h first.
#include <commdlg.h>

#include "platform/win32/wide_text.h"

namespace varnoke {

std::optional<std::string> ChooseFileOver(HWND owner, const std::string& title,
                                          const std::vector<FileFilter>& filter,
                                          const std::string& folder) {
  // Room for any path the dialog can give (the longest path the system takes).
  constexpr DWORD kPathRoom = 32768;
  std::wstring pairs = DialogFilter(filter);
  std::vector<wchar_t> chosen(kPathRoom, L'\0');
  std::wstring wide_title = Widen(title);
  std::wstring start = Widen(folder);
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = owner;
  request.lpstrFilter = pairs.c_str();
  request.nFilterIndex = 1;
  request.lpstrFile = chosen.data();
  request.nMaxFile = kPathRoom;
  request.lpstrInitialDir = start.c_str();
  request.lpstrTitle = wide_title.c_str();
  request.Flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&request)) return std::nullopt;
  return Narrow(chosen.data());
}

}  // namespace varnoke
