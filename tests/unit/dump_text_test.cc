// Table files in injects (Table and String) and DumpText, run through whole batch scripts on
// the in-memory platform: the bytes written, the records of faults, and the dump that injects
// back to the very bytes it was read from.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/diagnostic.h"
#include "engine/engine.h"
#include "engine/messages.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::MemoryPlatform;
using testing::TestFrontEnd;

// The letters keep their ASCII values, so expected bytes can mostly be read as text. Tests rely on
// what is absent too: Z, the double quote and byte 07 have no entry. The line for 20 ends in a
// blank that is the character itself and must not be trimmed.
const char kFont[] =
    "; letters, a blank, two control codes and the end token\n"
    "41=A\n42=B\n43=C\n44=D\n45=E\n48=H\n49=I\n4C=L\n4F=O\n52=R\n57=W\n20= \n"
    "$F0=[br]\n$F1=[wait]\n/FF=<end>\n";

// The result goes to out.bin and not over game.bin, so a missing out.bin proves that a failed
// inject wrote nothing.
const char kInjectBatch[] = "LoadFile game.bin\nLoadInject inject.txt\nRunInject out.bin\n";

// A mod folder in memory with the engine that runs its batch scripts.
class TextRun {
 public:
  TextRun() { platform.AddFolder("/mod"); }
  void Add(const std::string& name, const std::string& bytes) {
    platform.AddFile("/mod/" + name, bytes);
  }
  // Stores the script under a fixed name and runs it with this object's one engine. The result is
  // 0 for a batch that went through and 1 in the tests where an error stops it.
  int Run(const std::string& batch) {
    Add("batch.txt", batch);
    return engine.RunBatchFile("batch.txt");
  }
  std::string File(const std::string& name) const {
    // A missing file gives a marker instead of an empty string, so it can't be mistaken for a file
    // of no bytes.
    return platform.File("/mod/" + name).value_or("<none>");
  }
  // The first record of that id, or null.
  const Diagnostic* Record(MessageId id) const {
    for (const Diagnostic& d : front.records) {
      if (d.Id() == id) return &d;
    }
    return nullptr;
  }

  // The order of these members matters: the engine is built from the other two, so they must be
  // constructed before it and destroyed after it.
  MemoryPlatform platform{"/mod"};
  TestFrontEnd front;
  Engine engine{front, platform};
};

struct InjectCase {
  const char* Name;
  std::string Script;
  std::string Written;  // the first bytes of out.bin (the rest of the 16 dots stay)
};

class TableInjectCases : public ::testing::TestWithParam<InjectCase> {};

TEST_P(TableInjectCases, WriteTheBytes) {
  const InjectCase& c = GetParam();
  TextRun run;
  run.Add("game.bin", std::string(16, '.'));
  run.Add("font.tbl", kFont);
  run.Add("other.tbl", "61=A\n/00=<end>\n");
  run.Add("inject.txt", c.Script);
  ASSERT_EQ(run.Run(kInjectBatch), 0) << run.front.output << run.front.diagnostics;
  // Pads the expected bytes with the dots of game.bin to 16, which also checks that nothing behind
  // the text was touched. A row may expect at most 16 bytes, or the subtraction would wrap round.
  std::string expected = c.Written + std::string(16 - c.Written.size(), '.');
  EXPECT_EQ(run.File("out.bin"), expected);
}

