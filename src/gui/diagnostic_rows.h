// The error list's rows: what the window lists of a run's diagnostics, and where each row's
// script is.
#pragma once

#include <string>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/platform.h"
#include "gui/window.h"

namespace varnoke::gui {

// The errors and warnings among diagnostics, in order (notes are help, not listed): each with
// its place as the user named the script ("split.txt:12"), its first line, and the script's
// full path (a relative name taken against working_folder) for opening it.
std::vector<DiagnosticRow> DiagnosticRows(const std::vector<Diagnostic>& diagnostics,
                                          const std::string& working_folder, PathStyle style);

}  // namespace varnoke::gui
