/*
 * Keeps the state that the commands of a batch share: the working folder that makes relative paths
 * full, the stop, the failure being put together, and what is known of output folders. Failure
 * lines gather in failure_ and leave as one diagnostic before later text or a diagnostic with
 * lines goes out. A warning in strict mode sets strict_failure_ and a stop sets stopped_;
 * CommitOutput looks at both before it puts an output in place. OutputPath settles the name an
 * output goes under.
 */
#include "engine/engine.h"

#include <algorithm>
#include <utility>

#include "engine/front_end.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "engine/platform.h"

namespace varnoke {

// The member is assigned only after the platform has found the folder, so a failed change leaves
// later relative paths as they were.
Status Engine::ChangeWorkingFolder(const std::string& path) {
  std::optional<std::string> folder = platform_.ExistingFolder(Absolute(path));
  if (!folder) return Status::Failed;
  working_folder_ = std::move(*folder);
  return Status::Ok;
}

std::string Engine::Absolute(const std::string& path) const {
  return AbsolutePath(path, working_folder_, platform_.Style());
}

Status Engine::CheckStop() {
  // Looked at first, so that after a stop the front end is not asked again and no second message
  // is written.
  if (stopped_) return Status::Failed;
  if (!front_.StopRequested()) return Status::Ok;
  return Stop();
}

Status Engine::Stop() {
  if (stopped_) return Status::Failed;
  stopped_ = true;
  // A failure still held gets this line as its last one, and both go out as one record.
  Fail(Msg(MessageId::BatchStopped));
  EndFailure();
  // The stop came too late for the output: it says so, the target is not as it was.
  if (!committed_.empty()) Note(Msg(MessageId::DiagnosticWrittenBeforeStop, committed_));
  return Status::Failed;
}

Status Engine::CommitOutput(OutputFile& out, const std::string& full_path) {
  // CheckStop comes first, so a stop is reported even while a strict failure is pending.
  if (Failed(CheckStop()) || strict_failure_) return Status::Failed;
  // Once the replacement has begun (the flush of a large file takes a while) it is finished:
  // no look at the stop request until the command is done.
  if (Failed(out.Commit())) return Status::Failed;
  // Set only after the commit succeeded, since Stop names this path as an output already in place.
  committed_ = full_path;
  return Status::Ok;
}

Status Engine::CheckStillNamesSource(const std::string& target, const std::string& source,
                                     const std::string& name, const FileIdentity& identity) {
  std::string place = SamePlace(Absolute(target), platform_.Style());
  if (source.empty() || place != SamePlace(Absolute(source), platform_.Style())) return Status::Ok;
  std::optional<FileIdentity> now = platform_.IdentityOf(Absolute(target));
  if (!now || *now == identity) return Status::Ok;  // nothing there to lose, or the file itself
  // Place and identity must both match: a file this engine wrote there but another program
  // replaced since has a different identity and still fails.
  auto own = written_.find(place);
  if (own != written_.end() && own->second == *now) return Status::Ok;
  Fail(Msg(MessageId::LoadedFileChanged, name), Msg(MessageId::DiagnosticReplacedMeanwhile, name));
  return Status::Failed;
}

Message Engine::Unreadable(const std::string& path) {
  std::string full = Absolute(path);
  return Msg(MessageId::DetailFile, full, platform_.Explain(full));
}

void Engine::Report(Diagnostic diagnostic) {
  if (!diagnostic.Lines.empty()) EndFailure();
  if (diagnostic.Level == Severity::Warning && options_.Strict) strict_failure_ = true;
  front_.Report(diagnostic);
}

void Engine::Output(std::string_view text) {
  EndFailure();
  front_.WriteOutput(text);
}

void Engine::OutputLine(std::string_view text) {
  EndFailure();
  varnoke::OutputLine(front_, text);
}

void Engine::Fail(Message line) {
  if (!failure_) failure_.emplace();
  failure_->Lines.push_back(std::move(line));
}

void Engine::Fail(Message line, Message detail) {
  Fail(std::move(line));
  failure_->Detail = std::move(detail);
}

void Engine::FailBecause(Message detail) {
  if (!failure_) failure_.emplace();
  failure_->Detail = std::move(detail);
}

void Engine::EndFailure() {
  if (!failure_) return;
  // Taken out and cleared before the front end is called, so a call back into the engine from
  // there finds nothing held and can't send it twice.
  Diagnostic failure = std::move(*failure_);
  failure_.reset();
  front_.Report(failure);
}

std::optional<std::string> Engine::MatchCase(const std::string& full, bool quiet) {
  std::vector<std::string> matches = platform_.MatchesIgnoringCase(full);
  if (matches.empty()) return std::nullopt;
  Message text;
  std::optional<std::string> chosen;
  if (matches.size() == 1) {
    chosen = matches[0];
    text = Msg(MessageId::DiagnosticCaseUsed, matches[0], full);
  } else {
    std::string names;
    for (const std::string& match : matches) names += (names.empty() ? "" : ", ") + match;
    text = Msg(MessageId::DiagnosticCaseAmbiguous, full, names);
  }
  if (!quiet) Note(std::move(text));
  return chosen;
}

std::string Engine::OutputPath(const std::string& full) {
  size_t last = full.find_last_of(platform_.Style() == PathStyle::Windows ? "\\/" : "/\\");
  if (last == std::string::npos || last == 0) return full;
  std::string folder = full.substr(0, last);
  std::string name = full.substr(last + 1);
  // A folder whose names are known is there: no look at it is needed.
  if (folder_names_.count(folder) == 0 && !platform_.ExistingFolder(folder)) {
    std::vector<std::string> folders;
    // Files can match the folder's name as well, so only folders are counted, and anything but
    // exactly one leaves the path as written.
    for (const std::string& match : platform_.MatchesIgnoringCase(folder)) {
      if (platform_.ExistingFolder(match)) folders.push_back(match);
    }
    if (folders.size() != 1) return full;
    folder = folders[0];
  }
  std::string target = folder + full[last] + name;
  // The names of the folder, read the first time an output goes there in this run.
  auto known = folder_names_.find(folder);
  if (known == folder_names_.end()) {
    std::unordered_map<std::string, std::vector<std::string>> names;
    for (const std::string& entry : platform_.FolderNames(folder)) {
      names[FoldedCase(entry)].push_back(entry);
    }
    known = folder_names_.emplace(folder, std::move(names)).first;
  }
  // For "/out/Log.txt" in a folder holding only "log.txt", both names fold to the same key, alike
  // is {"log.txt"} and the result is "/out/log.txt". With "LOG.TXT" there too, no single file
  // stands out and the path stays as written.
  std::vector<std::string>& alike = known->second[FoldedCase(name)];
  bool as_written = std::find(alike.begin(), alike.end(), name) != alike.end();
  if (!as_written && alike.size() == 1) {
    std::string existing = folder + full[last] + alike[0];
    Note(Msg(MessageId::DiagnosticCaseUsed, existing, full));
    return existing;
  }
  // A new file: the name as written, from now on one of the folder's.
  if (!as_written && alike.empty()) alike.push_back(name);
  return target;
}

void Engine::Warn(Message text) {
  Diagnostic warning;
  warning.Level = Severity::Warning;
  warning.What = std::move(text);
  Report(std::move(warning));
}

}  // namespace varnoke