// Literals are split after some escapes because \x takes every hex digit that follows, so \xf0
// directly before ABBA would swallow letters. Rows with a zero byte give their length, or the
// string would end there. In the floating case the free room starts at $8; AB[br] and its end
// token take 4 bytes, so After is $C, the WORD at 0 reads 00 0C, and EE is the 13th byte.
INSTANTIATE_TEST_SUITE_P(
    Cases, TableInjectCases,
    ::testing::Values(
        InjectCase{"a string through the table, its end token after it",
                   "Table \"font.tbl\"\nStartSeg $0\nString \"HI[br]ABBA\"\nEndSeg\n",
                   "HI\xf0"
                   "ABBA\xff"},
        InjectCase{"raw bytes and a control code",
                   "Table font.tbl\nStartSeg $0\nString '[$0102][wait]'\nEndSeg\n",
                   "\x01\x02\xf1\xff"},
        InjectCase{
            "a Table without a name goes back to plain bytes",
            "Table \"font.tbl\"\nStartSeg $0\nString \"A\"\nTable\nString \"A[br]\"\nEndSeg\n",
            "A\xff"
            "A[br]"},
        InjectCase{"the table holds until the next Table",
                   "Table font.tbl\nStartSeg $0\nString A\nEndSeg\nStartSeg $4\nString B\n"
                   "Table other.tbl\nString A\nEndSeg\n",
                   std::string("A\xff..B\xff"
                               "a\x00",
                               8)},
        InjectCase{"a script without Table writes brackets as they stand",
                   "StartSeg $0\nString \"[br][$41]\"\nEndSeg\n", "[br][$41]"},
        InjectCase{"an empty text writes the end token",
                   "Table font.tbl\nStartSeg $1\nString \"\"\nEndSeg\n", ".\xff"},
        // Sized as it is written: the label after the text is where the emission puts it.
        InjectCase{"a floating string sized by its encoding",
                   "Table font.tbl\nDispose $8 $10\nStartSeg $0\nWORD After\nEndSeg\n"
                   "StartSeg\nString \"AB[br]\"\nAfter:\nBYTE $EE\nEndSeg\n",
                   std::string("\x00\x0c......AB\xf0\xff\xee", 13)}),
    testing::NameField());

TEST(TableInject, AMissingCharacterIsAnErrorAtTheStatement) {
  TextRun run;
  run.Add("game.bin", std::string(16, '.'));
  run.Add("font.tbl", kFont);
  run.Add("inject.txt",
          "Table \"font.tbl\"\nStartSeg $0\nString \"HELLO\"\n  String \"HI Z\"\nEndSeg\n");
  EXPECT_EQ(run.Run(kInjectBatch), 1);
  const Diagnostic* d = run.Record(MessageId::TableNoEntry);
  // An ASSERT, because the lines below read through the pointer.
  ASSERT_NE(d, nullptr) << run.front.output << run.front.diagnostics;
  EXPECT_EQ(d->Level, Severity::Error);
  ASSERT_FALSE(d->Lines.empty());
  EXPECT_EQ(RenderMessage(d->Lines[0]), "Table \"font.tbl\" has no entry for \"Z\" (U+005A)\n");
  ASSERT_TRUE(d->Place.has_value());
  EXPECT_EQ(d->Place->Line, 4u);
  EXPECT_EQ(d->Place->Column, 10u);  // the String's operand
  ASSERT_TRUE(d->What.has_value());
  EXPECT_EQ(RenderMessage(*d->What), "in \"String\" of segment 0");
  EXPECT_EQ(run.File("out.bin"), "<none>");
}

struct TableFault {
  const char* Name;
  std::string Table;  // font.tbl; "<none>": no such file
  std::string Script;
  MessageId Id;
  std::string Line;  // the record's first line
  size_t At;         // the line of the inject script it is placed at
};

class TableFaults : public ::testing::TestWithParam<TableFault> {};

TEST_P(TableFaults, AreReportedAtTheirStatement) {
  const TableFault& c = GetParam();
  TextRun run;
  run.Add("game.bin", std::string(16, '.'));
  // The marker leaves the file out of the folder altogether; an empty table file would be another
  // case.
  if (c.Table != "<none>") run.Add("font.tbl", c.Table);
  run.Add("inject.txt", c.Script);
  EXPECT_EQ(run.Run(kInjectBatch), 1);
  // Looks for the expected id among all the records, so another record before or after it does not
  // fail the row.
  const Diagnostic* d = run.Record(c.Id);
  ASSERT_NE(d, nullptr) << run.front.output << run.front.diagnostics;
  ASSERT_FALSE(d->Lines.empty());
  EXPECT_EQ(RenderMessage(d->Lines[0]), c.Line);
  ASSERT_TRUE(d->Place.has_value());
  EXPECT_EQ(d->Place->Line, c.At);
  EXPECT_EQ(run.File("out.bin"), "<none>");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableFaults,
    ::testing::Values(
        TableFault{"no such table file", "<none>",
                   "StartSeg $0\nBYTE 1\nEndSeg\nTable \"font.tbl\"\n",
                   MessageId::CantFindTableFile, "Can't find Table file \"font.tbl\"\n", 4},
        TableFault{"a line that is no entry", "41=A\n\nA=41\n", "Table font.tbl\n",
                   MessageId::TableLineNotEntry,
                   "Table file \"font.tbl\", line 3: not an entry: \"A=41\"\n", 1},
        TableFault{"a control code the table lacks", kFont,
                   "Table font.tbl\nStartSeg $0\nString \"A[end]\"\nEndSeg\n",
                   MessageId::TableNoControl, "Table \"font.tbl\" has no control code [end]\n", 3},
        TableFault{"a code left open", kFont,
                   "Table font.tbl\nStartSeg $0\nString \"A[br\"\nEndSeg\n",
                   MessageId::TableUnclosedCode, "\"[br\" is not closed by \"]\"\n", 3}),
    testing::NameField());

