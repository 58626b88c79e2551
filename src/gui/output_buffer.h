// Text on its way from the batch thread to the console pane: what has been written and not
// yet shown, in order, each piece marked as the system's output, a diagnostic, or a line the
// user typed for a running program.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace varnoke::gui {

enum class TextKind { Output, Diagnostic, Input };

// A stretch of text of one kind.
struct TextRun {
  TextKind Kind;
  std::string Text;
  bool operator==(const TextRun&) const = default;
};

// Thread-safe: any thread writes, the window thread takes.
class OutputBuffer {
 public:
  // Adds text as it stands. True when the buffer was empty before (the window has to be told
  // there is something to show; while it has not taken it, further writes need not tell it).
  bool Write(std::string_view text, TextKind kind = TextKind::Output);
  // Adds one line: a text ending in a line feed as it stands, any other followed by one.
  bool WriteLine(std::string_view text, TextKind kind = TextKind::Output);
  // Everything written since the last take, adjacent pieces of one kind joined.
  std::vector<TextRun> Take();

 private:
  std::mutex mutex_;
  std::vector<TextRun> pending_;
};

}  // namespace varnoke::gui
