// The shell's folder browser, the common open-file dialog and a message box, none with an
// owner window.
#include <windows.h>
// These need windows.h first.
#include <shlobj.h>

#include <vector>

#include "platform/system_dialogs.h"
#include "platform/terminal.h"
#include "platform/win32/file_dialog.h"
#include "platform/win32/folder_browser.h"
#include "platform/win32/wide_text.h"

namespace varnoke {
namespace {

// The shell's dialogs need COM on the calling thread; once is enough for the program's life.
void InitializeShell() {
  static bool done = false;
  if (done) return;
  done = true;
  [[maybe_unused]] HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

}  // namespace

bool SystemDialogsAvailable(std::FILE* in) {
  return IsTerminal(in);
}

std::optional<std::string> SystemChooseFolder(const std::string& prompt) {
  InitializeShell();
  return ChooseFolderOver(nullptr, prompt);
}

std::optional<std::string> SystemChooseFile(const std::string& title,
                                            const std::vector<FileFilter>& filter,
                                            const std::string& folder) {
  InitializeShell();
  return ChooseFileOver(nullptr, title, filter, folder);
}

bool SystemAskOkCancel(const std::string& text, const std::string& caption) {
  std::wstring wide_text = Widen(text);
  std::wstring wide_caption = Widen(caption);
  return MessageBoxW(nullptr, wide_text.c_str(), wide_caption.c_str(), MB_OKCANCEL) == IDOK;
}

}  // namespace varnoke
