// Names a script may have meant: a command or statement word that is no known one, matched
// against the known names by their letters' case and a few edits. The language itself still
// matches names exactly; this only helps the message about a word that matched none.
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace varnoke {

// The edits (a character put in, left out, changed, or two neighbours swapped) that turn a
// into b, the case of letters not told apart.
size_t SpellingDistance(std::string_view a, std::string_view b);

// The known name that word most likely misspells: one that differs only in the case of its
// letters, else the nearest one at one or two edits (fewer than half its length, so that a
// short word does not match every short name); the first of equals in known's order. Nothing
// when none is that near.
std::optional<std::string_view> LikelyName(std::string_view word,
                                           std::span<const std::string_view> known);

}  // namespace varnoke
