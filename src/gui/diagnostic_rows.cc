/*
 * Turns a run's diagnostics into rows for the error list, one for each that is not a note, in the
 * order given.
 */
#include "gui/diagnostic_rows.h"

#include "engine/paths.h"

namespace varnoke::gui {

namespace {

std::string FirstLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  // Text with CRLF line ends would otherwise leave a carriage return in the row: "a\r\nb" gives
  // "a".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

std::vector<DiagnosticRow> DiagnosticRows(const std::vector<Diagnostic>& diagnostics,
                                          const std::string& working_folder, PathStyle style) {
  std::vector<DiagnosticRow> rows;
  for (const Diagnostic& diagnostic : diagnostics) {
    if (diagnostic.Level == Severity::Note) continue;
    DiagnosticRow row;
    row.Level = diagnostic.Level;
    // The system's own line states it; one told only as help has its help's text.
    if (!diagnostic.Lines.empty()) {
      row.Text = FirstLine(RenderMessage(diagnostic.Lines.front()));
    } else if (diagnostic.What) {
      row.Text = FirstLine(RenderMessage(*diagnostic.What));
    }
    // Without a place, or with an empty file name, the row is still listed; its Place, File and
    // Line just stay as a new DiagnosticRow has them.
    if (diagnostic.Place && !diagnostic.Place->File.empty()) {
      row.Place = diagnostic.Place->File + ":" + std::to_string(diagnostic.Place->Line);
      row.File = AbsolutePath(diagnostic.Place->File, working_folder, style);
      row.Line = static_cast<int>(diagnostic.Place->Line);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace varnoke::gui
