// Where a byte of a script stands: the file it came from, its line and its column, found from
// a line index, and the same as counting the lines from the start of its file.
#include "engine/script/script_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/memory_platform.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

struct Part {
  std::string Name;
  std::string Text;
};

// The parts one after the other, each named from its first byte on.
ScriptBuffer Assembled(const std::vector<Part>& parts) {
  ScriptBuffer buffer;
  for (const Part& part : parts) {
    buffer.Origins.push_back({buffer.Data.size(), part.Name});
    buffer.Data.insert(buffer.Data.end(), part.Text.begin(), part.Text.end());
  }
  return buffer;
}

struct LocateCase {
  const char* Name;
  std::vector<Part> Parts;
  size_t Position;
  std::string Where;  // file:line:column
};

void PrintTo(const LocateCase& c, std::ostream* os) {
  *os << c.Name;
}

class LocateTest : public ::testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, NamesFileLineAndColumn) {
  const LocateCase& c = GetParam();
  EXPECT_EQ(FormatLocation(Locate(Assembled(c.Parts), c.Position)), c.Where);
}

const LocateCase kLocateCases[] = {
    {"the first byte", {{"a.txt", "ab\ncd"}}, 0, "a.txt:1:1"},
    {"the last byte", {{"a.txt", "ab\ncd"}}, 4, "a.txt:2:2"},
    {"after a last line without a line end", {{"a.txt", "ab\ncd"}}, 5, "a.txt:2:3"},
    {"after a last line end", {{"a.txt", "ab\n"}}, 3, "a.txt:2:1"},
    {"past the end the column goes on", {{"a.txt", "ab"}}, 10, "a.txt:1:11"},
    {"the CR of a CR LF", {{"a.txt", "ab\r\ncd"}}, 2, "a.txt:1:3"},
    {"the LF of a CR LF is on the same line", {{"a.txt", "ab\r\ncd"}}, 3, "a.txt:1:4"},
    {"after a CR LF", {{"a.txt", "ab\r\ncd"}}, 4, "a.txt:2:1"},
    {"a lone CR ends a line", {{"a.txt", "ab\rcd"}}, 3, "a.txt:2:1"},
    {"LF CR is two line ends", {{"a.txt", "a\n\rb"}}, 3, "a.txt:3:1"},
    {"a CR as the last byte ends a line", {{"a.txt", "ab\r"}}, 3, "a.txt:2:1"},
    {"a tab is one column", {{"a.txt", "x\n\t\tBYTE"}}, 4, "a.txt:2:3"},
    {"UTF-8 counts its bytes", {{"a.txt", "\xC3\xA9t\xC3\xA9=x"}}, 5, "a.txt:1:6"},
    {"an empty script", {{"a.txt", ""}}, 0, "a.txt:1:1"},
    {"no name", {{"", "a\nb"}}, 2, ":2:1"},
    {"the second file counts its own lines",
     {{"a.txt", "x\ny\n"}, {"b.txt", "p\nq"}},
     6,
     "b.txt:2:1"},
    {"the last byte of the first file", {{"a.txt", "x\ny"}, {"b.txt", "p"}}, 2, "a.txt:2:1"},
    {"the first byte of the second file", {{"a.txt", "x\ny"}, {"b.txt", "p"}}, 3, "b.txt:1:1"},
    {"a CR LF split between two files: the CR",
     {{"a.txt", "x\r"}, {"b.txt", "\ny"}},
     1,
     "a.txt:1:2"},
    {"a CR LF split between two files: the LF",
     {{"a.txt", "x\r"}, {"b.txt", "\ny"}},
     2,
     "b.txt:1:1"},
    {"a CR LF split between two files: after it",
     {{"a.txt", "x\r"}, {"b.txt", "\ny"}},
     3,
     "b.txt:2:1"},
    {"an empty file names nothing",
     {{"a.txt", "x\n"}, {"b.txt", ""}, {"c.txt", "y"}},
     2,
     "c.txt:1:1"},
    {"a long line over several blocks",
     {{"a.txt", "\n" + std::string(1500, 'x') + "\nz"}},
     1400,
     "a.txt:2:1400"},
    {"after a long line", {{"a.txt", "\n" + std::string(1500, 'x') + "\nz"}}, 1502, "a.txt:3:1"},
    {"many short lines", {{"a.txt", std::string(3000, '\n')}}, 2999, "a.txt:3000:1"},
};

INSTANTIATE_TEST_SUITE_P(Positions, LocateTest, ::testing::ValuesIn(kLocateCases),
                         testing::NameField());

