/*
 * Three records stand for the changes the batch would have made: written_ for files, folders_ for
 * folders and actions_ for the order of events. Paths are looked up in the first two by Key, so
 * that different spellings of a place meet in one entry. An output has two stages: CreateOutput
 * enters a scratch name in written_, and the commit of its DryRunOutput calls Committed, which
 * links the entry to an action. From then on ScratchOf and Seen send reads and looks to the
 * scratch file. What the records do not answer goes to the inner platform, and Listing words the
 * actions at the end.
 */
#include "engine/dry_run_platform.h"

#include <algorithm>
#include <utility>

#include "engine/front_end.h"
#include "engine/messages.h"
#include "engine/paths.h"

namespace varnoke {
namespace {

// An output of the dry run: its bytes go to a scratch file, and its commit tells the platform
// how many it would have written where.
class DryRunOutput : public OutputFile {
 public:
  // Owns the inner output but only refers to the platform, which therefore has to outlive it.
  DryRunOutput(DryRunPlatform& owner, std::unique_ptr<OutputFile> inner, std::string path)
      : owner_(owner), inner_(std::move(inner)), path_(std::move(path)) {}

  Status Write(std::span<const uint8_t> bytes) override {
    if (Failed(inner_->Write(bytes))) return Status::Failed;
    // Counted after the inner write has succeeded, so the size reported at the commit holds no
    // refused bytes.
    written_ += bytes.size();
    return Status::Ok;
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (Failed(inner_->CopyFrom(source, offset, length))) return Status::Failed;
    written_ += length;
    return Status::Ok;
  }
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    return inner_->ReadBack(offset, out);
  }
  Status Commit() override {
    if (Failed(inner_->Commit())) return Status::Failed;
    // Reported after the inner commit has succeeded. An output dropped before that leaves no
    // action, and its path goes on looking as it did before.
    owner_.Committed(path_, written_);
    return Status::Ok;
  }

 private:
  DryRunPlatform& owner_;
  std::unique_ptr<OutputFile> inner_;
  std::string path_;
  uint64_t written_ = 0;
};

// One spelling of a full path, its letters as they are: the style's separators, no "." or
// empty steps, parent steps climbed by their text (so that "a/../b" and "b" are one place).
std::string Tidy(const std::string& path, PathStyle style) {
  // Both separators count in either style: the POSIX backend turns '\\' into '/' too.
  bool windows = style == PathStyle::Windows;
  auto separator = [](char c) { return IsSeparator(c); };
  char sep = windows ? '\\' : '/';
  size_t lead = 0;
  while (lead < path.size() && separator(path[lead])) ++lead;
  // Leading separators shrink to what has a meaning: two at most on Windows, for "\\server", and
  // one otherwise, so "///a" becomes "/a".
  std::string out(std::min<size_t>(lead, windows ? 2 : 1), sep);
  std::vector<std::string> steps;
  size_t start = lead;
  while (start < path.size()) {
    size_t end = start;
    while (end < path.size() && !separator(path[end])) ++end;
    std::string step = path.substr(start, end - start);
    // True when the one step so far is a drive such as "C:", which a parent step must not remove:
    // "C:\a\..\..\b" gives "C:\b".
    bool drive =
        steps.size() == 1 && lead == 0 && windows && steps[0].size() == 2 && steps[0][1] == ':';
    if (step == "..") {
      // A parent step takes back the step before it. At a root there is nothing to take back and
      // it is dropped, so "/../a" gives "/a".
      if (!steps.empty() && steps.back() != ".." && !(drive && steps.size() == 1)) {
        steps.pop_back();
      } else if (steps.empty() && lead == 0) {
        steps.push_back(step);
      }
    } else if (!step.empty() && step != ".") {
      steps.push_back(std::move(step));
    }
    start = end + 1;
  }
  // Separators go between steps only, so "/a/b/" and "/a/b" come out the same.
  for (size_t i = 0; i < steps.size(); ++i) out += (i == 0 ? "" : std::string(1, sep)) + steps[i];
  return out;
}

}  // namespace

// Trailing separators are cut because CreateOutput puts its own before the file name.
DryRunPlatform::DryRunPlatform(Platform& inner, std::string scratch)
    : inner_(inner), scratch_(std::move(scratch)) {
  while (scratch_.size() > 1 && IsSeparator(scratch_.back())) scratch_.pop_back();
}

// Case is folded on Windows, where names that differ only in case mean one place. Elsewhere they
// stay two entries.
std::string DryRunPlatform::Key(const std::string& path) const {
  std::string tidy = Tidy(path, Style());
  return Style() == PathStyle::Windows ? FoldedCase(tidy) : tidy;
}

// Works on the text alone, without a look at the disk. A path with no separator gives nothing as
// well, and callers then skip their check of the parent.
std::optional<std::string> DryRunPlatform::Parent(const std::string& path) const {
  std::string trimmed = path;
  while (trimmed.size() > 1 && IsSeparator(trimmed.back())) trimmed.pop_back();
  size_t last = trimmed.find_last_of("\\/");
  if (last == std::string::npos) return std::nullopt;
  std::string parent = trimmed.substr(0, last);
  // At a root ("/x", "C:\x", "\\server\share\x") the folder is there if anything is.
  if (parent.empty() || (parent.size() == 2 && parent[1] == ':')) return std::nullopt;
  return parent;
}

