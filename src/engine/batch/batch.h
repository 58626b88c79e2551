// The batch interpreter: per-batch state, the command table and operand reading.
#pragma once

#include <span>
#include <string>

#include "engine/batch/file_image.h"
#include "engine/script/scanner.h"
#include "engine/script/script_buffer.h"
#include "engine/status.h"

namespace varnoke {

class Engine;

// The state of one running batch script; every run (nested ones too) starts with its own.
struct BatchState {
  std::string CommandWord;  // the command word just read
  std::string TargetPath;   // the resolved path of the current command
  std::string GotBase;      // folder or file last picked by GetPath or GetFile
  std::string SrcBase;      // source folder (SrcPath)
  std::string DestBase;     // destination folder (DestPath)
  std::string BatchBase;    // full path of the folder that holds the script
  std::string ArgPath;      // each resolved Extern argument in turn
  std::string SavedDir;     // the working folder when the batch started
  ScriptBuffer BatchScript;
  FileImage LoadedFile;  // the data file of LoadFile, patched by RunInject
};

// A command handler: Ok to go on, Failed to stop the batch (its message is written).
using CommandHandler = Status (*)(Engine& engine, BatchState& batch);

struct CommandEntry {
  const char* Name;
  CommandHandler Handler;
  bool FileOperands;  // its operands name files or folders
};

// The batch commands, in the order the language defines them.
std::span<const CommandEntry> BatchCommands();

// Runs the batch's commands until its script ends (Ok) or a command stops it (Failed), also
// when the user asks for a stop between two commands.
Status RunCommands(Engine& engine, BatchState& batch);

// Reads the next operand of command. At the end of the script (no operand left) it writes
// the missing-operand message and fails.
Status ReadOperand(Engine& engine, BatchState& batch, std::string& operand,
                   TokenKind* kind = nullptr);

// Warns when a file operand starts with a drive letter on a system that has none.
void WarnOfDriveLetter(Engine& engine, BatchState& batch, const std::string& operand);

// Resolves a file operand against its default base (empty: none) into out. A # form that
// matches no prefix writes a message and fails.
Status ResolveOperand(Engine& engine, BatchState& batch, const std::string& operand,
                      std::string_view default_base, std::string& out);

}  // namespace varnoke
