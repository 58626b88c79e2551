#include "console/console_host.h"

#include <cctype>

#include "engine/output.h"
#include "platform/terminal.h"

namespace varnoke {
namespace {

constexpr char kFolderLabel[] = "\nFolder: ";
constexpr char kFileLabel[] = "\nFile: ";
constexpr char kOkCancelChoice[] = " [OK/Cancel] ";
constexpr char kNoSuchFolder[] = "There is no folder \"%s\"\n";
constexpr char kNotAFile[] = "\"%s\" is a folder, not a file\n";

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

bool IsOk(const std::string& word) {
  return word == "ok" || word == "o" || word == "yes" || word == "y";
}

bool IsCancel(const std::string& word) {
  return word == "cancel" || word == "c" || word == "no" || word == "n";
}

}  // namespace

void ConsoleHost::WriteOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), out_);
  std::fflush(out_);
}

void ConsoleHost::WaitForKey() {
  if (IsTerminal(in_)) {
    WaitForKeyNoEcho(in_);
  } else {
    std::fgetc(in_);  // one byte, or the end of the input: never waits on a closed input
  }
}

std::optional<std::string> ConsoleHost::Ask(const std::string& prompt) {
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

std::optional<std::string> ConsoleHost::BrowseForFolder(const std::string& prompt) {
  for (;;) {
    std::optional<std::string> answer = Ask(prompt + kFolderLabel);
    if (!answer || answer->empty()) return std::nullopt;
    if (std::optional<std::string> folder = ExistingFolder(*answer)) return folder;
    WriteOutput(Format(kNoSuchFolder, answer->c_str()));
  }
}

std::optional<std::string> ConsoleHost::FileDialog(const std::string& title,
                                                   const std::vector<FileFilter>&) {
  for (;;) {
    std::optional<std::string> answer = Ask(title + kFileLabel);
    if (!answer || answer->empty()) return std::nullopt;
    // Like the open-file dialog, any file name is accepted, one still to be written too;
    // a folder opens in the dialog instead of being chosen, so it is refused here.
    if (!ExistingFolder(*answer)) return AbsoluteFilePath(*answer);
    WriteOutput(Format(kNotAFile, answer->c_str()));
  }
}

bool ConsoleHost::AskOkCancel(const std::string& text, const std::string& caption) {
  for (;;) {
    std::optional<std::string> answer = Ask(caption + "\n" + text + kOkCancelChoice);
    if (!answer) return false;  // nobody is left to answer: the safe choice is to stop
    std::string word = Word(*answer);
    if (IsOk(word)) return true;
    if (IsCancel(word)) return false;
    // Anything else, an empty answer included, is no choice: the question is asked again.
  }
}

}  // namespace varnoke
