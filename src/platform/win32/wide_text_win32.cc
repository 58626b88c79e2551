/*
 * Converts between the engine's byte strings and UTF-16 in two passes: the system first gives the
 * length, then fills a string of exactly that size. Paths and dialog texts both come in through
 * Widen, so they share one rule for choosing the code page. A conversion that fails gives an empty
 * string and no error.
 */
#include <windows.h>

#include <vector>

#include "platform/win32/constants.h"
#include "platform/win32/wide_text.h"

namespace varnoke {
namespace {

std::wstring Decode(std::string_view text, UINT code_page, DWORD flags) {
  // The API takes a zero length as an error, so empty text is answered before the call.
  if (text.empty()) return {};
  int length =
      MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(code_page, flags, text.data(), static_cast<int>(text.size()), wide.data(),
                      length);
  return wide;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  return text.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             static_cast<int>(text.size()), nullptr, 0) > 0;
}

std::wstring Widen(std::string_view text) {
  if (IsUtf8(text)) return Decode(text, CP_UTF8, 0);
  return Decode(text, CP_ACP, 0);
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return {};
  int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                   0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length,
                      nullptr, nullptr);
  return narrow;
}

std::wstring FilePathW(std::string_view path) {
  std::wstring wide = Widen(path);
  if (wide.size() < kPlainPathLimit || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::vector<wchar_t> full(needed);
  DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // On success the count leaves out the closing NUL, so it is below needed; a count of needed or
  // more means the path outgrew the buffer between the two calls.
  if (got == 0 || got >= needed) return wide;
  std::wstring normal(full.data(), got);
  // \\server\share\a becomes \\?\UNC\server\share\a: the prefix replaces the two leading
  // backslashes.
  if (normal.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + normal.substr(2);
  return L"\\\\?\\" + normal;
}

std::wstring DialogFilter(const std::vector<FileFilter>& filter) {
  std::wstring pairs;
  for (const FileFilter& pair : filter) {
    pairs += Widen(pair.Display);
    pairs.push_back(L'\0');
    pairs += Widen(pair.Pattern);
    pairs.push_back(L'\0');
  }
  pairs.push_back(L'\0');
  return pairs;
}

}  // namespace varnoke
