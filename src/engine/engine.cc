#include "engine/engine.h"

#include <algorithm>
#include <utility>

#include "engine/batch/batch.h"
#include "engine/front_end.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "engine/platform.h"

namespace varnoke {

Engine::Engine(FrontEnd& front, Platform& platform)
    : front_(front), platform_(platform), working_folder_(platform.CurrentDirectory()) {}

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
  if (stopped_) return Status::Failed;
  if (!front_.StopRequested()) return Status::Ok;
  stopped_ = true;
  OutputLine(front_, msg::kBatchStopped);
  // The stop came too late for the output: it says so, the target is not as it was.
  if (!committed_.empty()) Note(Format(msg::kDiagnosticWrittenBeforeStop, committed_.c_str()));
  return Status::Failed;
}

Status Engine::CommitOutput(OutputFile& out, const std::string& full_path) {
  if (Failed(CheckStop())) return Status::Failed;
  // Once the replacement has begun (the flush of a large file takes a while) it is finished:
  // no look at the stop request until the command is done.
  if (Failed(out.Commit())) return Status::Failed;
  committed_ = full_path;
  return Status::Ok;
}

namespace {

// The one spelling of a full path's place: slashes, no "." or empty steps, and on Windows no
// case.
std::string SamePlace(const std::string& full, PathStyle style) {
  std::string slashed = ToSlashes(full);
  std::string place;
  size_t start = 0;
  while (start <= slashed.size()) {
    size_t end = slashed.find('/', start);
    if (end == std::string::npos) end = slashed.size();
    std::string_view step(slashed.data() + start, end - start);
    if (!step.empty() && step != ".") {
      place += '/';
      place += step;
    }
    start = end + 1;
  }
  return style == PathStyle::Windows ? FoldedCase(place) : place;
}

}  // namespace

Status Engine::CheckStillNamesSource(const std::string& target, const std::string& source,
                                     const std::string& name, const FileIdentity& identity) {
  std::string place = SamePlace(Absolute(target), platform_.Style());
  if (source.empty() || place != SamePlace(Absolute(source), platform_.Style())) return Status::Ok;
  std::optional<FileIdentity> now = platform_.IdentityOf(Absolute(target));
  if (!now || *now == identity) return Status::Ok;  // nothing there to lose, or the file itself
  auto own = written_.find(place);
  if (own != written_.end() && own->second == *now) return Status::Ok;
  OutputLine(front_, Format(msg::kLoadedFileChanged, name.c_str()));
  SetFailureDetail(Format(msg::kDiagnosticReplacedMeanwhile, name.c_str()));
  return Status::Failed;
}

void Engine::NoteWritten(const std::string& target, const std::string& source) {
  std::string place = SamePlace(Absolute(target), platform_.Style());
  // Only the place of a file still open for reading is ever asked about again: every other
  // output is left without a look, which keeps many small outputs fast.
  auto is_place = [&](const std::string& full) {
    return !full.empty() && SamePlace(Absolute(full), platform_.Style()) == place;
  };
  bool asked_later = is_place(source) ||
                     std::any_of(batches_.begin(), batches_.end(), [&](const BatchState* batch) {
                       return is_place(batch->LoadedFile.FullPath());
                     });
  if (!asked_later) {
    written_.erase(place);
    return;
  }
  if (std::optional<FileIdentity> now = platform_.IdentityOf(Absolute(target))) {
    written_[place] = *now;
  } else {
    written_.erase(place);
  }
}

std::string Engine::Unreadable(const std::string& path) {
  std::string full = Absolute(path);
  return full + ": " + platform_.Explain(full);
}

void Engine::Note(const std::string& text) {
  if (batches_.empty()) {
    front_.WriteDiagnostic(text + "\n");
    return;
  }
  // A note leaves the detail of a failure being reported to the failure's own line.
  std::string detail = std::exchange(detail_, {});
  DiagnoseBatch(*batches_.back(), text);
  detail_ = std::move(detail);
}

std::optional<std::string> Engine::MatchCase(const std::string& full, bool quiet) {
  std::vector<std::string> matches = platform_.MatchesIgnoringCase(full);
  if (matches.empty()) return std::nullopt;
  std::string text;
  std::optional<std::string> chosen;
  if (matches.size() == 1) {
    chosen = matches[0];
    text = Format(msg::kDiagnosticCaseUsed, matches[0].c_str(), full.c_str());
  } else {
    std::string names;
    for (const std::string& match : matches) names += (names.empty() ? "" : ", ") + match;
    text = Format(msg::kDiagnosticCaseAmbiguous, full.c_str(), names.c_str());
  }
  if (!quiet) Note(text);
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
  std::vector<std::string>& alike = known->second[FoldedCase(name)];
  bool as_written = std::find(alike.begin(), alike.end(), name) != alike.end();
  if (!as_written && alike.size() == 1) {
    std::string existing = folder + full[last] + alike[0];
    Note(Format(msg::kDiagnosticCaseUsed, existing.c_str(), full.c_str()));
    return existing;
  }
  // A new file: the name as written, from now on one of the folder's.
  if (!as_written && alike.empty()) alike.push_back(name);
  return target;
}

void Engine::DiagnoseScript(const ScriptBuffer& script, size_t position, const std::string& what) {
  std::string detail = std::exchange(detail_, {});
  front_.WriteDiagnostic(FormatLocation(Locate(script, position)) + ": " + what +
                         (detail.empty() ? "" : ": " + detail) + "\n");
}

