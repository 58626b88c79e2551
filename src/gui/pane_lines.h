// The console pane's bound: how many lines it holds, and what to take off its top before a
// new piece of output is shown, so that it never holds more than its limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gui/output_buffer.h"

namespace varnoke::gui {

// The marker line at the pane's top once lines were taken off ("[1234 earlier lines ...]").
std::string DroppedLinesText(uint64_t dropped);

// The line feeds in a take.
uint64_t CountLines(const std::vector<TextRun>& runs);

class PaneLines {
 public:
  // limit: the most lines the pane holds; a trim takes it down to a tenth below that, so that
  // it is not trimmed at every piece.
  explicit PaneLines(uint64_t limit);

  // What a piece of output costs the pane.
  struct Trim {
    bool Needed = false;       // lines are dropped: the window trims before the piece is shown
    uint64_t OldestLines = 0;  // to take off the pane's top (it may be none: the piece was cut)
    uint64_t Dropped = 0;      // every line no longer shown, since the pane was opened
  };
  // Accounts for runs about to be shown; a piece longer than the pane keeps is cut to its last
  // lines here.
  Trim Add(std::vector<TextRun>& runs);

  // Complete lines the pane holds now (a last line without its line feed is not counted).
  uint64_t Lines() const { return lines_; }
  uint64_t Dropped() const { return dropped_; }

 private:
  uint64_t limit_;
  uint64_t keep_;         // lines left after a trim
  uint64_t lines_ = 0;    // complete lines in the pane
  bool partial_ = false;  // the pane ends inside a line
  uint64_t dropped_ = 0;
};

}  // namespace varnoke::gui
