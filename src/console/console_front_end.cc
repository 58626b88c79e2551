#include "console/console_front_end.h"

#include <cctype>
#include <cstdlib>

#include "engine/diagnostic.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "platform/console_text.h"
#include "platform/line_editor.h"
#include "platform/system_dialogs.h"
#include "platform/terminal.h"

namespace varnoke {
namespace {

// The answer in lower case without blanks, so " OK " and "ok" read alike.
std::string Word(const std::string& answer) {
  std::string word;
  for (char c : answer) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return word;
}

// Only the words of the question's own choices answer it: "yes" and "no" could mean either
// against "Abort?".
bool IsOk(const std::string& word) {
  return word == "ok" || word == "o";
}

bool IsCancel(const std::string& word) {
  return word == "cancel" || word == "c";
}

// The user's home folder, for a leading "~".
std::string HomeFolder() {
  for (const char* name : {"HOME", "USERPROFILE"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

void ConsoleFrontEnd::WriteOutput(std::string_view text) {
  if (progress_) progress_->Clear();
  WriteText(out_, text);
}

void ConsoleFrontEnd::WriteDiagnostic(std::string_view text) {
  if (progress_) progress_->Clear();
  std::fflush(out_);  // so that the two streams read in order on one terminal
  WriteText(err_, text);
}

void ConsoleFrontEnd::Report(const Diagnostic& diagnostic) {
  std::string lines = RenderLines(diagnostic);
  if (!lines.empty()) WriteOutput(lines);
  std::string help = RenderHelp(diagnostic);
  if (!help.empty()) WriteDiagnostic(help);
}

void ConsoleFrontEnd::ReportProgress(uint64_t done, uint64_t total) {
  // Only a terminal shows it: a file or a pipe of standard error gets nothing.
  if (!progress_ && IsTerminal(err_)) progress_.emplace(err_);
  if (progress_) progress_->Report(done, total);
}

bool ConsoleFrontEnd::StopRequested() {
  return StopSignalled();
}

std::string ConsoleFrontEnd::FilePath(const std::string& answer, const std::string& folder) {
  PathStyle style = platform_.Style();
  std::string full = AbsolutePath(answer, folder, style);
  if (style == PathStyle::Posix) full = ToSlashes(full);
  size_t last = full.find_last_of(style == PathStyle::Posix ? "/" : "\\/");
  if (last == std::string::npos) return full;
  // The folder keeps its separator when it is a root ("/", "C:\\").
  bool root = last == 0 || (last == 2 && full[1] == ':');
  std::string directory = full.substr(0, root ? last + 1 : last);
  std::optional<std::string> real = platform_.ExistingFolder(directory);
  if (!real) return full;
  char separator = style == PathStyle::Posix ? '/' : '\\';
  if (real->empty() || !IsSeparator(real->back())) real->push_back(separator);
  return *real + full.substr(last + 1);
}

std::string CleanAnswer(const std::string& answer, const std::string& home) {
  std::string text = answer;
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  size_t first = text.find_first_not_of(" \t");
  text.erase(0, first == std::string::npos ? text.size() : first);
  // A pasted path in matching quotes.
  if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0]) {
    text = text.substr(1, text.size() - 2);
  }
  if (!home.empty() && !text.empty() && text[0] == '~' &&
      (text.size() == 1 || IsSeparator(text[1]))) {
    text = home + text.substr(1);
  }
  return text;
}

void ConsoleFrontEnd::WaitForKey() {
  if (IsTerminal(in_)) {
    WaitForKeyNoEcho(in_);
    return;
  }
  // One line of a piped input is one key press, so that a list of answers lines up with the
  // prompts; the end of the input ends the wait too, so it never waits on a closed input.
  int c;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') {
  }
}

std::optional<std::string> ConsoleFrontEnd::Ask(const std::string& prompt) {
  if (StopRequested()) return std::nullopt;
  if (IsTerminal(in_) && LineEditingAvailable()) {
    // The editor shows the prompt's last line itself; the lines before it are written first.
    size_t last = prompt.rfind('\n');
    if (last != std::string::npos) WriteOutput(prompt.substr(0, last + 1));
    std::fflush(out_);
    std::optional<std::string> answer =
        ReadEditedLine(last == std::string::npos ? prompt : prompt.substr(last + 1), ask_folder_);
    if (!answer) WriteOutput("\n");
    return answer;
  }
  WriteOutput(prompt);
  std::string answer;
  int c;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') answer.push_back(static_cast<char>(c));
  if (c == EOF && answer.empty()) {
    WriteOutput("\n");  // ends the prompt's line, so the next output starts on its own line
    // Ctrl-D at a terminal ends one answer only; a later prompt may read again.
    if (IsTerminal(in_)) std::clearerr(in_);
    return std::nullopt;
  }
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  // A piped answer is not echoed by a terminal: show it, so the transcript reads well.
  if (!IsTerminal(in_)) WriteOutput(answer + "\n");
  return answer;
}

std::optional<std::string> ConsoleFrontEnd::ChooseFolder(const std::string& prompt,
                                                         const std::string& folder) {
  if (SystemDialogsAvailable(in_)) return SystemChooseFolder(prompt);
  return AskForPath(prompt + msg::kFolderLabel, folder,
                    [&](const std::string& answer, const std::string& full) {
                      std::optional<std::string> found = platform_.ExistingFolder(full);
                      if (!found) WriteOutput(Format(msg::kNoSuchFolder, answer.c_str()));
                      return found;
                    });
}

std::optional<std::string> ConsoleFrontEnd::ChooseFile(const std::string& title,
                                                       const std::vector<FileFilter>& filter,
                                                       const std::string& folder) {
  if (SystemDialogsAvailable(in_)) return SystemChooseFile(title, filter, folder);
  // Like the open-file dialog, any file name is accepted, one still to be written too; a
  // folder opens in the dialog instead of being chosen, so it is refused here.
  return AskForPath(
      title + msg::kFileLabel, folder,
      [&](const std::string& answer, const std::string& full) -> std::optional<std::string> {
        if (!platform_.ExistingFolder(full)) return FilePath(answer, folder);
        WriteOutput(Format(msg::kNotAFile, answer.c_str()));
        return std::nullopt;
      });
}

std::optional<std::string> ConsoleFrontEnd::AskForPath(
    const std::string& prompt, const std::string& folder,
    const std::function<std::optional<std::string>(const std::string& answer,
                                                   const std::string& full)>& take) {
  for (;;) {
    ask_folder_ = folder;
    std::optional<std::string> answer = Ask(prompt);
    if (answer) answer = CleanAnswer(*answer, HomeFolder());
    if (!answer || answer->empty()) return std::nullopt;
    if (std::optional<std::string> taken =
            take(*answer, AbsolutePath(*answer, folder, platform_.Style()))) {
      return taken;
    }
  }
}

bool ConsoleFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  if (SystemDialogsAvailable(in_)) return SystemAskOkCancel(text, caption);
  for (;;) {
    std::optional<std::string> answer = Ask(caption + "\n" + text + msg::kOkCancelChoice);
    if (!answer) return false;  // nobody is left to answer: the safe choice is to stop
    std::string word = Word(*answer);
    if (IsOk(word)) return true;
    if (IsCancel(word)) return false;
    // Anything else, an empty answer included, is no choice: the question is asked again.
  }
}

}  // namespace varnoke
