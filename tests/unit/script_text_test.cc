// Scripts as editors save them: UTF-8 with or without a byte order mark, UTF-16 with one.
#include "engine/script/script_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
  // The iterator pair copies every byte, NULs included, which UTF-16 text is full of.
  return {text.begin(), text.end()};
}

// text (ASCII and é) as UTF-16 with its byte order mark.
std::string Utf16(const std::u16string& text, bool little) {
  std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
  // Goes by code units, not characters: U+1F600 is already the pair D83D DE00 in the string and
  // comes out little-endian as 3D D8 00 DE. A lone surrogate passes through unchanged, as its case
  // needs.
  for (char16_t unit : text) {
    char low = static_cast<char>(unit & 0xFF);
    char high = static_cast<char>(unit >> 8);
    // The braces build a string of exactly two characters, so a zero half is kept: é is E9 00
    // little-endian and 00 E9 big-endian.
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

struct TextCase {
  const char* Name;
  std::string File;
  std::string Text;  // the UTF-8 text read from it; empty with a Why
  // Empty when decoding must succeed, otherwise the exact message; an empty Text alone does not
  // mean failure, as the lone byte order mark shows.
  std::string Why;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.Name;
}

// Without a mark the bytes are left alone, even an E9 that is not valid UTF-8. The lone surrogate
// becomes EF BF BD, the replacement character, and the b after it survives; that literal is split
// because \xBD would otherwise take the b as another hex digit.
const TextCase kTextCases[] = {
    {"plain bytes stay as they are", "Print a\r\n", "Print a\r\n", ""},
    {"ANSI bytes stay as they are", "Print \xE9\r\n", "Print \xE9\r\n", ""},
    {"a UTF-8 byte order mark is dropped", "\xEF\xBB\xBFPrint a\n", "Print a\n", ""},
    {"UTF-16 little-endian", Utf16(u"Print \u00e9t\u00e9\r\n", true), "Print \xC3\xA9t\xC3\xA9\r\n",
     ""},
    {"UTF-16 big-endian", Utf16(u"Print a\n", false), "Print a\n", ""},
    {"UTF-16 with a character outside the first plane", Utf16(u"Print \U0001F600\n", true),
     "Print \xF0\x9F\x98\x80\n", ""},
    {"UTF-16 with a lone surrogate", Utf16(std::u16string(u"a") + char16_t{0xD800} + u"b", true),
     "a\xEF\xBF\xBD"
     "b",
     ""},
    {"UTF-16 of an odd length", std::string("\xFF\xFEP\0r\0i", 7), "",
     "it is UTF-16 text with an odd number of bytes; save it again as UTF-8 (or ANSI)"},
    {"a byte order mark alone", "\xFF\xFE", "", ""},
};

// The cases run under the name Files/ScriptTextTest, so the plain tests below can share the name
// without sharing this fixture.
class ScriptTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ScriptTextTest, DecodesToUtf8) {
  const TextCase& c = GetParam();
  std::vector<uint8_t> bytes = Bytes(c.File);
  std::optional<Message> why;
  Status decoded = DecodeScript(bytes, why);
  EXPECT_EQ(Failed(decoded), !c.Why.empty());
  // Compared for every case, so a successful decode must also leave the message unset.
  EXPECT_EQ(why ? RenderMessage(*why) : std::string(), c.Why);
  // Decoding works in place, and what a failed one leaves in the bytes is not checked.
  if (c.Why.empty()) {
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Text);
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ScriptTextTest, ::testing::ValuesIn(kTextCases),
                         testing::NameField());

// Batch and inject scripts saved by Windows editors run like plain ones.
TEST(ScriptTextTest, BatchAndInjectScriptsInEveryEncodingRun) {
  testing::MemoryPlatform platform("/mod");
  platform.AddFile("/mod/batch.txt",
                   "\xEF\xBB\xBFPrint start\r\nRunBatch inner.txt\r\n"
                   "LoadInject a.txt\r\nAddInject b.txt\r\nRunInject out.bin\r\n");
  platform.AddFile("/mod/inner.txt", Utf16(u"Print inner\r\n", true));
  platform.AddFile("/mod/a.txt", Utf16(u"StartSeg $0\r\nBYTE 1\r\n", false));
  // Added behind a.txt, this file has its mark in the middle of the joined script, so marks and
  // encodings must be handled file by file. The segment opened in a.txt closes only here.
  platform.AddFile("/mod/b.txt", "\xEF\xBB\xBFString 'x'\r\nEndSeg\r\n");
  testing::TestFrontEnd front;
  Engine engine(front, platform);
  EXPECT_EQ(engine.RunBatchFile("batch.txt"), 0) << front.output << front.diagnostics;
  EXPECT_EQ(front.output, "start\ninner\n");
  // BYTE 1 gives the 01 and String 'x' the letter, one from each inject file.
  EXPECT_EQ(platform.File("/mod/out.bin"), std::string("\x01x", 2));
}

TEST(ScriptTextTest, AnUnreadableUtf16ScriptSaysHowToSaveIt) {
  testing::MemoryPlatform platform("/mod");
  platform.AddFile("/mod/batch.txt", "RunBatch odd.txt\n");
  // One byte after the mark is half a code unit.
  platform.AddFile("/mod/odd.txt", std::string("\xFF\xFEP", 3));
  testing::TestFrontEnd front;
  Engine engine(front, platform);
  engine.RunBatchFile("batch.txt");
  EXPECT_EQ(front.output, "Can't find Batch file \"odd.txt\"\n");
  // The user's output names the file as the script wrote it, while the reason goes to the
  // diagnostics with the full path. Column 10 is where the operand starts, after the nine
  // characters of "RunBatch ".
  EXPECT_EQ(front.diagnostics,
            "batch.txt:1:10: in \"RunBatch\": /mod/odd.txt: it is UTF-16 text with an odd number "
            "of bytes; save it again as UTF-8 (or ANSI)\n");
}

}  // namespace
}  // namespace varnoke
