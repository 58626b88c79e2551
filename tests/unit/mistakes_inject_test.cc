// Mistakes in inject scripts and in the quotes of any script that used to pass without a word:
// a quote left open, a quote that closes a text early, a value cut to its width, a MaxSize
// that is no number, a Dispose range that can't be used or that appended segments lie on, a
// placement failure that named no segment, and a script saved as UTF-16 without its mark.
#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "support/memory_platform.h"
#include "support/mistake_case.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryPlatform;
using testing::MistakeCase;
using testing::TestFrontEnd;

const std::string kInjectBatch = "LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n";

std::string Image(size_t size = 16) {
  return std::string(size, '\xFF');
}

// text at the start of an image of size bytes.
std::string Patched(const std::string& text, size_t size = 16) {
  return text + Image(size > text.size() ? size - text.size() : 0);
}

MistakeCase Inject(const char* name, std::string script, std::string stderr_line, int status,
                   int strict_status, std::optional<std::string> bytes, MessageId id,
                   size_t image = 16) {
  MistakeCase c{name,
                {{"batch.txt", kInjectBatch}, {"game.bin", Image(image)}, {"inject.txt", script}},
                std::move(stderr_line),
                status,
                strict_status,
                "out.bin",
                std::move(bytes),
                id};
  return c;
}

// A text saved as UTF-16 without a byte order mark: every ASCII character beside a NUL byte.
std::string Utf16(const std::string& text, bool little) {
  std::string out;
  for (char c : text) {
    out += little ? std::string{c, '\0'} : std::string{'\0', c};
  }
  return out;
}

// Twelve segments, the last (number 11, 00B in the report) over its size limit.
std::string TwelveSegments() {
  std::string script;
  for (int i = 0; i < 11; ++i) script += "StartSeg S" + std::to_string(i) + "\nBYTE 1\nEndSeg\n";
  return script + "StartSeg Big $0 1\nWORD 1\nEndSeg\n";
}

const std::string kSwallowed = "HELLO\nBYTE 0\nEndSeg\nStartSeg B $10\nString BYE'";

