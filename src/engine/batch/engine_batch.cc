// The members of Engine (engine.h) that need the subsystems' types: the state the batches share
// (the inject script and the injector's tables), running a batch script, the places of
// diagnostics in scripts and the files the running batches have loaded. The base declares them;
// they are written here, at the top of the engine, which may include every folder.
#include <algorithm>
#include <utility>

#include "engine/batch/batch.h"
#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/inject/injector_tables.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "engine/platform.h"
#include "engine/script/script_buffer.h"

namespace varnoke {

struct Engine::InjectState {
  ScriptBuffer Script;
  std::vector<std::string> ScriptFiles;
  InjectorTables Tables;
};

Engine::Engine(FrontEnd& front, Platform& platform, EngineOptions options)
    : front_(front),
      platform_(platform),
      options_(options),
      working_folder_(platform.CurrentDirectory()),
      inject_(std::make_unique<InjectState>()) {}

Engine::~Engine() = default;

ScriptBuffer& Engine::InjectScript() {
  return inject_->Script;
}

const ScriptBuffer& Engine::InjectScript() const {
  return inject_->Script;
}

std::vector<std::string>& Engine::InjectScriptFiles() {
  return inject_->ScriptFiles;
}

const std::vector<std::string>& Engine::InjectScriptFiles() const {
  return inject_->ScriptFiles;
}

InjectorTables& Engine::Tables() {
  return inject_->Tables;
}

const InjectorTables& Engine::Tables() const {
  return inject_->Tables;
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

std::string Engine::ScriptPath(const std::string& name) const {
  // A nested batch is named against its caller's folder, and the working folder has moved on.
  for (auto batch = batches_.rbegin(); batch != batches_.rend(); ++batch) {
    const std::vector<ScriptOrigin>& origins = (*batch)->BatchScript.Origins;
    if (!origins.empty() && origins.front().Name == name)
      return AbsolutePath(name, (*batch)->SavedDir, platform_.Style());
  }
  return Absolute(name);
}

SourceLocation Engine::PlaceIn(const BatchState& batch, size_t position) const {
  return Locate(batch.BatchScript, position);
}

std::vector<SourceLocation> Engine::CallersOf(const BatchState& batch) const {
  // The callers, innermost first: each stands on the operand of its RunBatch.
  std::vector<SourceLocation> callers;
  bool inside = false;
  for (auto caller = batches_.rbegin(); caller != batches_.rend(); ++caller) {
    if (*caller == &batch) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    const ScriptBuffer& script = (*caller)->BatchScript;
    callers.push_back(Locate(script, script.TokenStart));
  }
  return callers;
}

void Engine::DiagnoseScript(const ScriptBuffer& script, size_t position, Message what) {
  Diagnostic diagnostic = failure_ ? std::move(*failure_) : Diagnostic{};
  failure_.reset();
  diagnostic.What = std::move(what);
  diagnostic.Place = Locate(script, position);
  Report(std::move(diagnostic));
}

void Engine::DiagnoseBatch(const BatchState& batch, Message what) {
  DiagnoseBatch(batch, batch.BatchScript.TokenStart, std::move(what));
}

void Engine::DiagnoseBatch(const BatchState& batch, size_t position, Message what) {
  Diagnostic diagnostic = failure_ ? std::move(*failure_) : Diagnostic{};
  failure_.reset();
  diagnostic.What = std::move(what);
  diagnostic.Place = PlaceIn(batch, position);
  diagnostic.Callers = CallersOf(batch);
  Report(std::move(diagnostic));
}

void Engine::Note(Message text) {
  Diagnostic note;
  note.Level = Severity::Note;
  note.What = std::move(text);
  if (!batches_.empty()) {
    note.Place = PlaceIn(*batches_.back(), batches_.back()->BatchScript.TokenStart);
    note.Callers = CallersOf(*batches_.back());
  }
  Report(std::move(note));
}

// A warning leaves a failure being reported to be completed by its own place.
void Engine::WarnBatch(const BatchState& batch, size_t position, Message text) {
  Diagnostic warning;
  warning.Level = Severity::Warning;
  warning.What = std::move(text);
  warning.Place = PlaceIn(batch, position);
  warning.Callers = CallersOf(batch);
  Report(std::move(warning));
}

void Engine::WarnScript(const ScriptBuffer& script, size_t position, Message line,
                        Message what) {
  Diagnostic warning;
  warning.Level = Severity::Warning;
  warning.Lines.push_back(std::move(line));
  warning.What = std::move(what);
  warning.Place = Locate(script, position);
  Report(std::move(warning));
}

void Engine::WarnScript(const ScriptBuffer& script, size_t position, Message text) {
  Diagnostic warning;
  warning.Level = Severity::Warning;
  warning.What = std::move(text);
  warning.Place = Locate(script, position);
  Report(std::move(warning));
}

int Engine::RunBatchFile(const std::string& path) {
  if (nesting_depth_ == 0) {  // a new run from the front end
    stopped_ = false;
    committed_.clear();
    strict_failure_ = false;
    failure_.reset();
    folder_names_.clear();
    batch_runs_ = 0;
    int status = RunNestedBatchFile(path);
    EndFailure();
    return status;
  }
  return RunNestedBatchFile(path);
}

int Engine::RunNestedBatchFile(const std::string& path) {
  if (++batch_runs_ > options_.BatchRunLimit) {
    Fail(Msg(MessageId::TooManyBatchRuns, path, options_.BatchRunLimit));
    if (!batches_.empty())
      DiagnoseBatch(*batches_.back(), Msg(MessageId::DiagnosticIn, "RunBatch"));
    // Runaway: every batch of the nest ends, as on a stop, without another message.
    stopped_ = true;
    return 1;
  }
  if (nesting_depth_ >= kMaxBatchNesting) {
    Fail(Msg(MessageId::NestingTooDeep, path, kMaxBatchNesting));
    return 1;
  }
  BatchState batch;
  batch.SavedDir = working_folder_;
  batch.BatchBase = FullPath(path, batch.SavedDir, platform_.Style());
  // The script is the file that path names against the folder current at the call.
  std::optional<Message> unreadable;  // why its text can't be read, when that is the reason
  Status loaded = LoadScript(platform_, Absolute(path), path, batch.BatchScript, &unreadable);
  if (Failed(loaded) && !unreadable) {
    // A script named with other capitals, as Windows allows.
    if (std::optional<std::string> match = MatchCase(Absolute(path))) {
      loaded = LoadScript(platform_, *match, path, batch.BatchScript, &unreadable);
      if (!Failed(loaded)) batch.BatchBase = FullPath(*match, batch.SavedDir, platform_.Style());
    }
  }
  // A folder that is not there leaves the working folder where it is.
  [[maybe_unused]] Status entered = ChangeWorkingFolder(batch.BatchBase);
  if (Failed(loaded) || batch.BatchScript.Size() == 0) {
    // Where it was looked for and why it can't run: at the RunBatch that named it, if any.
    Message why = unreadable
                      ? Msg(MessageId::DetailFile, Absolute(path), RenderMessage(*unreadable))
                      : Unreadable(path);
    Fail(Msg(MessageId::CantFindBatchFile, path), std::move(why));
    if (!batches_.empty())
      DiagnoseBatch(*batches_.back(), Msg(MessageId::DiagnosticIn, "RunBatch"));
    return 1;
  }
  // Scripts that run each other (a large one running itself) must not fill the memory.
  uint64_t held = batch.BatchScript.Size();
  for (const BatchState* running : batches_) held += running->BatchScript.Size();
  if (held > options_.BatchScriptBudget) {
    ReleaseScript(batch.BatchScript);
    Fail(Msg(MessageId::BatchScriptsTooLarge, path, options_.BatchScriptBudget >> 20));
    return 1;
  }
  StartReading(batch.BatchScript);

  ++nesting_depth_;
  batches_.push_back(&batch);
  Status ran = RunCommands(*this, batch);
  batches_.pop_back();
  --nesting_depth_;
  if (Failed(ran)) return 1;

  ReleaseScript(batch.BatchScript);
  [[maybe_unused]] Status restored = ChangeWorkingFolder(batch.SavedDir);
  return 0;
}

}  // namespace varnoke