bool DryRunPlatform::FolderThere(const std::string& path) {
  return folders_.count(Key(path)) != 0 || inner_.ExistingFolder(path).has_value();
}

const std::string* DryRunPlatform::ScratchOf(const std::string& path) const {
  auto found = written_.find(Key(path));
  // An entry without an action belongs to an output that was created but not committed, and counts
  // as not written. The pointer returned stays good while the map grows, as std::map does not move
  // its entries.
  if (found == written_.end() || !found->second.Action) return nullptr;
  return &found->second.Scratch;
}

std::string DryRunPlatform::Seen(const std::string& path) const {
  const std::string* scratch = ScratchOf(path);
  return scratch != nullptr ? *scratch : path;
}

std::optional<std::string> DryRunPlatform::ExistingFolder(const std::string& path) {
  // A file written in the run hides whatever the inner platform would find at that path.
  if (ScratchOf(path) != nullptr) return std::nullopt;
  if (std::optional<std::string> real = inner_.ExistingFolder(path)) return real;
  if (folders_.count(Key(path)) == 0) return std::nullopt;
  std::string folder = path;
  while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
  return folder;
}

Status DryRunPlatform::MakeDirectory(const std::string& path, PlatformReason* why) {
  // A folder that is there already, or was made earlier in the run, succeeds without a second
  // action.
  if (FolderThere(path)) return Status::Ok;
  PlatformReason there = Explain(path);
  // Explain here is this platform's own, so a file written earlier in the run also stands in the
  // way of the folder.
  if (there.Code != ReasonCode::NoSuchFile) {
    if (why != nullptr) *why = std::move(there);
    return Status::Failed;
  }
  std::optional<std::string> parent = Parent(path);
  // One level is made at a time: the parent has to be there, on the disk or among the folders of
  // this run.
  if (parent && !FolderThere(*parent)) {
    if (why != nullptr) *why = ReasonOf(ReasonCode::NoSuchFile);
    return Status::Failed;
  }
  folders_.insert(Key(path));
  Action made;
  made.What = Action::MakeFolder;
  made.Path = path;
  while (made.Path.size() > 1 && IsSeparator(made.Path.back())) made.Path.pop_back();
  actions_.push_back(std::move(made));
  return Status::Ok;
}

// The sink for captured output is not called, so a command that reads a program's output gets
// none.
int DryRunPlatform::RunCommand(const std::string& command_line, const std::string& /*folder*/,
                               const CommandOutputSink* /*capture*/,
                               CommandControl* /*control*/) {
  Action run;
  run.What = Action::RunProgram;
  run.Path = command_line;
  actions_.push_back(std::move(run));
  return 0;  // what the program would do is not known: the batch goes on as after a success
}

Status DryRunPlatform::ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                                     PlatformReason* why) {
  return inner_.ReadWholeFile(Seen(path), out, why);
}

std::unique_ptr<InputFile> DryRunPlatform::OpenInput(const std::string& path) {
  return inner_.OpenInput(Seen(path));
}

