// Diagnostics: what the engine tells the user about a run (an error, a warning, a note) as a
// record that the front end renders through the catalogue: a message id with the values that
// fill it, its severity and its place in a script with the chain of batch scripts that ran it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "engine/messages.h"
#include "engine/platform.h"

namespace varnoke {

enum class Severity : uint8_t { Error, Warning, Note };

// A place in a script: the file as messages name it, and the line and column of a byte (both
// from 1).
struct SourceLocation {
  std::string File;
  size_t Line = 1;
  size_t Column = 1;
  bool operator==(const SourceLocation&) const = default;
};

// "file:line:column", as compilers write it.
std::string FormatLocation(const SourceLocation& location);

// One value that fills a conversion of a catalogue text: a text, a number (a character for
// %c), or a platform's reason, which is worded through the catalogue (for %s).
using MessageArg = std::variant<std::string, long long, unsigned long long, PlatformReason>;

// A catalogue text and the values for its conversions, in order.
struct Message {
  MessageId Id = MessageId::Plain;
  std::vector<MessageArg> Args;
};

namespace detail {
template <typename T>
MessageArg ToArg(T&& value) {
  using V = std::decay_t<T>;
  if constexpr (std::is_same_v<V, PlatformReason>) {
    return MessageArg(std::forward<T>(value));
  } else if constexpr (std::is_same_v<V, bool>) {
    static_assert(!std::is_same_v<V, bool>, "a message takes no bool");
    return {};
  } else if constexpr (std::is_integral_v<V> && std::is_signed_v<V>) {
    return MessageArg(static_cast<long long>(value));
  } else if constexpr (std::is_integral_v<V>) {
    return MessageArg(static_cast<unsigned long long>(value));
  } else if constexpr (std::is_same_v<V, std::string>) {
    return MessageArg(std::string(std::forward<T>(value)));  // moved when it may be
  } else {
    return MessageArg(std::string(std::string_view(value)));
  }
}
}  // namespace detail

// A message with its values: Msg(MessageId::CantFindFileLoad, path).
template <typename... A>
Message Msg(MessageId id, A&&... args) {
  Message message{id, {}};
  message.Args.reserve(sizeof...(args));
  (message.Args.push_back(detail::ToArg(std::forward<A>(args))), ...);
  return message;
}

// A plain line of text (MessageId::Plain).
inline Message PlainLine(std::string text) {
  return Msg(MessageId::Plain, std::move(text));
}

struct Diagnostic {
  Severity Level = Severity::Error;
  // The system's own lines that state it (standard output in the console program), each a
  // line of its own; empty for one told only as help for people.
  std::vector<Message> Lines;
  // Help for people (standard error in the console program): what it is about at Place...
  std::optional<Message> What;
  // ...and the file tried and why it can't be used, or what the system said.
  std::optional<Message> Detail;
  // Where the script was; none for what belongs to no place of a script.
  std::optional<SourceLocation> Place;
  // The batch scripts that ran the one at Place, innermost first: each at its RunBatch.
  std::vector<SourceLocation> Callers;

  // The id that names it: its first line's, else its help's.
  MessageId Id() const;
};

// A message's text with its values filled in. A value that does not suit its conversion is
// written as it is; a conversion without a value is left out.
std::string RenderMessage(const Message& message);
// A platform's reason in words: the catalogue's sentence, or the system's own words.
std::string ReasonText(const PlatformReason& reason);
// The system's own lines of a diagnostic, each ending with a line feed ("" when it has none).
std::string RenderLines(const Diagnostic& diagnostic);
// The help for people of a diagnostic: "<place>: [warning: ]<what>[: <detail>]" and a line
// "  called from <place>" for each caller; "" when it has none. A warning that has lines of its
// own is stated by them: its help only places it.
std::string RenderHelp(const Diagnostic& diagnostic);

}  // namespace varnoke