// A '\\' in a quoted table file name escapes the letter after it, as in an include's name:
// said, since the file then looked for is another one.
TEST(TableInject, WarnsOfAnEscapeInTheFileName) {
  TextRun run;
  run.Add("game.bin", std::string(16, '.'));
  // The file is there under the path the script seems to name, so the failure comes from the
  // backslash and not from a missing font.
  run.Add("fonts/main.tbl", kFont);
  run.Add("inject.txt", "Table 'fonts\\main.tbl'\nStartSeg $0\nString A\nEndSeg\n");
  EXPECT_EQ(run.Run(kInjectBatch), 1);
  const Diagnostic* warned = run.Record(MessageId::WarnEscape);
  ASSERT_NE(warned, nullptr) << run.front.diagnostics;
  ASSERT_TRUE(warned->Place.has_value());
  EXPECT_EQ(warned->Place->Line, 1u);
  // The warning does not take the place of the error: both are recorded, and the batch ends with
  // 1.
  EXPECT_NE(run.Record(MessageId::CantFindTableFile), nullptr) << run.front.diagnostics;
}

// Every pass goes through the Table statements; the file is read once a run all the same.
TEST(TableInject, ReadsEachTableFileOnceARun) {
  TextRun run;
  run.Add("game.bin", std::string(16, '.'));
  run.Add("font.tbl", kFont);
  // Names the table twice with a bare Table between, so a return to the same file is covered as
  // well as repeated passes. The bytes are A and FF, then a plain A without end token, then B and
  // FF.
  run.Add("inject.txt",
          "Table font.tbl\nStartSeg $0\nString A\nTable\nString A\nTable font.tbl\nString B\n"
          "EndSeg\n");
  ASSERT_EQ(run.Run(kInjectBatch), 0) << run.front.diagnostics;
  EXPECT_EQ(run.File("out.bin").substr(0, 5),
            "A\xff"
            "AB\xff");
  size_t reads = 0;
  // The comparison adds 1 for a matching path and 0 for another.
  for (const MemoryPlatform::Read& read : run.platform.reads) reads += read.Path == "/mod/font.tbl";
  EXPECT_EQ(reads, 1u);
}

// --- DumpText ---

void Put(std::string& image, uint64_t at, uint32_t value, uint8_t bytes, bool little) {
  for (uint8_t b = 0; b < bytes; ++b) {
    // Little-endian puts the lowest byte first, big-endian the highest: $40 in three bytes is 40
    // 00 00 or 00 00 40. The cast keeps the low eight bits, and bits above the given width are
    // dropped, which the negative bases rely on.
    uint32_t shift = 8 * (little ? b : bytes - 1 - b);
    image[at + b] = static_cast<char>(value >> shift);
  }
}

// Base is what must be added to a stored pointer to get its file offset, and BaseOperand is the
// same number as the script spells it; the two must agree. A negative base is held modulo 2^32:
// 0-$8000 is 0xFFFF8000, and offset $40 is then stored as $8040.
struct FormCase {
  const char* Word;
  uint8_t Bytes;
  bool Little;
  uint32_t Base;
  const char* BaseOperand;
};

