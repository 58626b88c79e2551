#include <io.h>
#include <windows.h>

#include "platform/console_text.h"
#include "platform/win32/wide_text.h"

namespace varnoke {

void WriteText(std::FILE* stream, std::string_view text) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode;
  if (GetConsoleMode(handle, &mode)) {
    // The console shows characters, whatever its code page: write them as such.
    std::fflush(stream);
    std::wstring wide = Widen(text);
    DWORD written = 0;
    if (WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
      return;
    }
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace varnoke
