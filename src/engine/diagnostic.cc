/*
 * Builds the user's words from message ids and values. AppendMessage walks a catalogue text, has
 * ReadConversion parse a printf-like conversion at a '%', and fills it with the next value through
 * AppendOne and FormatOne, which go by the type the value really holds. A PlatformReason among the
 * values goes through ReasonText, which may render further messages, so the two halves call each
 * other. RenderLines and RenderHelp put whole diagnostics together from these pieces. Nothing is
 * kept between calls: the two tables are constant, and they are indexed by the message id.
 */
#include "engine/diagnostic.h"

#include <charconv>
#include <cstring>

namespace varnoke {

namespace {

// Indexed by the numeric value of a MessageId, so the entries have to stand in the order of the
// enum's values.
constexpr const char* kTexts[] = {
#define VARNOKE_MESSAGE(name, text) text,
#include "engine/messages.inc"
#undef VARNOKE_MESSAGE
};

// Made from the same list as kTexts, so one index gives the text and the name of one message.
constexpr const char* kNames[] = {
#define VARNOKE_MESSAGE(name, text) #name,
#include "engine/messages.inc"
#undef VARNOKE_MESSAGE
};

// One conversion of a text: "%-08.3llX" gives its flags, width, precision and letter.
struct Conversion {
  bool Left = false;   // '-'
  bool Zero = false;   // '0'
  bool Plus = false;   // '+'
  bool Space = false;  // ' '
  size_t Width = 0;
  // Kept apart from a precision of 0, which cuts a text to nothing, while no precision leaves it
  // whole.
  std::optional<size_t> Precision;
  char Letter = 0;
};

// Reads a conversion after its '%' (the length letters are skipped: the value's own type
// decides). Returns where the text goes on.
const char* ReadConversion(const char* p, Conversion& c) {
  // Flags may come in any order and repeat. A '0' met here is a flag, so "%08d" gives Zero and a
  // Width of 8. A '#' is accepted and has no effect.
  for (;; ++p) {
    if (*p == '-') {
      c.Left = true;
    } else if (*p == '0') {
      c.Zero = true;
    } else if (*p == '+') {
      c.Plus = true;
    } else if (*p == ' ') {
      c.Space = true;
    } else if (*p != '#') {
      break;
    }
  }
  while (*p >= '0' && *p <= '9') c.Width = c.Width * 10 + static_cast<size_t>(*p++ - '0');
  if (*p == '.') {
    ++p;
    // A '.' with no digits after it gives a precision of 0, as in printf.
    size_t precision = 0;
    while (*p >= '0' && *p <= '9') precision = precision * 10 + static_cast<size_t>(*p++ - '0');
    c.Precision = precision;
  }
  while (*p != '\0' && std::strchr("hlLqjzt", *p) != nullptr) ++p;
  c.Letter = *p;
  // At the end of the text the pointer stays on the terminator, so that the loop in AppendMessage
  // stops there instead of reading past it.
  return *p == '\0' ? p : p + 1;
}

// Pads text to the conversion's width.
std::string Pad(std::string text, const Conversion& c, bool number) {
  // The width is a minimum: a longer text is not cut.
  if (text.size() >= c.Width) return text;
  size_t room = c.Width - text.size();
  if (c.Left) return text + std::string(room, ' ');
  // Zeros go between the sign and the digits: "-5" at width 5 becomes "-0005". A '-' flag has
  // already won above, and a precision turns zero padding off, so 7 under "%05.2d" gives three
  // spaces and "07".
  if (c.Zero && number && !c.Precision) {
    size_t sign = !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ') ? 1 : 0;
    return text.insert(sign, room, '0');
  }
  return std::string(room, ' ') + text;
}

std::string Digits(unsigned long long value, int base, bool upper) {
  // Room for 64 binary digits, so a 64-bit value fits in the bases used here. to_chars writes no
  // terminator, hence the string built from two pointers.
  char buffer[64];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
  std::string digits(buffer, result.ptr);
  if (upper) {
    for (char& d : digits) {
      if (d >= 'a' && d <= 'f') d = static_cast<char>(d - 'a' + 'A');
    }
  }
  return digits;
}

// Takes the sign apart from the magnitude, so that the lowest long long can be written too. The
// steps build outwards: digits, zeros for the precision, the sign, then the padding to the width.
std::string FormatNumber(const Conversion& c, bool negative, unsigned long long magnitude) {
  int base = 10;
  if (c.Letter == 'x' || c.Letter == 'X') base = 16;
  if (c.Letter == 'o') base = 8;
  std::string digits = Digits(magnitude, base, c.Letter == 'X');
  // The precision is a least number of digits. It is met before the sign goes in, so the sign is
  // not counted: -5 under "%.3d" gives "-005".
  if (c.Precision && digits.size() < *c.Precision) {
    digits.insert(0, *c.Precision - digits.size(), '0');
  }
  if (negative) {
    digits.insert(0, 1, '-');
  } else if (c.Plus) {
    digits.insert(0, 1, '+');
  } else if (c.Space) {
    digits.insert(0, 1, ' ');
  }
  return Pad(std::move(digits), c, true);
}

// A signed value for an unsigned conversion: as printf takes an int (32 bits) where it fits.
unsigned long long AsUnsigned(long long value) {
  // -1 under "%x" thus gives "ffffffff" and not sixteen digits. A value below the 32-bit range
  // keeps its 64 bits: -2147483649 gives "ffffffff7fffffff".
  if (value < 0 && value >= INT32_MIN) return static_cast<uint32_t>(static_cast<int32_t>(value));
  return static_cast<unsigned long long>(value);
}

// The letter picks the case and the held type decides within it. A value that does not suit a
// number conversion breaks out of the switch and is written as text below, so a wrong pairing
// still shows the value.
std::string FormatOne(const Conversion& c, const MessageArg& arg) {
  const bool is_signed = std::holds_alternative<long long>(arg);
  const bool is_unsigned = std::holds_alternative<unsigned long long>(arg);
  switch (c.Letter) {
    case 'd':
    case 'i':
      if (is_signed) {
        long long value = std::get<long long>(arg);
        // Negated as unsigned, because negating the lowest long long as signed would overflow.
        // That value gives 9223372036854775808 here.
        unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                                 : static_cast<unsigned long long>(value);
        return FormatNumber(c, value < 0, magnitude);
      }
      if (is_unsigned) return FormatNumber(c, false, std::get<unsigned long long>(arg));
      break;
    case 'u':
    case 'x':
    case 'X':
    case 'o':
      if (is_unsigned) return FormatNumber(c, false, std::get<unsigned long long>(arg));
      if (is_signed) return FormatNumber(c, false, AsUnsigned(std::get<long long>(arg)));
      break;
    case 'c':
      if (is_signed)
        return Pad(std::string(1, static_cast<char>(std::get<long long>(arg))), c, false);
      if (is_unsigned) {
        return Pad(std::string(1, static_cast<char>(std::get<unsigned long long>(arg))), c, false);
      }
      break;
    default:
      break;
  }
  // A text (or a value that suits no number conversion): as it is, cut to the precision.
  std::string text;
  if (const auto* s = std::get_if<std::string>(&arg)) {
    text = *s;
  } else if (const auto* reason = std::get_if<PlatformReason>(&arg)) {
    text = ReasonText(*reason);
  } else if (is_signed) {
    text = std::to_string(std::get<long long>(arg));
  } else {
    text = std::to_string(std::get<unsigned long long>(arg));
  }
  // The precision counts bytes, and it also cuts a number written as text: 12345 under "%.2s"
  // gives "12".
  if (c.Precision && text.size() > *c.Precision) text.resize(*c.Precision);
  return Pad(std::move(text), c, false);
}

// Appends one value under its conversion.
void AppendOne(std::string& out, const Conversion& c, const MessageArg& arg) {
  // The common case, a text as it is, goes straight in.
  if (const auto* s = std::get_if<std::string>(&arg);
      s != nullptr && c.Width == 0 && !c.Precision && (c.Letter == 's' || c.Letter == 'S')) {
    out += *s;
    return;
  }
  out += FormatOne(c, arg);
}

// The system's words, or the catalogue's when it gave none.
std::string SystemWords(const PlatformReason& reason, MessageId fallback) {
  if (!reason.SystemText.empty()) return reason.SystemText;
  if (reason.SystemCode != 0) {
    // With a code but no words from the system, the number is shown rather than the fallback, as
    // it tells more.
    return RenderMessage(
        Msg(MessageId::ReasonSystemCode, static_cast<long long>(reason.SystemCode)));
  }
  return MessageText(fallback);
}

// A kind without a text of its own, Special included, ends at KindSpecial.
MessageId KindId(FileKind kind) {
  switch (kind) {
    case FileKind::Folder:
      return MessageId::KindFolder;
    case FileKind::Fifo:
      return MessageId::KindFifo;
    case FileKind::CharacterDevice:
      return MessageId::KindCharacterDevice;
    case FileKind::BlockDevice:
      return MessageId::KindBlockDevice;
    case FileKind::Socket:
      return MessageId::KindSocket;
    case FileKind::Device:
      return MessageId::KindDevice;
    case FileKind::Special:
      break;
  }
  return MessageId::KindSpecial;
}

}  // namespace

// Gives "" and not null for an id outside the table, which lets callers read the result without a
// test.
const char* MessageText(MessageId id) {
  auto index = static_cast<size_t>(id);
  return index < std::size(kTexts) ? kTexts[index] : "";
}

const char* MessageName(MessageId id) {
  auto index = static_cast<size_t>(id);
  return index < std::size(kNames) ? kNames[index] : "";
}

std::string FormatLocation(const SourceLocation& location) {
  return location.File + ":" + std::to_string(location.Line) + ":" +
         std::to_string(location.Column);
}

namespace {

// Appends the message's text, filled, to out.
void AppendMessage(std::string& out, const Message& message) {
  size_t next = 0;
  for (const char* p = MessageText(message.Id); *p != '\0';) {
    const char* percent = std::strchr(p, '%');
    if (percent == nullptr) {
      out += p;
      break;
    }
    out.append(p, static_cast<size_t>(percent - p));
    // "%%" is handled before ReadConversion and takes no value.
    if (percent[1] == '%') {
      out.push_back('%');
      p = percent + 2;
      continue;
    }
    Conversion c;
    p = ReadConversion(percent + 1, c);
    // A conversion cut off by the end of the text, or one with no value left, writes nothing, and
    // the walk goes on behind it.
    if (c.Letter == '\0' || next >= message.Args.size()) continue;
    AppendOne(out, c, message.Args[next++]);
  }
}

}  // namespace

std::string RenderMessage(const Message& message) {
  std::string out;
  AppendMessage(out, message);
  return out;
}

// Codes that go through SystemWords prefer what the system said. The others use the catalogue's
// sentence and ignore the system's text, filled with Kind or Size where the sentence needs them.
// None and System fall through to the unknown reason, unless the system gave words or a code.
std::string ReasonText(const PlatformReason& reason) {
  switch (reason.Code) {
    case ReasonCode::NoSuchFile:
      return SystemWords(reason, MessageId::ReasonNoSuchFile);
    case ReasonCode::Folder:
      return MessageText(MessageId::ReasonFolder);
    case ReasonCode::NotRegular:
      return RenderMessage(Msg(MessageId::ReasonNotRegular, MessageText(KindId(reason.Kind))));
    case ReasonCode::Unreadable:
      return RenderMessage(
          Msg(MessageId::ReasonUnreadable, SystemWords(reason, MessageId::ReasonPermission)));
    case ReasonCode::Empty:
      return MessageText(MessageId::ReasonEmpty);
    case ReasonCode::RegularFile:
      return RenderMessage(Msg(MessageId::ReasonRegularFile, reason.Size));
    case ReasonCode::WriteProtected:
      return MessageText(MessageId::ReasonWriteProtected);
    case ReasonCode::LinkLoop:
      return MessageText(MessageId::ReasonLinkLoop);
    case ReasonCode::UnfollowableLink:
      return MessageText(MessageId::ReasonUnfollowableLink);
    case ReasonCode::HeldElsewhere:
      return MessageText(MessageId::ReasonHeldElsewhere);
    case ReasonCode::Permission:
      return SystemWords(reason, MessageId::ReasonPermission);
    case ReasonCode::IoError:
      return SystemWords(reason, MessageId::ReasonIoError);
    case ReasonCode::DiskFull:
      return SystemWords(reason, MessageId::ReasonDiskFull);
    case ReasonCode::System:
    case ReasonCode::None:
      break;
  }
  return SystemWords(reason, MessageId::ReasonUnknown);
}

// A diagnostic with no message at all answers Plain.
MessageId Diagnostic::Id() const {
  if (!Lines.empty()) return Lines.front().Id;
  if (What) return What->Id;
  return Detail ? Detail->Id : MessageId::Plain;
}

std::string RenderLines(const Diagnostic& diagnostic) {
  std::string text;
  for (const Message& line : diagnostic.Lines) {
    std::string rendered = RenderMessage(line);
    text += rendered;
    // An empty message still gives an empty line, and a text that brings its own line feed gets no
    // second one.
    if (rendered.empty() || rendered.back() != '\n') text.push_back('\n');
  }
  return text;
}

std::string RenderHelp(const Diagnostic& diagnostic) {
  std::string help;
  if (diagnostic.Place) help = FormatLocation(*diagnostic.Place);
  bool said = false;  // whether anything follows the place yet
  if (diagnostic.What) {
    if (!help.empty()) help += ": ";
    if (diagnostic.Level == Severity::Warning && diagnostic.Lines.empty()) {
      AppendMessage(help, Msg(MessageId::DiagnosticWarning, RenderMessage(*diagnostic.What)));
    } else {
      AppendMessage(help, *diagnostic.What);
    }
    said = true;
  }
  if (diagnostic.Detail) {
    // said covers a What that rendered to an empty text without a place: the separator is still
    // written.
    if (said || !help.empty()) help += ": ";
    AppendMessage(help, *diagnostic.Detail);
  }
  // With nothing to say, the callers are left out too. A place alone is enough to go on.
  if (help.empty()) return help;
  help.push_back('\n');
  for (const SourceLocation& caller : diagnostic.Callers) {
    // No line feed is added here, so the CalledFrom text has to end its own line.
    help += RenderMessage(Msg(MessageId::CalledFrom, FormatLocation(caller)));
  }
  return help;
}

}  // namespace varnoke
