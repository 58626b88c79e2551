#include "console/console_host.h"

#include <cctype>

#include "engine/output.h"
#include "platform/terminal.h"

namespace varnoke {
namespace {

constexpr char kNoSuchFolder[] = "There is no folder \"%s\"\n";

bool IsYes(const std::string& answer) {
  std::string word;
  for (char c : answer) {
    if (!std::isspace(static_cast<unsigned char>(c))) {
      word.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
  }
  return word == "ok" || word == "o" || word == "y" || word == "yes";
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
  if (c == EOF && answer.empty()) return std::nullopt;
  if (!answer.empty() && answer.back() == '\r') answer.pop_back();
  // A piped answer is not echoed by a terminal: show it, so the transcript reads well.
  if (!IsTerminal(in_)) WriteOutput(answer + "\n");
  return answer;
}

std::optional<std::string> ConsoleHost::BrowseForFolder(const std::string& prompt) {
  for (;;) {
    std::optional<std::string> answer = Ask(prompt + "\nFolder: ");
    if (!answer || answer->empty()) return std::nullopt;
    if (std::optional<std::string> folder = ExistingFolder(*answer)) return folder;
    WriteOutput(Format(kNoSuchFolder, answer->c_str()));
  }
}

std::optional<std::string> ConsoleHost::FileDialog(const std::string& title,
                                                   const std::vector<FileFilter>&) {
  std::optional<std::string> answer = Ask(title + "\nFile: ");
  if (!answer || answer->empty()) return std::nullopt;
  return AbsoluteFilePath(*answer);
}

bool ConsoleHost::AskOkCancel(const std::string& text, const std::string& caption) {
  std::optional<std::string> answer = Ask(caption + ": " + text + " [OK/Cancel] ");
  if (!answer) {
    WriteOutput("\n");
    return false;
  }
  return IsYes(*answer);
}

}  // namespace varnoke
