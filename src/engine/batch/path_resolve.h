// File operands of batch commands: the #got #src #dest #batch prefixes and default bases.
#pragma once

#include <string>
#include <string_view>

#include "engine/batch/batch.h"
#include "engine/platform.h"

namespace varnoke {

// The four bases a batch keeps.
struct PathBases {
  std::string_view Got;
  std::string_view Src;
  std::string_view Dest;
  std::string_view Batch;
};

// Resolves a file operand into out. A prefix form (# first) appends the rest to its base; an
// absolute path stands as it is; a relative one is joined to default_base (none, or an empty
// base, leaves it relative to the working directory). POSIX style writes every '\' as '/'.
// False when a # form matches none of the four prefixes (out is then left alone).
bool ResolvePath(std::string_view operand, std::string_view default_base, const PathBases& bases,
                 PathStyle style, std::string& out);

// The full path of a folder operand, as SrcPath and DestPath store it: a trailing separator
// only at a root or when the operand ended in one. An empty operand names current_dir.
std::string FolderBase(std::string_view folder, std::string_view current_dir, PathStyle style);

// Reads the next operand as ReadOperand does, for an operand that names a file, a folder or a
// program: one holding a NUL byte (possible in quotes) would name another file than written,
// cut at the NUL, so it fails the command at the operand and nothing is touched.
Status ReadFileName(Engine& engine, BatchState& batch, std::string& operand,
                    TokenKind* kind = nullptr);

}  // namespace varnoke
