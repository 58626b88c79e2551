#include "gui/line_paths.h"

#include <algorithm>

namespace varnoke::gui {

namespace {

bool IsQuote(char c) {
  return c == '"' || c == '\'';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Punctuation that ends a name when a blank or the line's end follows it ("file: x", "x, 12
// bytes", "in x.").
bool EndsAName(char c) {
  return c == ':' || c == ',' || c == ';' || c == '.' || c == ')';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

std::vector<std::string> PathCandidates(std::string_view line, size_t column) {
  std::vector<std::string> candidates;
  if (column >= line.size()) return candidates;
  auto add = [&](std::string_view text) {
    text = Trimmed(text);
    if (text.empty()) return;
    if (std::find(candidates.begin(), candidates.end(), text) == candidates.end()) {
      candidates.emplace_back(text);
    }
  };

  // The quoted name the column is in: quotes pair up from the line's start.
  for (size_t open = line.find_first_of("\"'"); open != std::string_view::npos;) {
    size_t close = line.find(line[open], open + 1);
    if (close == std::string_view::npos) break;
    if (open < column && column < close) {
      add(line.substr(open + 1, close - open - 1));
      break;
    }
    open = line.find_first_of("\"'", close + 1);
  }

  // Where a name may start (at or before the column) and end (after it), the nearest first.
  std::vector<size_t> starts;
  for (size_t at = column + 1; at-- > 0 && starts.size() < kPathBoundsTried;) {
    if (at == 0 || IsBlank(line[at - 1]) || IsQuote(line[at - 1]) || line[at - 1] == '(') {
      starts.push_back(at);
    }
  }
  std::vector<size_t> ends;
  for (size_t at = column + 1; at <= line.size() && ends.size() < kPathBoundsTried; ++at) {
    if (at == line.size() || IsBlank(line[at]) || IsQuote(line[at]) ||
        (EndsAName(line[at]) && (at + 1 == line.size() || IsBlank(line[at + 1])))) {
      ends.push_back(at);
    }
  }
  struct Span {
    size_t start;
    size_t end;
  };
  std::vector<Span> spans;
  for (size_t start : starts) {
    for (size_t end : ends) spans.push_back({start, end});
  }
  std::stable_sort(spans.begin(), spans.end(),
                   [](const Span& a, const Span& b) { return a.end - a.start > b.end - b.start; });
  for (const Span& span : spans) add(line.substr(span.start, span.end - span.start));
  return candidates;
}

}  // namespace varnoke::gui
