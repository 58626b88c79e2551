// The catalogue: every text the engine and its front ends show, each in one place, exactly as
// the system prints it (messages.inc lists them). Each has an id, which diagnostics carry, and a
// constant, msg::k<Name>. Printf-style formats are filled with Format (engine/output.h) or, in
// a diagnostic, by RenderMessage (engine/diagnostic.h).
#pragma once

#include <cstdint>

#include "engine/version.h"

namespace varnoke {

enum class MessageId : uint16_t {
#define VARNOKE_MESSAGE(name, text) name,
#include "engine/messages.inc"
#undef VARNOKE_MESSAGE
};

namespace msg {
#define VARNOKE_MESSAGE(name, text) inline constexpr const char k##name[] = text;
#include "engine/messages.inc"
#undef VARNOKE_MESSAGE
}  // namespace msg

// The text of a message, as the catalogue holds it.
const char* MessageText(MessageId id);
// The name of a message ("CantFindFileLoad"), for tests and tools that list them.
const char* MessageName(MessageId id);

}  // namespace varnoke
