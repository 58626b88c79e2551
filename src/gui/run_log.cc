#include "gui/run_log.h"

#include <cstdio>

#include "engine/messages.h"

namespace varnoke::gui {

void RunLog::Append(std::string_view text) {
  if (left_out_ == 0 && text_.size() + text.size() <= limit_) {
    text_.append(text);
    return;
  }
  if (left_out_ == 0) {
    // The last whole line that fits is the log's last.
    std::string_view fits = text.substr(0, limit_ - text_.size());
    size_t end = fits.rfind('\n');
    size_t kept = end == std::string_view::npos ? 0 : end + 1;
    if (kept == 0 && !text_.empty() && text_.back() != '\n') {
      // The log ends inside a line: that line's start goes too, so that the log ends whole.
      size_t start = text_.rfind('\n');
      size_t from = start == std::string::npos ? 0 : start + 1;
      left_out_ += text_.size() - from;
      text_.erase(from);
    }
    text_.append(text.substr(0, kept));
    text.remove_prefix(kept);
  }
  left_out_ += text.size();
}

std::string RunLog::Text() const {
  if (left_out_ == 0) return text_;
  char line[256];
  std::snprintf(line, sizeof line, msg::kLogCutFormat, static_cast<unsigned long long>(left_out_));
  return text_ + line;
}

void RunLog::Clear() {
  std::string().swap(text_);
  left_out_ = 0;
}

}  // namespace varnoke::gui
