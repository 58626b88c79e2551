// The front end: what the engine asks of the program that shows it to the user (the console
// program, a GUI, a test).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnoke {

class CommandControl;
struct Diagnostic;
struct PlacementPicture;

// One pair of an open-file dialog's filter: the text shown and the pattern.
struct FileFilter {
  std::string Display;
  std::string Pattern;
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Writes one of the system's own messages exactly as given (OutputLine has added the line
  // feed): standard output in the console program.
  virtual void WriteOutput(std::string_view text) = 0;
  // Tells the user of an error, a warning or a note (engine/diagnostic.h): the console program
  // writes its lines (RenderLines) on standard output and its help (RenderHelp) on standard
  // error; a GUI shows both and may list it by its place.
  virtual void Report(const Diagnostic& diagnostic) = 0;
  // Waits for one key press (or one byte of a non-interactive input).
  virtual void WaitForKey() = 0;
  // Shows the folder browser, opened at folder (the engine's working folder, against which a
  // relative answer is taken); the full path of an existing folder, or nothing on cancel.
  virtual std::optional<std::string> ChooseFolder(const std::string& prompt,
                                                  const std::string& folder) = 0;
  // Shows the open-file dialog, opened at folder; the full path of the chosen file, or nothing
  // on cancel.
  virtual std::optional<std::string> ChooseFile(const std::string& title,
                                                const std::vector<FileFilter>& filter,
                                                const std::string& folder) = 0;
  // Asks a question with OK and Cancel; true for OK.
  virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
  // Long file work has done of total bytes. Called a few times a second at most while it
  // goes on, and once with done == total at its end.
  virtual void ReportProgress(uint64_t done, uint64_t total) = 0;
  // True once the user has asked the running batch to stop. Asked by the engine between
  // commands, every few thousand statements of the injector's passes, before the placement
  // report is written and between the blocks of long file work.
  virtual bool StopRequested() = 0;
  // True when what Extern's programs write is to be shown through WriteOutput (a GUI); false
  // when they share the program's own standard streams (the console).
  virtual bool CapturesCommandOutput() const { return false; }
  // With captured output: the input and stop of Extern's programs (a GUI's input line); null
  // when they get an empty standard input and are not stopped.
  virtual CommandControl* CommandControls() { return nullptr; }
  // Shows the map of a placement that was reported (EngineOptions::Map); a GUI draws it in a window
  // of its own. The console program shows nothing.
  virtual void ShowPlacement(const PlacementPicture& /*picture*/) {}
};

}  // namespace varnoke
