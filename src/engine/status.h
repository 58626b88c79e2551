// The result of every operation that can fail. A dropped result is a compile error.
#pragma once

namespace varnoke {

// Ok, or Failed after the failure has been reported (its message written).
enum class [[nodiscard]] Status{Ok, Failed};

// True for a failed result.
constexpr bool Failed(Status status) {
  return status != Status::Ok;
}

// Ok when condition holds, else Failed: for predicates that decide an operation's result.
constexpr Status StatusOf(bool condition) {
  return condition ? Status::Ok : Status::Failed;
}

}  // namespace varnoke
