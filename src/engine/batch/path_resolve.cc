#include "engine/batch/path_resolve.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/paths.h"

namespace varnoke {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

bool IsAbsolute(std::string_view path, PathStyle style) {
  if (path.empty()) return false;
  if (IsSeparator(path[0])) return true;
  return style == PathStyle::Windows && path.size() >= 2 && path[1] == ':';
}

std::string InStyle(std::string path, PathStyle style) {
  return style == PathStyle::Posix ? ToSlashes(path) : path;
}

}  // namespace

bool ResolvePath(std::string_view operand, std::string_view default_base, const PathBases& bases,
                 PathStyle style, std::string& out) {
  if (!operand.empty() && operand[0] == '#') {
    // The first of these that matches wins: #got\destination names GotBase.
    struct Prefix {
      std::string_view Word;
      std::string_view Base;
    };
    const Prefix prefixes[] = {
        {"#got", bases.Got}, {"#dest", bases.Dest}, {"#src", bases.Src}, {"#batch", bases.Batch}};
    for (const Prefix& prefix : prefixes) {
      if (!StartsWithNoCase(operand, prefix.Word)) continue;
      std::string rest(operand.substr(prefix.Word.size()));
      for (char& c : rest) {
        if (c == '/') c = '\\';
      }
      // No base set yet (a nested batch's bases start empty, #got before any pick): the
      // current folder, as SrcPath with an empty folder gives, not the root.
      if (prefix.Base.empty()) {
        size_t name = rest.find_first_not_of('\\');
        rest = name == std::string::npos ? std::string() : rest.substr(name);
      }
      out = InStyle(std::string(prefix.Base) + rest, style);
      return true;
    }
    return false;
  }
  if (IsAbsolute(operand, style) || default_base.empty()) {
    out = InStyle(std::string(operand), style);
    return true;
  }
  std::string joined(default_base);
  if (!IsSeparator(joined.back())) joined.push_back(style == PathStyle::Posix ? '/' : '\\');
  joined.append(operand);
  out = InStyle(std::move(joined), style);
  return true;
}

std::string FolderBase(std::string_view folder, std::string_view current_dir, PathStyle style) {
  if (folder.empty()) {
    // No folder named (an empty operand, or '#' before anything was picked): the working
    // directory, not the root that "\NULL.BIN" alone would name.
    std::string here = InStyle(std::string(current_dir), style);
    if (here.empty() || !IsSeparator(here.back())) {
      here.push_back(style == PathStyle::Posix ? '/' : '\\');
    }
    return here;
  }
  std::string path(folder);
  path += "\\NULL.BIN";  // a placeholder name makes the whole folder the folder part
  return FullPath(path, current_dir, style);
}

Status ReadFileName(Engine& engine, BatchState& batch, std::string& operand, TokenKind* kind) {
  if (Failed(ReadOperand(engine, batch, operand, kind))) return Status::Failed;
  // The scanner ends a token's text at a NUL (in quotes) or before one (a NUL outside quotes
  // starts a token of its own), so the script's bytes tell: from the token's first byte to the
  // look-ahead, the byte after it, included (none at the end).
  const ScriptBuffer& script = batch.BatchScript;
  size_t end = AtEnd(script) ? script.Data.size() : script.Position;
  auto first = script.Data.begin() + static_cast<std::ptrdiff_t>(script.TokenStart);
  auto last = script.Data.begin() + static_cast<std::ptrdiff_t>(std::max(end, script.TokenStart));
  if (std::find(first, last, uint8_t{0}) == last) return Status::Ok;
  engine.FailBecause(Msg(MessageId::DiagnosticNulInName, operand));
  return Status::Failed;
}

}  // namespace varnoke