// A small image: a pointer table at $10 of six pointers (one shared, one past the end of the
// file), strings from $40 with a byte the table lacks, a quote and an empty string.
std::string DumpImage(const FormCase& c) {
  // The filler byte has no entry in kFont and is not the end token, so a string read too far would
  // show up in the dump as raw bytes.
  std::string image(0x100, '\x5a');
  const std::pair<uint32_t, std::string> strings[] = {
      {0x40, "HELLO\xf0WORLD\xff"},
      {0x50, "HI\x07\"\xf1\xff"},
      {0x60, "\xff"},
      {0x70, "BED\xff"},
  };
  // Replaces as many bytes as it inserts, so the image keeps its size and the later strings their
  // offsets.
  for (const auto& [at, bytes] : strings) image.replace(at, bytes.size(), bytes);
  // The third pointer repeats the first, and $1000 lies beyond the $100 bytes of the image.
  const uint32_t offsets[] = {0x40, 0x50, 0x40, 0x1000, 0x60, 0x70};
  // With the widest form the table ends at $10 + 6 * 4 = $28, still clear of the first string at
  // $40.
  for (size_t i = 0; i < 6; ++i) {
    Put(image, 0x10 + i * c.Bytes, offsets[i] - c.Base, c.Bytes, c.Little);
  }
  return image;
}

class DumpForms : public ::testing::TestWithParam<FormCase> {};

// The script dumped from game.bin is injected into that same image, so equal bytes alone would
// also come from a dump that writes nothing. The searches in the script's text rule that out.
TEST_P(DumpForms, InjectBackToTheSameBytes) {
  const FormCase& c = GetParam();
  TextRun run;
  std::string image = DumpImage(c);
  run.Add("game.bin", image);
  run.Add("font.tbl", kFont);
  std::string batch = std::string("LoadFile game.bin\nDumpText $10 6 ") + c.Word + " " +
                      c.BaseOperand + " font.tbl dumped.inj\n" +
                      "LoadInject dumped.inj\nRunInject out.bin\n";
  ASSERT_EQ(run.Run(batch), 0) << run.front.output << run.front.diagnostics;
  EXPECT_EQ(run.File("out.bin"), image) << run.File("dumped.inj");
  std::string script = run.File("dumped.inj");
  EXPECT_NE(script.find("\nTable \"font.tbl\"\n"), std::string::npos) << script;
  EXPECT_NE(script.find("String \"HELLO[br]WORLD\""), std::string::npos) << script;
  // Bytes 07 and 22 have no entry and stand side by side, so they share one bracket. The quote
  // could not stand as itself inside the quoted text.
  EXPECT_NE(script.find("String \"HI[$0722][wait]\""), std::string::npos) << script;
  EXPECT_NE(script.find("String \"\""), std::string::npos) << script;
  // Pointers to one string share its label: four strings, four segments beside the table's.
  size_t segments = 0;
  // The newline in front ties the match to the start of a line, so a StartSeg inside a comment is
  // not counted.
  for (size_t at = script.find("\nStartSeg $"); at != std::string::npos;
       at = script.find("\nStartSeg $", at + 1)) {
    ++segments;
  }
  EXPECT_EQ(segments, 5u) << script;
  EXPECT_NE(script.find("StartSeg $40 Str_0000\n"), std::string::npos) << script;
  // A label is numbered by the first pointer to its string. Pointer 2 repeats pointer 0, so the
  // number 2 is left out and the later labels are not moved up.
  EXPECT_EQ(script.find("Str_0002"), std::string::npos) << script;
  // The old text, for a translation that makes the strings floating.
  EXPECT_NE(script.find("; Dispose $40 $4C\n; Dispose $50 $56\n; Dispose $60 $61\n"),
            std::string::npos)
      << script;
  // The second number is one past the last byte: BED and its end token take 4 bytes from $70,
  // which gives $74. In the same way HELLO[br]WORLD takes 12 bytes with its end token, from $40 to
  // $4C.
  EXPECT_NE(script.find("; Dispose $70 $74\n"), std::string::npos) << script;
}

INSTANTIATE_TEST_SUITE_P(Forms, DumpForms,
                         ::testing::Values(FormCase{"16LE", 2, true, 0, "0"},
                                           FormCase{"16BE", 2, false, 0x20, "$20"},
                                           FormCase{"16LE", 2, true, 0xFFFF8000u, "0-$8000"},
                                           FormCase{"24LE", 3, true, 0xFF400000u, "0-$C00000"},
                                           FormCase{"24BE", 3, false, 0, "0"},
                                           FormCase{"32LE", 4, true, 0xF8000000u, "$F8000000"},
                                           FormCase{"32BE", 4, false, 0x30, "$30"}),
                         [](const ::testing::TestParamInfo<FormCase>& row) {
                           // The base is part of the name because 16LE occurs twice, and the test
                           // framework needs a different name for each row.
                           return std::string(row.param.Word) + "_base_" +
                                  testing::TestName(row.param.BaseOperand);
                         });

