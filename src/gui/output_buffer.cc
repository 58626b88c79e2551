/*
 * Queues runs of text under one mutex between the threads that write and the one that takes.
 */
#include "gui/output_buffer.h"

namespace varnoke::gui {

bool OutputBuffer::Write(std::string_view text, TextKind kind) {
  std::lock_guard<std::mutex> lock(mutex_);
  bool was_empty = pending_.empty();
  // Empty text adds no run and gives false even for an empty buffer: there is nothing to show.
  if (text.empty()) return false;
  if (!pending_.empty() && pending_.back().Kind == kind) {
    pending_.back().Text.append(text);
  } else {
    pending_.push_back({kind, std::string(text)});
  }
  return was_empty;
}

bool OutputBuffer::WriteLine(std::string_view text, TextKind kind) {
  if (!text.empty() && text.back() == '\n') return Write(text, kind);
  std::string line(text);
  line.push_back('\n');
  return Write(line, kind);
}

std::vector<TextRun> OutputBuffer::Take() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TextRun> taken;
  // Leaves pending_ empty, so the next Write with text returns true again.
  taken.swap(pending_);
  return taken;
}

}  // namespace varnoke::gui
