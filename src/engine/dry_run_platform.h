// A dry run: a platform over another one that lets a batch run as it would, with nothing
// written or replaced where the batch names it, no folder made and no program run. Every
// output goes to a file of a scratch folder instead (a large image is not held in memory), and
// every later look at its path (reading it, its identity, what stands there) finds that file,
// so that a command sees what the ones before it would have written. Folders and programs are
// recorded only; the commands after a program that was not run see the files as they are.
// Built on the Platform interface alone, so that any front end can offer it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/platform.h"

namespace varnoke {

class FrontEnd;

class DryRunPlatform : public Platform {
 public:
  // scratch: the full path of an empty folder of inner's that nothing else uses; the only
  // place this platform writes in. It stays the caller's to remove.
  DryRunPlatform(Platform& inner, std::string scratch);

  PathStyle Style() const override { return inner_.Style(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  std::optional<std::string> ExistingFolder(const std::string& path) override;
  Status MakeDirectory(const std::string& path, PlatformReason* why = nullptr) override;
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control = nullptr) override;
  std::string QuoteArgument(const std::string& argument) const override {
    return inner_.QuoteArgument(argument);
  }
  Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                       PlatformReason* why = nullptr) override;
  std::unique_ptr<InputFile> OpenInput(const std::string& path) override;
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override;
  std::optional<uint64_t> FreeSpace(const std::string& path) override {
    return inner_.FreeSpace(path);
  }
  std::optional<FileIdentity> IdentityOf(const std::string& path) override;
  PlatformReason Explain(const std::string& path) override;
  std::vector<std::string> MatchesIgnoringCase(const std::string& path) override;
  std::vector<std::string> FolderNames(const std::string& folder) override;
  std::string ScriptFileName(std::string_view bytes) const override {
    return inner_.ScriptFileName(bytes);
  }

  // One thing the run would have done, in the order done (a file written twice is one, with
  // the size it was written last).
  struct Action {
    enum Kind { WriteFile, MakeFolder, RunProgram };
    Kind What = WriteFile;
    std::string Path;       // the file or folder as the engine named it; the command line
    uint64_t Size = 0;      // WriteFile: the bytes of its last output
    bool Replaces = false;  // WriteFile: a file stands there before the run
  };
  const std::vector<Action>& Actions() const { return actions_; }

  // The actions as lines for the user: paths inside base (a full path) relative to it.
  std::vector<Message> Listing(const std::string& base) const;

  // Called by an output of this platform when it is committed.
  void Committed(const std::string& path, uint64_t size);

 private:
  // The one spelling of a full path's place.
  std::string Key(const std::string& path) const;
  // The folder a full path is in, or nothing at a root.
  std::optional<std::string> Parent(const std::string& path) const;
  // True when a folder stands at path: there before the run, or made in it.
  bool FolderThere(const std::string& path);
  // The scratch file of a path written in the run, or nothing.
  const std::string* ScratchOf(const std::string& path) const;
  // The path to read or look at: the scratch file of a path written in the run, else path.
  std::string Seen(const std::string& path) const;

  Platform& inner_;
  std::string scratch_;
  std::vector<Action> actions_;
  uint64_t next_name_ = 1;
  // The files outputs went to, by place: the scratch file, and their action once committed.
  struct Written {
    std::string Scratch;
    std::optional<size_t> Action;
  };
  std::map<std::string, Written> written_;
  std::set<std::string> folders_;  // the folders made in the run, by place
};

// Tells the front end what a dry run would have done, one note a line (see Listing).
void ReportDryRun(const DryRunPlatform& platform, FrontEnd& front, const std::string& base);

}  // namespace varnoke
