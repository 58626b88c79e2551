// The whole text of a run, for File > Save Log: one string, up to a cap past which a runaway
// program's output is counted and left out, so that it can't take all memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace varnoke::gui {

// The log keeps this many bytes of a run at most.
inline constexpr uint64_t kLogByteLimit = uint64_t{256} << 20;

class RunLog {
 public:
  explicit RunLog(uint64_t limit = kLogByteLimit) : limit_(limit) {}

  // Adds text; past the cap it is only counted (what is kept ends at a whole line).
  void Append(std::string_view text);
  // The text kept, with a last line that says how much was left out, when anything was.
  std::string Text() const;
  bool Empty() const { return text_.empty() && left_out_ == 0; }
  // Forgets the text and gives its memory back.
  void Clear();
  // Gives back what the string holds beyond its text (once the run has ended).
  void Compact() { text_.shrink_to_fit(); }

 private:
  uint64_t limit_;
  std::string text_;
  uint64_t left_out_ = 0;  // bytes past the cap
};

}  // namespace varnoke::gui
