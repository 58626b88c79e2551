// Text between the engine's UTF-8 and the wide strings of the Windows API (Windows backend
// only).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/front_end.h"

namespace varnoke {

// True when text is well-formed UTF-8.
bool IsUtf8(std::string_view text);
// Text as UTF-16: read as UTF-8 when it is well-formed UTF-8, else from the ANSI code page.
std::wstring Widen(std::string_view text);
// Wide text as UTF-8.
std::string Narrow(std::wstring_view text);
// A full path as the file API takes it: one too long for the classic limit gets the
// extended-length prefix (after the system has normalised it, since that prefix turns off
// the normalising of separators and parent steps).
std::wstring FilePathW(std::string_view path);
// An open-file dialog's filter as the dialog takes it: each pair's text and pattern ended by a
// NUL, and one more NUL at the end.
std::wstring DialogFilter(const std::vector<FileFilter>& filter);

}  // namespace varnoke