const MistakeCase kCases[] = {
    // A quoted text over a line end: warned at its opening quote.
    Inject("an unclosed quote swallows the statements after it",
           "StartSeg A $0\nString 'HELLO\nBYTE 0\nEndSeg\nStartSeg B $10\nString 'BYE'\nEndSeg\n",
           "inject.txt:2:8: warning: the quoted text opened here runs over the end of its line "
           "and closes on line 6; the lines in between are part of the text",
           0, 1, Patched(kSwallowed, 64), MessageId::WarnQuoteOverLine, 64),
    Inject("an unclosed quote that runs to the end of the script",
           "StartSeg A $0\nBYTE 1\nString 'HELLO\nEndSeg\n",
           "inject.txt:3:8: warning: the quoted text opened here is never closed: it runs to the "
           "end of the script",
           1, 1, std::nullopt, MessageId::WarnQuoteToEnd),
    Inject("an unclosed quote where a statement is due", "StartSeg A $0\nBYTE 1\nEndSeg\n'oops\n",
           "inject.txt:4:1: warning: the quoted text opened here is never closed: it runs to the "
           "end of the script",
           0, 1, Patched("\x01"), MessageId::WarnQuoteToEnd),
    {"an unclosed quote in a batch script",
     {{"batch.txt", "Print 'hello\nPrint 'bye'\nCopy game.bin copy.bin\n"}, {"game.bin", "AB"}},
     "batch.txt:1:7: warning: the quoted text opened here runs over the end of its line and "
     "closes on line 2; the lines in between are part of the text",
     0,
     1,
     "copy.bin",
     "AB",
     MessageId::WarnQuoteOverLine},
    {"an unclosed quote in a batch script's last operand",
     {{"batch.txt", "Copy game.bin 'copy.bin\n"}, {"game.bin", "AB"}},
     "batch.txt:1:15: warning: the quoted text opened here is never closed: it runs to the end "
     "of the script",
     1,
     1,
     "copy.bin",
     std::nullopt,
     MessageId::WarnQuoteToEnd},
    // A quote inside a quoted text closes it.
    Inject("an apostrophe closes the text early", "StartSeg A $0\nString 'DON'T GO'\nEndSeg\n",
           "inject.txt:2:12: warning: this quote closes the quoted text early: what follows it is "
           "no longer quoted (a quote inside a quoted text is written \\')",
           0, 1, Patched("DONT"), MessageId::WarnQuoteInWord),
    Inject("an escaped apostrophe is part of the text",
           "StartSeg A $0\nString 'DON\\'T GO'\nEndSeg\n", "", 0, 0, Patched("DON'T GO"),
           MessageId::Plain),
    {"a quote that closes a batch operand early",
     {{"batch.txt", "Copy game.bin 'it's.bin'\n"}, {"game.bin", "AB"}},
     "batch.txt:1:18: warning: this quote closes the quoted text early",
     0,
     1,
     "its.bin'",
     "AB",
     MessageId::WarnQuoteInWord},
    // A batch command is warned of its operand's quotes before it acts on it: in strict mode
    // it writes nothing.
    {"a batch operand closed by the other quote",
     {{"batch.txt", "Copy game.bin \"copy.bin'\n"}, {"game.bin", "AB"}},
     "batch.txt:1:24: warning: the quoted text opened with \" ends at this '",
     0,
     1,
     "copy.bin",
     "AB",
     MessageId::WarnOtherQuote},
    // Values too wide for their statement.
    Inject("BYTE 300 is cut", "StartSeg A $0\nBYTE 300\nEndSeg\n",
           "inject.txt:2:6: warning: the value 300 ($12C) does not fit in a BYTE (0 to $FF, or "
           "-128 to -1); $2C is written",
           0, 1, Patched("\x2C"), MessageId::WarnValueTooWide),
    Inject("a label too far for a WORD",
           "Translate $0 $10 $1F0000\nStartSeg A $0\nT:\nWORD T\nEndSeg\n",
           "inject.txt:4:6: warning: the value 2031616 ($1F0000) does not fit in a WORD (0 to "
           "$FFFF, or -32768 to -1); $0000 is written",
           0, 1, Patched(std::string("\0\0", 2)), MessageId::WarnValueTooWide),
    Inject("a negative value below a BYTE's range", "StartSeg A $0\nBYTE 1, 0-129\nEndSeg\n",
           "inject.txt:2:9: warning: the value -129 ($FFFFFF7F) does not fit in a BYTE (0 to $FF, "
           "or -128 to -1); $7F is written",
           0, 1, Patched("\x01\x7F"), MessageId::WarnValueTooWide),
    Inject("values that fit their width as they are or as negative numbers",
           "StartSeg A $0 Little_Endian\nBYTE 255, 0-1, 0-128\nWORD $FFFF, 0-32768\n"
           "DWORD $FFFFFFFF\nEndSeg\n",
           "", 0, 0, Patched(std::string("\xFF\xFF\x80\xFF\xFF\x00\x80\xFF\xFF\xFF\xFF", 11)),
           MessageId::Plain),
    // Placement failures name the segment and the place of its StartSeg.
    Inject("a segment over its size limit", "StartSeg Big $0 2\nBYTE 1, 2, 3\nEndSeg\n",
           "inject.txt:1:10: segment 000 \"Big\" starts here", 1, 1, std::nullopt,
           MessageId::SegmentExceedsLimit),
    Inject("the twelfth segment over its size limit", TwelveSegments(),
           "inject.txt:34:10: segment 00B \"Big\" starts here", 1, 1, std::nullopt,
           MessageId::SegmentExceedsLimit),
    Inject("a fixed segment past MaxSize", "MaxSize $10\nStartSeg Far $E\nDWORD 1\nEndSeg\n",
           "inject.txt:2:10: segment 000 \"Far\" starts here", 1, 1, std::nullopt,
           MessageId::UnableToFit),
    Inject("an appended segment past MaxSize",
           "MaxSize $10\nStartSeg Fixed $0\nBYTE 1\nEndSeg\nStartSeg Tail\nDWORD 1\nEndSeg\n",
           "inject.txt:5:10: segment 001 \"Tail\" starts here", 1, 1, std::nullopt,
           MessageId::UnableToFit),
    Inject("an unnamed segment past MaxSize", "MaxSize $10\nStartSeg $E\nDWORD 1\nEndSeg\n",
           "inject.txt:2:10: segment 000 (unnamed) starts here", 1, 1, std::nullopt,
           MessageId::UnableToFit),
    Inject("a segment in a range past MaxSize",
           "MaxSize $10\nDispose $C $20\nStartSeg Over\nBYTE 1, 2, 3, 4, 5, 6\nEndSeg\n",
           "inject.txt:3:10: segment 000 \"Over\" starts here", 1, 1, std::nullopt,
           MessageId::UnableToFit),
    // MaxSize and Dispose.
    Inject("MaxSize with a word", "MaxSize foo\nStartSeg A $0\nBYTE 1\nEndSeg\n",
           "inject.txt:1:9: warning: \"foo\" is no number: MaxSize reads only a number literal, "
           "and this one is ignored",
           0, 1, Patched("\x01"), MessageId::WarnMaxSizeNotNumber),
    Inject("MaxSize with nothing", "MaxSize\nStartSeg A $0\nBYTE 1\nEndSeg\n",
           "inject.txt:1:1: warning: MaxSize has no number, and is ignored", 0, 1, Patched("\x01"),
           MessageId::WarnMaxSizeMissing),
    Inject("a Dispose range that ends before it starts",
           "StartSeg A $0\nBYTE 1\nEndSeg\nDispose $20 $10\n", "inject.txt:4:9: in \"Dispose\"", 1,
           1, std::nullopt, MessageId::DisposeEndsBeforeStart),
    Inject("a segment appended on a range past the image end",
           "Dispose $C $40\nStartSeg A\nDWORD 1\nEndSeg\nStartSeg B\n"
           "String '01234567890123456789012345678901234567890123456789012'\nEndSeg\n",
           "inject.txt:1:9: warning: the Dispose range $C - $40 reaches past the image end ($10): "
           "segment 1 \"B\" at $10 - $45 is appended at $10, on what the report lists as its "
           "unused space",
           0, 1,
           Image(12) + std::string("\0\0\0\x01", 4) +
               "01234567890123456789012345678901234567890123456789012",
           MessageId::WarnAppendedOverDispose),
    Inject("a range past the image end that holds what is put there",
           "Dispose $C $40\nStartSeg A\nDWORD 1\nEndSeg\n", "", 0, 0,
           Image(12) + std::string("\0\0\0\x01", 4), MessageId::Plain),
    // Scripts saved as UTF-16 without a byte order mark.
    Inject("an inject script in UTF-16 little-endian without its mark",
           Utf16("StartSeg A $0\r\nBYTE 7\r\nEndSeg\r\n", true), "", 0, 0, Patched("\x07"),
           MessageId::Plain),
    Inject("an inject script in UTF-16 big-endian without its mark",
           Utf16("StartSeg A $0\r\nBYTE 7\r\nEndSeg\r\n", false), "", 0, 0, Patched("\x07"),
           MessageId::Plain),
    {"a batch script in UTF-16 without its mark",
     {{"batch.txt", Utf16("Copy game.bin copy.bin\r\n", true)}, {"game.bin", "AB"}},
     "",
     0,
     0,
     "copy.bin",
     "AB",
     MessageId::Plain},
};

class InjectMistakeTest : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(InjectMistakeTest, IsReportedWithItsPlace) {
  testing::RunMistake(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Cases, InjectMistakeTest, ::testing::ValuesIn(kCases),
                         testing::NameField());

// Every pass reads the statements, but a quote left open is said once, whether the later passes
// take the statements from the counting pass or read the script again.
TEST(InjectMistakeTest, AQuoteOverALineIsWarnedOnce) {
  MemoryPlatform platform("/mod");
  platform.AddFile("/mod/batch.txt", kInjectBatch);
  platform.AddFile("/mod/game.bin", Image(64));
  platform.AddFile("/mod/inject.txt",
                   "StartSeg A $0\nString 'HELLO\nBYTE 0\nEndSeg\nStartSeg B $10\n"
                   "String 'BYE'\nEndSeg\n");
  TestFrontEnd front;
  Engine engine(front, platform);
  ASSERT_EQ(engine.RunBatchFile("batch.txt"), 0) << front.diagnostics;
  int warned = 0;
  for (const Diagnostic& d : front.records) warned += d.Id() == MessageId::WarnQuoteOverLine;
  EXPECT_EQ(warned, 1) << front.diagnostics;
}

}  // namespace
}  // namespace varnoke
