#include "platform/win32/folder_browser.h"
// These need windows.h first.
#include <shlobj.h>

#include <vector>

#include "platform/win32/wide_text.h"

namespace varnoke {

std::optional<std::string> ChooseFolderOver(HWND owner, const std::string& prompt) {
  // Room for any path the browser can give (the longest path the system takes).
  constexpr DWORD kPathRoom = 32768;
  for (;;) {
    std::vector<wchar_t> display(MAX_PATH + 1, L'\0');
    std::wstring title = Widen(prompt);
    BROWSEINFOW request{};
    request.hwndOwner = owner;
    request.pszDisplayName = display.data();
    request.lpszTitle = title.c_str();
    LPITEMIDLIST item = SHBrowseForFolderW(&request);
    if (item == nullptr) return std::nullopt;
    std::vector<wchar_t> path(kPathRoom, L'\0');
    BOOL converted = SHGetPathFromIDListEx(item, path.data(), kPathRoom, GPFIDL_DEFAULT);
    CoTaskMemFree(item);
    // An item that is no folder of the file system (a printer, the network) names no folder
    // the batch could use: the browser is shown again.
    if (converted && path[0] != L'\0') return Narrow(path.data());
  }
}

}  // namespace varnoke
