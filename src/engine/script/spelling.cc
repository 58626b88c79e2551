/*
 * Finds the known name nearest to a mistyped word by scoring the candidates with an edit distance
 * that ignores ASCII case and keeping the lowest score within the limits.
 */
#include "engine/script/spelling.h"

#include <algorithm>
#include <vector>

namespace varnoke {
namespace {

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr size_t kMostEdits = 2;

}  // namespace

size_t SpellingDistance(std::string_view a, std::string_view b) {
  // The optimal string alignment distance, row by row: a swap of neighbours is one edit.
  const size_t width = b.size() + 1;
  std::vector<size_t> before(width), previous(width), current(width);
  for (size_t j = 0; j < width; ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (size_t j = 1; j < width; ++j) {
      size_t change = Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
      // A swap costs one edit on top of the row two up: "ehco" against "echo" gives 1, not 2.
      if (i > 1 && j > 1 && Folded(a[i - 1]) == Folded(b[j - 2]) &&
          Folded(a[i - 2]) == Folded(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows: previous now holds the row just filled, and current is scratch for the
    // next pass.
    before.swap(previous);
    previous.swap(current);
  }
  return previous[b.size()];
}

std::optional<std::string_view> LikelyName(std::string_view word,
                                           std::span<const std::string_view> known) {
  std::optional<std::string_view> best;
  size_t best_distance = kMostEdits + 1;
  for (std::string_view name : known) {
    if (name.empty() || name == word) continue;
    // One edit needs a name of at least three characters, two edits at least five.
    size_t distance = SpellingDistance(word, name);
    // Differing only in case counts as no edit, so it is always preferred.
    if (distance > kMostEdits || distance * 2 >= name.size()) continue;
    // Strictly less, so the earlier of equals stays.
    if (distance < best_distance) {
      best = name;
      best_distance = distance;
    }
  }
  return best;
}

}  // namespace varnoke