void Engine::DiagnoseBatch(const BatchState& batch, const std::string& what) {
  DiagnoseBatch(batch, batch.BatchScript.TokenStart, what);
}

// A warning leaves the detail of a failure being reported to the failure's own line.
void Engine::WarnBatch(const BatchState& batch, size_t position, const std::string& text) {
  std::string detail = std::exchange(detail_, {});
  DiagnoseBatch(batch, position, Format(msg::kDiagnosticWarning, text.c_str()));
  detail_ = std::move(detail);
  if (Strict) strict_failure_ = true;
}

void Engine::WarnScript(const ScriptBuffer& script, size_t position, const std::string& text) {
  std::string detail = std::exchange(detail_, {});
  DiagnoseScript(script, position, Format(msg::kDiagnosticWarning, text.c_str()));
  detail_ = std::move(detail);
  if (Strict) strict_failure_ = true;
}

void Engine::Warn(const std::string& text) {
  front_.WriteDiagnostic(Format(msg::kDiagnosticWarning, text.c_str()) + "\n");
  if (Strict) strict_failure_ = true;
}

void Engine::DiagnoseBatch(const BatchState& batch, size_t position, const std::string& what) {
  std::string detail = std::exchange(detail_, {});
  std::string text = FormatLocation(Locate(batch.BatchScript, position)) + ": " + what +
                     (detail.empty() ? "" : ": " + detail) + "\n";
  // The callers, innermost first: each stands on the operand of its RunBatch.
  bool inside = false;
  for (auto caller = batches_.rbegin(); caller != batches_.rend(); ++caller) {
    if (*caller == &batch) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    const ScriptBuffer& script = (*caller)->BatchScript;
    text += "  called from " + FormatLocation(Locate(script, script.TokenStart)) + "\n";
  }
  front_.WriteDiagnostic(text);
}

int Engine::RunBatchFile(const std::string& path) {
  if (NestingDepth == 0) {  // a new run from the front end
    stopped_ = false;
    committed_.clear();
    strict_failure_ = false;
    folder_names_.clear();
    batch_runs_ = 0;
  }
  if (++batch_runs_ > BatchRunLimit) {
    OutputLine(front_, Format(msg::kTooManyBatchRuns, path.c_str(), BatchRunLimit));
    if (!batches_.empty()) DiagnoseBatch(*batches_.back(), Format(msg::kDiagnosticIn, "RunBatch"));
    // Runaway: every batch of the nest ends, as on a stop, without another message.
    stopped_ = true;
    return 1;
  }
  if (NestingDepth >= kMaxBatchNesting) {
    OutputLine(front_, Format(msg::kNestingTooDeep, path.c_str(), kMaxBatchNesting));
    return 1;
  }
  BatchState batch;
  batch.SavedDir = working_folder_;
  batch.BatchBase = FullPath(path, batch.SavedDir, platform_.Style());
  // The script is the file that path names against the folder current at the call.
  std::string unreadable;  // why its text can't be read, when that is the reason
  Status loaded = LoadScript(platform_, Absolute(path), path, batch.BatchScript, &unreadable);
  if (Failed(loaded) && unreadable.empty()) {
    // A script named with other capitals, as Windows allows.
    if (std::optional<std::string> match = MatchCase(Absolute(path))) {
      loaded = LoadScript(platform_, *match, path, batch.BatchScript, &unreadable);
      if (!Failed(loaded)) batch.BatchBase = FullPath(*match, batch.SavedDir, platform_.Style());
    }
  }
  // A folder that is not there leaves the working folder where it is.
  [[maybe_unused]] Status entered = ChangeWorkingFolder(batch.BatchBase);
  if (Failed(loaded) || batch.BatchScript.Size() == 0) {
    OutputLine(front_, Format(msg::kCantFindBatchFile, path.c_str()));
    // Where it was looked for and why it can't run: at the RunBatch that named it, if any.
    std::string why = Absolute(path) + ": " +
                      (unreadable.empty() ? platform_.Explain(Absolute(path)) : unreadable);
    if (batches_.empty()) {
      front_.WriteDiagnostic(why + "\n");
    } else {
      DiagnoseBatch(*batches_.back(), Format(msg::kDiagnosticIn, "RunBatch") + (": " + why));
    }
    return 1;
  }
  // Scripts that run each other (a large one running itself) must not fill the memory.
  uint64_t held = batch.BatchScript.Size();
  for (const BatchState* running : batches_) held += running->BatchScript.Size();
  if (held > BatchScriptBudget) {
    ReleaseScript(batch.BatchScript);
    OutputLine(front_, Format(msg::kBatchScriptsTooLarge, path.c_str(),
                              static_cast<unsigned long long>(BatchScriptBudget >> 20)));
    return 1;
  }
  StartReading(batch.BatchScript);

  ++NestingDepth;
  batches_.push_back(&batch);
  Status ran = RunCommands(*this, batch);
  batches_.pop_back();
  --NestingDepth;
  if (Failed(ran)) return 1;

  ReleaseScript(batch.BatchScript);
  [[maybe_unused]] Status restored = ChangeWorkingFolder(batch.SavedDir);
  return 0;
}

}  // namespace varnoke
