#include "gui/pane_lines.h"

#include <algorithm>
#include <cstdio>

#include "engine/messages.h"

namespace varnoke::gui {
namespace {

uint64_t CountFeeds(const std::string& text) {
  // Counted in blocks of a fixed length, which the compiler does with vector compares: a flood
  // of short lines is counted several times quicker than by a search for each line feed.
  constexpr size_t kBlock = 64;
  const char* at = text.data();
  size_t size = text.size();
  uint64_t count = 0;
  size_t i = 0;
  for (; i + kBlock <= size; i += kBlock) {
    unsigned block = 0;
    for (size_t j = 0; j < kBlock; ++j) block += at[i + j] == '\n';
    count += block;
  }
  for (; i < size; ++i) count += at[i] == '\n';
  return count;
}

// Keeps the runs' last keep line feeds and the text after them, taking off the text up to the
// line feed before those (there is one). Looked for from the end: what is kept is the small
// part of a flood.
void KeepLast(std::vector<TextRun>& runs, uint64_t keep) {
  uint64_t seen = 0;
  for (size_t run = runs.size(); run-- > 0;) {
    std::string& text = runs[run].Text;
    for (size_t at = text.size(); at-- > 0;) {
      if (text[at] != '\n' || seen++ < keep) continue;
      text.erase(0, at + 1);
      runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(run));
      std::erase_if(runs, [](const TextRun& piece) { return piece.Text.empty(); });
      return;
    }
  }
}

bool EndsInsideALine(const std::vector<TextRun>& runs, bool before) {
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (!run->Text.empty()) return run->Text.back() != '\n';
  }
  return before;
}

}  // namespace

std::string DroppedLinesText(uint64_t dropped) {
  char text[256];
  std::snprintf(text, sizeof text, msg::kDroppedLinesFormat,
                static_cast<unsigned long long>(dropped));
  return text;
}

uint64_t CountLines(const std::vector<TextRun>& runs) {
  uint64_t count = 0;
  for (const TextRun& run : runs) count += CountFeeds(run.Text);
  return count;
}

PaneLines::PaneLines(uint64_t limit)
    : limit_(limit), keep_(std::max<uint64_t>(limit / 10 * 9, 1)) {}

PaneLines::Trim PaneLines::Add(std::vector<TextRun>& runs) {
  uint64_t lines = CountLines(runs);
  Trim trim;
  if (lines_ + lines <= limit_) {
    lines_ += lines;
  } else if (lines <= keep_) {
    trim.Needed = true;
    // The oldest complete lines go; the pane's unfinished last line, if any, stays to be ended.
    trim.OldestLines = lines_ + lines - keep_;
    dropped_ += trim.OldestLines;
    lines_ = keep_;
  } else {
    // Longer than what a trim leaves: the whole pane goes (its unfinished line too, which the
    // piece's first line ends), and the piece keeps its last lines.
    trim.Needed = true;
    uint64_t cut = lines - keep_;
    trim.OldestLines = lines_ + (partial_ ? 1 : 0);
    dropped_ += lines_ + cut;
    KeepLast(runs, keep_);
    lines_ = keep_;
  }
  partial_ = EndsInsideALine(runs, partial_);
  trim.Dropped = dropped_;
  return trim;
}

}  // namespace varnoke::gui
