/*
 * Carries the engine's output, diagnostics, progress and questions to the page through small
 * JavaScript functions that call varnokeWorker. The Post functions hand data over and return,
 * while the Ask functions and LookForStop suspend the C++ code until a promise resolves. StartRun
 * belongs before each run, because it clears the stop flag, the time of the last look and the
 * first error left from the run before. Questions for a path send along a JSON listing of the
 * platform's files and folders.
 */
#include "web_front_end.h"

#include <emscripten.h>

#include <cstdlib>

#include "engine/diagnostic.h"
#include "engine/placement/placement_svg.h"
#include "web_platform.h"

namespace varnoke::web {
namespace {

// The page's side of each call is in web/worker.js (varnokeWorker).
// clang-format off
EM_JS(void, PostOutput, (const char* text, size_t length),
      { varnokeWorker.output(UTF8ToString(text, length)); });
EM_JS(void, PostDiagnostic,
      (int level, const char* lines, const char* help, const char* file, int line, int column),
      {
        varnokeWorker.diagnostic(level, UTF8ToString(lines), UTF8ToString(help),
                                 UTF8ToString(file), line, column);
      });
EM_JS(void, PostPlacement, (const char* svg), { varnokeWorker.placement(UTF8ToString(svg)); });
EM_JS(void, PostProgress, (double done, double total), { varnokeWorker.progress(done, total); });
EM_ASYNC_JS(void, AskKey, (), { await varnokeWorker.ask({kind : 'key'}); });
// The answer is copied to the heap and the caller must free it. Only a null answer gives 0, so an
// empty string still comes back as a pointer.
EM_ASYNC_JS(char*, AskPath,
            (int folder, const char* title, const char* start, const char* listing), {
              const answer = await varnokeWorker.ask({
                kind : folder ? 'folder' : 'file',
                title : UTF8ToString(title),
                folder : UTF8ToString(start),
                listing : JSON.parse(UTF8ToString(listing))
              });
              return answer === null ? 0 : allocateUTF8(answer);
            });
EM_ASYNC_JS(int, AskOk, (const char* text, const char* caption), {
  return (await varnokeWorker.ask(
             {kind : 'okcancel', text : UTF8ToString(text), caption : UTF8ToString(caption)}))
             ? 1
             : 0;
});
// Whether the page asked for a stop, as far as the worker has taken its messages in.
EM_JS(int, StopAsked, (), { return varnokeWorker.stopRequested ? 1 : 0; });
// Lets the worker take the page's messages in (a stop), then says whether a stop was asked.
EM_ASYNC_JS(int, LookForStop, (), {
  await new Promise(resolve => setTimeout(resolve, 0));
  return varnokeWorker.stopRequested ? 1 : 0;
});

// clang-format on

// The worker looks at its messages this often while the engine works, in milliseconds.
constexpr double kStopLookInterval = 50;

std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      // Six characters and the closing zero take 7 of the 8 bytes.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// Owns the string it is given and frees it once copied, so the pointer must not be used
// afterwards.
std::optional<std::string> TakeAnswer(char* answer) {
  if (answer == nullptr) return std::nullopt;
  std::string text(answer);
  std::free(answer);
  return text;
}

}  // namespace

void WebFrontEnd::StartRun() {
  stop_ = false;
  last_look_ = emscripten_get_now();
  first_error_.reset();
}

void WebFrontEnd::WriteOutput(std::string_view text) {
  PostOutput(text.data(), text.size());
}

void WebFrontEnd::Report(const Diagnostic& diagnostic) {
  std::string lines = RenderLines(diagnostic);
  std::string help = RenderHelp(diagnostic);
  // Only the first error since StartRun is kept; its help stands in when it has no lines.
  if (diagnostic.Level == Severity::Error && !first_error_) {
    first_error_ = !lines.empty() ? lines : help;
  }
  // Has to outlive the call below, because place may refer to it.
  const SourceLocation none{"", 0, 0};
  const SourceLocation& place = diagnostic.Place ? *diagnostic.Place : none;
  PostDiagnostic(static_cast<int>(diagnostic.Level), lines.c_str(), help.c_str(),
                 place.File.c_str(), static_cast<int>(place.Line), static_cast<int>(place.Column));
}

void WebFrontEnd::WaitForKey() {
  AskKey();
}

std::string WebFrontEnd::Listing() const {
  std::string json = "{\"files\":[";
  bool first = true;
  for (const auto& [path, bytes] : platform_.Files()) {
    json += (first ? "" : ",") + Quoted(path);
    first = false;
  }
  json += "],\"folders\":[";
  first = true;
  for (const std::string& folder : platform_.Folders()) {
    json += (first ? "" : ",") + Quoted(folder);
    first = false;
  }
  return json + "]}";
}

std::optional<std::string> WebFrontEnd::ChooseFolder(const std::string& prompt,
                                                     const std::string& folder) {
  // The temporary listing lives until the whole expression ends, so its pointer holds through the
  // wait for the answer.
  return TakeAnswer(AskPath(1, prompt.c_str(), folder.c_str(), Listing().c_str()));
}

std::optional<std::string> WebFrontEnd::ChooseFile(const std::string& title,
                                                   const std::vector<FileFilter>&,
                                                   const std::string& folder) {
  return TakeAnswer(AskPath(0, title.c_str(), folder.c_str(), Listing().c_str()));
}

bool WebFrontEnd::AskOkCancel(const std::string& text, const std::string& caption) {
  return AskOk(text.c_str(), caption.c_str()) != 0;
}

void WebFrontEnd::ReportProgress(uint64_t done, uint64_t total) {
  PostProgress(static_cast<double>(done), static_cast<double>(total));
}

void WebFrontEnd::ShowPlacement(const PlacementPicture& picture) {
  PostPlacement(PlacementSvg(picture).c_str());
}

// Once seen, a stop stays set until StartRun. The page's flag is read on each call until then, but
// the look that suspends the engine to let messages in waits for the interval: after one at 100 ms
// the next is due at 150 ms.
bool WebFrontEnd::StopRequested() {
  // A stop that came while the engine waited for an answer is seen at once.
  if (!stop_ && StopAsked() != 0) stop_ = true;
  if (stop_) return true;
  double now = emscripten_get_now();
  if (now - last_look_ >= kStopLookInterval) {
    last_look_ = now;
    stop_ = LookForStop() != 0;
  }
  return stop_;
}

}  // namespace varnoke::web
