#include "gui/pane_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/messages.h"

namespace varnoke::gui {
namespace {

uint64_t CountFeeds(const std::string& text) {
  uint64_t count = 0;
  const char* at = text.data();
  const char* end = at + text.size();
  while ((at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at))))) {
    ++count;
    ++at;
  }
  return count;
}

// Takes off the runs' first cut line feeds and the text before them.
void CutFront(std::vector<TextRun>& runs, uint64_t cut) {
  size_t run = 0;
  for (; run < runs.size() && cut > 0; ++run) {
    std::string& text = runs[run].Text;
    uint64_t feeds = CountFeeds(text);
    if (feeds < cut) {
      cut -= feeds;
      continue;
    }
    size_t at = 0;
    for (; cut > 0; --cut) at = text.find('\n', at) + 1;
    text.erase(0, at);
    break;
  }
  runs.erase(runs.begin(), runs.begin() + static_cast<std::ptrdiff_t>(run));
  std::erase_if(runs, [](const TextRun& piece) { return piece.Text.empty(); });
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
    CutFront(runs, cut);
    lines_ = keep_;
  }
  partial_ = EndsInsideALine(runs, partial_);
  trim.Dropped = dropped_;
  return trim;
}

}  // namespace varnoke::gui
