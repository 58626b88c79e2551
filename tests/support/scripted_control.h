// A user at the input line of a running command, for tests: types text once the command's
// output shows a cue, ends the input or stops the command once it shows another, and may paste
// without end. Deterministic: everything it does waits on what the command wrote.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform.h"

namespace varnoke::testing {

class ScriptedControl : public CommandControl {
 public:
  // output: what the command wrote so far (the test's capture appends to it).
  explicit ScriptedControl(const std::string& output) : output_(output) {}

  void Started() override { ++started; }
  void Ended() override {
    if (started > 0) ++ended;
  }
  bool TakeInput(std::string& input) override {
    ++takes;
    while (next_typed_ < typed.size() && Shows(typed[next_typed_].first)) {
      input += typed[next_typed_++].second;
    }
    if (flood_on && Shows(*flood_on)) {
      input.append(flood, 'z');
      ++flood_takes;
    }
    return end_on && Shows(*end_on) && next_typed_ == typed.size();
  }
  bool StopRequested() override {
    return stop_on && Shows(*stop_on) && flood_takes >= flood_takes_before_stop;
  }

  // Texts typed, each once the output shows its cue (in order).
  std::vector<std::pair<std::string, std::string>> typed;
  // The input ends once the output shows this and everything was typed.
  std::optional<std::string> end_on;
  // The stop comes once the output shows this (and the paste below is done).
  std::optional<std::string> stop_on;
  // From when the output shows this, every look at the input hands over flood more bytes; the
  // stop waits for flood_takes_before_stop of them.
  std::optional<std::string> flood_on;
  size_t flood = 0;
  size_t flood_takes_before_stop = 0;

  int started = 0;         // Started calls
  int ended = 0;           // Ended calls that came after a Started
  size_t takes = 0;        // TakeInput calls
  size_t flood_takes = 0;  // TakeInput calls that pasted

 private:
  bool Shows(const std::string& cue) const { return output_.find(cue) != std::string::npos; }

  const std::string& output_;
  size_t next_typed_ = 0;
};

}  // namespace varnoke::testing