// The location as the literal count gives it: every line end from the start of the byte's
// file up to the byte.
SourceLocation Counted(const ScriptBuffer& buffer, size_t position) {
  SourceLocation location;
  size_t start = 0;
  for (const ScriptOrigin& origin : buffer.Origins) {
    if (origin.Offset > position) break;
    start = origin.Offset;
    location.File = origin.Name;
  }
  size_t end = std::min(position, buffer.Data.size());
  size_t line_start = start;
  for (size_t i = start; i < end; ++i) {
    uint8_t c = buffer.Data[i];
    if (c == '\n' || (c == '\r' && (i + 1 >= buffer.Data.size() || buffer.Data[i + 1] != '\n'))) {
      ++location.Line;
      line_start = i + 1;
    }
  }
  location.Column = position - line_start + 1;
  return location;
}

// Texts of CR, LF, CR LF and other bytes over several blocks of the index, some cut into files
// at a block's edge and inside a CR LF; every position is where the count puts it.
TEST(LocateTest, AgreesWithCountingFromTheStart) {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  const char* pieces[] = {"\r", "\n", "\r\n", "\n\r", "x", "yz", "\t"};
  for (int round = 0; round < 6; ++round) {
    std::string text;
    while (text.size() < 2600) {
      const char* piece = pieces[next() % 7];
      // Some long lines, so that a line runs over whole blocks.
      text += round % 2 == 0 && next() % 50 == 0 ? std::string(700, 'w') : piece;
    }
    // Some end at a block's edge.
    if (round == 1 || round == 4) text.resize(round == 1 ? 1536 : 2048);
    text[511] = '\r';  // a CR LF over the first block's edge
    text[512] = '\n';
    std::vector<Part> parts;
    if (round < 2) {
      parts = {{"one.txt", text}};
    } else {
      // Cut at a block's edge, inside a CR LF, and somewhere else.
      size_t cuts[] = {512, 1024, static_cast<size_t>(1100 + 97 * round)};
      size_t from = 0;
      for (size_t cut : cuts) {
        parts.push_back({"part" + std::to_string(from) + ".txt", text.substr(from, cut - from)});
        from = cut;
      }
      parts.push_back({"last.txt", text.substr(from)});
    }
    ScriptBuffer buffer = Assembled(parts);
    for (size_t position = 0; position <= buffer.Size() + 1; ++position) {
      ASSERT_EQ(FormatLocation(Locate(buffer, position)), FormatLocation(Counted(buffer, position)))
          << "round " << round << ", position " << position;
    }
  }
}

// The index belongs to the bytes it was made from: a script loaded, appended to or replaced
// after a location was found is located anew.
TEST(LocateTest, FollowsTheScriptWhenItChanges) {
  testing::MemoryPlatform platform("/mod");
  platform.AddFile("/mod/a.txt", "one\ntwo\n");
  platform.AddFile("/mod/b.txt", std::string(600, '\n') + "four");
  platform.AddFile("/mod/c.txt", "x\r\ny\r\nz");
  ScriptBuffer buffer;
  ASSERT_FALSE(Failed(LoadScript(platform, "/mod/a.txt", "a.txt", buffer)));
  EXPECT_EQ(FormatLocation(Locate(buffer, 4)), "a.txt:2:1");
  ASSERT_FALSE(Failed(AppendFile(platform, "/mod/a.txt", "a2.txt", buffer)));
  EXPECT_EQ(FormatLocation(Locate(buffer, 12)), "a2.txt:2:1");
  ASSERT_FALSE(Failed(LoadScript(platform, "/mod/b.txt", "b.txt", buffer)));
  EXPECT_EQ(FormatLocation(Locate(buffer, 602)), "b.txt:601:3");
  // Bytes replaced in place, as many as before, then read again.
  std::string other = std::string(600, 'x') + "\nfou";
  buffer.Data.assign(other.begin(), other.end());
  StartReading(buffer);
  EXPECT_EQ(FormatLocation(Locate(buffer, 602)), "b.txt:2:2");
  ReleaseScript(buffer);
  EXPECT_EQ(FormatLocation(Locate(buffer, 0)), ":1:1");
  ASSERT_FALSE(Failed(LoadScript(platform, "/mod/c.txt", "c.txt", buffer)));
  EXPECT_EQ(FormatLocation(Locate(buffer, 6)), "c.txt:3:1");
}

}  // namespace
}  // namespace varnoke