// The dump's pointers are written with the base as an expression over the labels.
TEST(DumpText, WritesThePointersOverTheLabels) {
  TextRun run;
  FormCase form{"16LE", 2, true, 0xFFFF8000u, "0-$8000"};
  run.Add("game.bin", DumpImage(form));
  run.Add("font.tbl", kFont);
  ASSERT_EQ(run.Run("LoadFile game.bin\nDumpText $10 6 16LE 0-$8000 font.tbl dumped.inj\n"), 0)
      << run.front.diagnostics;
  std::string script = run.File("dumped.inj");
  // Taking away a base of 0-$8000 is adding $8000, hence the sign after the labels. The fourth
  // pointer has no string to label, so its stored value stands as a number: $1000 + $8000 = $9000.
  // Little_Endian on the segment makes each WORD come out in the byte order of the original table.
  EXPECT_NE(script.find("StartSeg $10 Pointers Little_Endian\nWORD Str_0000 + $8000\n"
                        "WORD Str_0001 + $8000\nWORD Str_0000 + $8000\nWORD $9000\n"
                        "WORD Str_0004 + $8000\nWORD Str_0005 + $8000\nEndSeg\n"),
            std::string::npos)
      << script;
}

struct DumpFault {
  const char* Name;
  std::string Table;
  std::string Batch;
  MessageId Id;
};

class DumpFaults : public ::testing::TestWithParam<DumpFault> {};

TEST_P(DumpFaults, StopTheBatchAndWriteNothing) {
  const DumpFault& c = GetParam();
  TextRun run;
  // An image of 32 letters A with two 16-bit pointers at its start. The first leads to $10, where
  // the text ends at the FF in $18; the second leads to $1F, behind that end token, so its string
  // finds no end.
  std::string image(0x20, '\x41');
  image[0] = 0x10;  // a pointer to $10
  image[1] = 0x00;
  image[0x18] = '\xff';
  image[2] = 0x1F;  // a pointer to the last byte, whose string never ends
  image[3] = 0x00;
  run.Add("game.bin", image);
  // The row without a table file gets its fault from the batch, which names none.tbl; its Table
  // text is still stored as font.tbl, and nothing reads it as a marker here.
  run.Add("font.tbl", c.Table);
  EXPECT_EQ(run.Run(c.Batch), 1);
  EXPECT_NE(run.Record(c.Id), nullptr) << run.front.output << run.front.diagnostics;
  EXPECT_EQ(run.File("dumped.inj"), "<none>");
}

// The count decides which pointers are used: with 1 the good string is read, with 2 the unended
// one as well. Four pointers of 2 bytes from $1C would reach $24, past the $20 bytes of the file.
// The table with a second end entry has a valid one before it, so the fault is the repeat and not
// a lack.
INSTANTIATE_TEST_SUITE_P(
    Cases, DumpFaults,
    ::testing::Values(DumpFault{"a table without an end token", "41=A\n",
                                "LoadFile game.bin\nDumpText 0 1 16LE 0 font.tbl dumped.inj\n",
                                MessageId::DumpNoEndToken},
                      DumpFault{"a string that runs to the end of the file", "41=A\n/FF\n",
                                "LoadFile game.bin\nDumpText 0 2 16LE 0 font.tbl dumped.inj\n",
                                MessageId::DumpStringUnended},
                      DumpFault{"a pointer table past the end of the file", "41=A\n/FF\n",
                                "LoadFile game.bin\nDumpText $1C 4 16LE 0 font.tbl dumped.inj\n",
                                MessageId::DumpTableOutside},
                      DumpFault{"an unknown pointer form", "41=A\n/FF\n",
                                "LoadFile game.bin\nDumpText 0 1 16XE 0 font.tbl dumped.inj\n",
                                MessageId::DumpUnknownPointerForm},
                      DumpFault{"no file loaded", "41=A\n/FF\n",
                                "DumpText 0 1 16LE 0 font.tbl dumped.inj\n",
                                MessageId::DumpNoFileLoaded},
                      DumpFault{"a bad table file", "41=A\n/FF\n/FE\n",
                                "LoadFile game.bin\nDumpText 0 1 16LE 0 font.tbl dumped.inj\n",
                                MessageId::TableLineSecondEnd},
                      DumpFault{"no table file", "<none>",
                                "LoadFile game.bin\nDumpText 0 1 16LE 0 none.tbl dumped.inj\n",
                                MessageId::CantFindTableFile}),
    testing::NameField());

