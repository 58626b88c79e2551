// The engine's entries for the page's worker (web/worker.js): files given, runs of a batch
// script, of a patch and of the making of one. Every run has an engine of its own over the one
// platform, which keeps the files between runs.
#include <emscripten.h>

#include <memory>
#include <string>

#include "engine/batch/patch_run.h"
#include "engine/diagnostic.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/patch/patch_info.h"
#include "engine/paths.h"
#include "engine/progress.h"
#include "web_front_end.h"
#include "web_limits.h"
#include "web_platform.h"

namespace varnoke::web {
namespace {

// clang-format off
EM_JS(void, PostFile, (const char* path, const uint8_t* bytes, double size),
      { varnokeWorker.file(UTF8ToString(path), bytes, size); });
EM_JS(void, PostRefusal, (const char* text), { varnokeWorker.refused(UTF8ToString(text)); });
// clang-format on

// The outputs of a page's runs go here (never over a file the user gave).
constexpr const char* kOutputFolder = "/out";

struct Host {
  WebPlatform platform;
  WebFrontEnd front{platform};
  Engine* running = nullptr;  // the engine of the run under way

  Host() {
    platform.on_commit = [](const std::string& path, const Bytes& bytes) {
      PostFile(path.c_str(), bytes.data(), static_cast<double>(bytes.size()));
    };
    platform.on_command = [this](const std::string& command_line) {
      // The batch stops at the command, as a failing Extern does in strict mode.
      if (running == nullptr) return;
      running->Fail(Msg(MessageId::WebExternRefused, command_line));
      running->options().Strict = true;
    };
  }
};

Host& TheHost() {
  static Host host;
  return host;
}

std::string NameOf(const std::string& path) {
  return path.substr(path.find_last_of('/') + 1);
}

// Runs work on a fresh engine; its result.
template <typename Work>
int Run(bool strict, bool map, Work work) {
  Host& host = TheHost();
  EngineOptions options;
  options.Strict = strict;
  options.Map = map;
  Engine engine(host.front, host.platform, options);
  host.front.StartRun();
  host.running = &engine;
  int status = work(engine);
  engine.EndFailure();
  host.running = nullptr;
  return status;
}

void Tell(Engine& engine, MessageId id, const std::string& text) {
  engine.OutputLine(RenderMessage(Msg(id, text)));
}

}  // namespace
}  // namespace varnoke::web

using namespace varnoke;
using namespace varnoke::web;

extern "C" {

// Room for a file the user gave, of size bytes, at path (relative to the files' folder):
// the bytes to fill, or null (after the page was told why) when the page can't take it.
EMSCRIPTEN_KEEPALIVE uint8_t* varnoke_web_new_file(const char* path, double size) {
  Host& host = TheHost();
  auto bytes = static_cast<uint64_t>(size);
  std::string name = path;
  uint64_t others = 0;
  std::string normal = WebPlatform::Normal(std::string(WebPlatform::kStart) + "/" + name);
  for (const auto& [file, held] : host.platform.Files()) {
    if (file != normal) others += held->size();
  }
  if (bytes > kLargestFile) {
    PostRefusal(RenderMessage(Msg(MessageId::WebFileTooLarge, name, bytes, kLargestFile)).c_str());
    return nullptr;
  }
  if (others + bytes > kLargestFiles) {
    PostRefusal(RenderMessage(Msg(MessageId::WebFilesTooLarge, name, others + bytes, kLargestFiles))
                    .c_str());
    return nullptr;
  }
  uint8_t* data = host.platform.NewFile(name, bytes);
  if (data == nullptr) PostRefusal(RenderMessage(Msg(MessageId::WebNoMemory, name)).c_str());
  return data;
}

// The pane's line at its top once lines were taken off (a printf format of the count).
EMSCRIPTEN_KEEPALIVE const char* varnoke_web_dropped_lines_format() {
  return msg::kWebDroppedLines;
}

// Forgets every file given and every output.
EMSCRIPTEN_KEEPALIVE void varnoke_web_clear() {
  TheHost().platform.Clear();
}

// Runs a batch script (a full path): 0 when it ran to its end, 1 when it stopped early.
EMSCRIPTEN_KEEPALIVE int varnoke_web_run_batch(const char* path, int strict) {
  std::string script = path;
  return Run(strict != 0, true, [&](Engine& engine) { return engine.RunBatchFile(script); });
}

// Applies a patch to an original (full paths); the result goes to the outputs' folder under
// the name the patch gives it. 0 when a BPS patch was applied (its checks passed), 3 when an
// IPS patch was (it has none), 1 when it was not applied.
EMSCRIPTEN_KEEPALIVE int varnoke_web_apply_patch(const char* patch_path,
                                                 const char* original_path) {
  std::string patch = patch_path;
  std::string original = original_path;
  Host& host = TheHost();
  std::string target = std::string(kOutputFolder) + "/" +
                       NameOf(DefaultPatchedName(patch, original, PathStyle::Posix));
  return Run(false, false, [&](Engine& engine) {
    [[maybe_unused]] Status made = host.platform.MakeDirectory(kOutputFolder);  // else fails below
    // The checks the patch holds are shown before they are made.
    if (std::unique_ptr<InputFile> file = host.platform.OpenInput(patch)) {
      PatchInfo info;
      WorkProgress progress(engine, PatchInfoLength(*file));
      if (ReadPatchInfo(*file, progress, info) == PatchOutcome::Done &&
          info.Format == PatchInfo::Bps) {
        engine.OutputLine(msg::kWebPatchChecks);
        for (const std::string& line : PatchInfoLines(info)) engine.OutputLine("  " + line);
      }
    }
    engine.StartCommand();
    Status status = ApplyPatchFiles(engine, patch, original, target);
    engine.EndFailure();
    if (Failed(status)) {
      const std::optional<std::string>& error = host.front.FirstError();
      Tell(engine, MessageId::PatchNotApplied, error ? *error : std::string());
      return 1;
    }
    bool bps = IsBpsPatchFile(engine, patch);
    Tell(engine, bps ? MessageId::PatchAppliedBps : MessageId::PatchAppliedIps, NameOf(target));
    return bps ? 0 : 3;
  });
}

// Makes a patch (format "ips" or "bps") that turns original into modified (full paths), in
// the outputs' folder under the modified file's name: 0 when made, 1 when not.
EMSCRIPTEN_KEEPALIVE int varnoke_web_make_patch(const char* original_path,
                                                const char* modified_path, const char* format) {
  std::string original = original_path;
  std::string modified = modified_path;
  std::string name = NameOf(modified);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0) name.erase(dot);
  std::string target = std::string(kOutputFolder) + "/" + name + "." + format;
  Host& host = TheHost();
  return Run(false, false, [&](Engine& engine) {
    [[maybe_unused]] Status made = host.platform.MakeDirectory(kOutputFolder);  // else fails below
    engine.StartCommand();
    Status status = MakePatchFiles(engine, original, modified, target, std::string());
    engine.EndFailure();
    if (Failed(status)) {
      const std::optional<std::string>& error = host.front.FirstError();
      Tell(engine, MessageId::PatchNotMade, error ? *error : std::string());
      return 1;
    }
    Tell(engine, MessageId::PatchMade, NameOf(target));
    return 0;
  });
}

}  // extern "C"