std::unique_ptr<OutputFile> DryRunPlatform::CreateOutput(const std::string& path, uint64_t size,
                                                         PlatformReason* why) {
  auto refuse = [why](PlatformReason reason) -> std::unique_ptr<OutputFile> {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  if (FolderThere(path)) return refuse(ReasonOf(ReasonCode::Folder));
  // Once the run has written this path, what really stands there no longer matters, as the earlier
  // output would have replaced it.
  if (ScratchOf(path) == nullptr) {
    // What the real output would be refused for, as far as a look can tell.
    PlatformReason there = inner_.Explain(path);
    if (there.Code == ReasonCode::NotRegular || there.Code == ReasonCode::LinkLoop ||
        there.Code == ReasonCode::UnfollowableLink) {
      return refuse(std::move(there));
    }
  }
  std::optional<std::string> parent = Parent(path);
  if (parent && !FolderThere(*parent)) return refuse(ReasonOf(ReasonCode::NoSuchFile));
  // Creates the entry on first use. It has no action yet, so ScratchOf passes it over until the
  // commit. A later output to the same place finds the entry and reuses its scratch file.
  Written& written = written_[Key(path)];
  if (written.Scratch.empty()) {
    // Names of its own, never taken from the path: nothing can lead a write out of the folder.
    written.Scratch = scratch_ + (Style() == PathStyle::Windows ? "\\" : "/") +
                      std::to_string(next_name_++) + ".out";
  }
  std::unique_ptr<OutputFile> out = inner_.CreateOutput(written.Scratch, size, why);
  if (!out) return nullptr;
  return std::make_unique<DryRunOutput>(*this, std::move(out), path);
}

void DryRunPlatform::Committed(const std::string& path, uint64_t size) {
  Written& written = written_[Key(path)];
  // A second commit updates the size and keeps the action's place in the order: 100 bytes and then
  // 250 leave one action of 250.
  if (written.Action) {
    actions_[*written.Action].Size = size;
    return;
  }
  Action write;
  write.What = Action::WriteFile;
  write.Path = path;
  write.Size = size;
  // Asked of the inner platform, since this one's IdentityOf would look at the run's own files.
  // The real path is untouched, so the answer tells how things stood before the run.
  write.Replaces = inner_.IdentityOf(path).has_value();
  // An index and not a pointer, because actions_ may move its elements as it grows.
  written.Action = actions_.size();
  actions_.push_back(std::move(write));
}

std::optional<FileIdentity> DryRunPlatform::IdentityOf(const std::string& path) {
  // A folder made in the run exists in folders_ alone, so there is no identity to give.
  if (ScratchOf(path) == nullptr && folders_.count(Key(path)) != 0) return std::nullopt;
  return inner_.IdentityOf(Seen(path));
}

PlatformReason DryRunPlatform::Explain(const std::string& path) {
  if (ScratchOf(path) == nullptr && folders_.count(Key(path)) != 0) {
    return ReasonOf(ReasonCode::Folder);
  }
  return inner_.Explain(Seen(path));
}

std::vector<std::string> DryRunPlatform::MatchesIgnoringCase(const std::string& path) {
  std::vector<std::string> matches = inner_.MatchesIgnoringCase(path);
  // A system that tells no case apart finds the run's files by itself (by their place).
  if (Style() == PathStyle::Windows) return matches;
  std::string key = Key(path);
  std::string folded = FoldedCase(key);
  auto add = [&](const std::string& place, const std::string& name) {
    // The place itself is no match, just others that differ from it in case: after "/w/Data.bin"
    // was written, "/w/data.bin" finds it. Whole paths are folded, so the case of the folders may
    // differ too.
    if (place == key || FoldedCase(place) != folded) return;
    if (std::find(matches.begin(), matches.end(), name) == matches.end()) matches.push_back(name);
  };
  for (const Action& action : actions_) {
    // The Path of a program is a command line and must not be compared as a file.
    if (action.What != Action::RunProgram) add(Key(action.Path), action.Path);
  }
  return matches;
}

std::vector<std::string> DryRunPlatform::FolderNames(const std::string& folder) {
  std::vector<std::string> names = inner_.FolderNames(folder);
  if (names.empty() && Style() == PathStyle::Windows) return names;
  std::string key = Key(folder);
  for (const Action& action : actions_) {
    if (action.What == Action::RunProgram) continue;
    std::optional<std::string> parent = Parent(action.Path);
    // Compared by key, so another spelling of the folder still matches. Things directly at a root
    // have no Parent and are passed over.
    if (!parent || Key(*parent) != key) continue;
    // Skips the parent and one separator: for "/w/a.bin" the parent takes 2 characters and the
    // name starts at 3.
    std::string name = action.Path.substr(parent->size() + 1);
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

std::vector<Message> DryRunPlatform::Listing(const std::string& base) const {
  std::string inside = Key(base);
  // The closing separator keeps "/work2/x" from counting as inside "/work".
  if (inside.empty() || !IsSeparator(inside.back()))
    inside.push_back(Style() == PathStyle::Windows ? '\\' : '/');
  auto shown = [&](const std::string& path) {
    std::string tidy = Tidy(path, Style());
    std::string key = Key(path);
    // The test uses keys, so case does not matter on Windows, while the text shown keeps its
    // letters. With base "/work" the prefix is 6 characters and "/work/out/a.bin" shows as
    // "out/a.bin". The base itself is shown in full.
    if (key.size() <= inside.size() || key.compare(0, inside.size(), inside) != 0) return tidy;
    return tidy.substr(inside.size());
  };
  std::vector<Message> lines;
  for (const Action& action : actions_) {
    switch (action.What) {
      case Action::WriteFile:
        lines.push_back(
            Msg(action.Replaces ? MessageId::DryRunWouldReplace : MessageId::DryRunWouldWrite,
                shown(action.Path), action.Size));
        break;
      case Action::MakeFolder:
        lines.push_back(Msg(MessageId::DryRunWouldMakeFolder, shown(action.Path)));
        break;
      case Action::RunProgram:
        lines.push_back(Msg(MessageId::DryRunWouldRun, action.Path));
        break;
    }
  }
  // An empty list would leave the user without an answer, so a run with no actions says so.
  if (lines.empty()) lines.push_back(Msg(MessageId::DryRunNothing));
  return lines;
}

void ReportDryRun(const DryRunPlatform& platform, FrontEnd& front, const std::string& base) {
  for (Message& line : platform.Listing(base)) {
    Diagnostic note;
    note.Level = Severity::Note;
    // Set as What and not among Lines, so RenderLines gives nothing for these notes and RenderHelp
    // gives the text, with no place before it.
    note.What = std::move(line);
    front.Report(note);
  }
}

}  // namespace varnoke