// A program that puts another file at the loaded file's place while the batch runs.
class ReplacingPlatform : public MemoryPlatform {
 public:
  ReplacingPlatform() : MemoryPlatform("/mod") {}
  int RunCommand(const std::string& command_line, const std::string& folder,
                 const CommandOutputSink* capture, CommandControl* control) override {
    // Any command will do: the bytes are exchanged before it is passed on, so the swap has
    // happened by the time the batch goes to its next statement.
    AddFile("/mod/game.bin", "another game");
    return MemoryPlatform::RunCommand(command_line, folder, capture, control);
  }
};

// The dump's script written over the loaded file's name would replace a file another program
// put there meanwhile: it stays, as it does for Extract.
TEST(DumpText, LeavesAFileThatReplacedTheLoadedOne) {
  // TextRun has a plain MemoryPlatform as its member, so this test builds the platform, front end
  // and engine itself.
  ReplacingPlatform platform;
  TestFrontEnd front;
  Engine engine(front, platform);
  platform.AddFile("/mod/game.bin", DumpImage({"16LE", 2, true, 0, "0"}));
  platform.AddFile("/mod/font.tbl", kFont);
  // The order makes the case: LoadFile takes the old image, Extern exchanges the file, and
  // DumpText then aims its output at the name that was loaded.
  platform.AddFile("/mod/batch.txt",
                   "LoadFile game.bin\nExtern swap\nDumpText $10 6 16LE 0 font.tbl game.bin\n");
  EXPECT_EQ(engine.RunBatchFile("batch.txt"), 1);
  // The result of 1 alone would not show whether the file was overwritten before the batch
  // stopped.
  EXPECT_EQ(platform.File("/mod/game.bin"), "another game");
  bool said = false;
  for (const Diagnostic& d : front.records) said = said || d.Id() == MessageId::LoadedFileChanged;
  EXPECT_TRUE(said) << front.output << front.diagnostics;
}

// The translation example: its dump is the committed script, which injects back to the
// original image, and its translation gives the committed image and report.
std::string FromDisk(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An EXPECT, since an ASSERT can't be used in a function that returns a value. A file that fails
  // to open is reported with its path, and the caller goes on with an empty string.
  EXPECT_TRUE(in.good()) << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DumpTextExample, DumpsAndTranslatesTheStoryDemo) {
  const std::string example = std::string(VARNOKE_EXAMPLES_DIR) + "/translation/";
  const std::string expected = std::string(VARNOKE_EXAMPLES_DIR) + "/expected/translation/";
  TextRun run;
  // The files keep their relative names in the memory folder, so the example's own batch scripts
  // run unchanged and their outputs stay off the disk.
  for (const char* name :
       {"dump.txt", "translate.txt", "font.tbl", "german.inj", "game/story.bin"}) {
    run.Add(name, FromDisk(example + name));
  }
  // The dump comes first, and both scripts run in the same folder, so the second one starts with
  // work/story.inj in place.
  ASSERT_EQ(run.engine.RunBatchFile("dump.txt"), 0) << run.front.output << run.front.diagnostics;
  EXPECT_EQ(run.File("work/story.inj"), FromDisk(expected + "story.inj"));
  ASSERT_EQ(run.engine.RunBatchFile("translate.txt"), 0)
      << run.front.output << run.front.diagnostics;
  // The expected bytes are the example's own input, so this is the round trip without a
  // translation; the lines below compare the translated image and its report with the stored
  // results.
  EXPECT_EQ(run.File("out/unchanged.bin"), FromDisk(example + "game/story.bin"));
  EXPECT_EQ(run.File("out/story.bin"), FromDisk(expected + "story.bin"));
  EXPECT_EQ(run.File("Report.txt"), FromDisk(expected + "Report.txt"));
}

}  // namespace
}  // namespace varnoke
