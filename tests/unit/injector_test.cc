/*
 * Compiles small inject scripts pass by pass, without planning or writing a target, and checks the
 * segment bytes, the tables and the messages. CompileSteps runs counting, declaration, sizing, the
 * limit check, label resolution and emission over the engine's own tables, each step relying on
 * what the earlier ones left there, and names the step that failed. Compile adds a copy of those
 * tables, which the data and failure suites compare with their case lists. The remaining tests
 * call single passes where they need the state in between. Bytes and Stretches look at the emitted
 * pieces, which are bytes in memory or stretches of an include file.
 */
#include "engine/batch/injector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/batch/file_image.h"
#include "engine/engine.h"
#include "engine/inject/injector_passes.h"
#include "engine/output.h"
#include "engine/paths.h"
#include "platform/native_platform.h"
#include "support/memory_platform.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"

namespace varnoke {
namespace {

using testing::MemoryDir;
using testing::MemoryPlatform;
using testing::TempDir;
using testing::TestFrontEnd;

// An engine over a platform in memory, with a folder for the files the scripts include.
struct Bench {
  // The order of the members matters twice: dir and engine are built from the members before them,
  // and the tests unpack a bench by position as host, platform, dir, engine.
  TestFrontEnd host;
  MemoryPlatform platform;
  MemoryDir dir{platform, "/work/injector"};
  Engine engine{host, platform};
};

// An engine over the real disk, for files too large to keep in memory (sparse ones).
struct DiskBench {
  // Same member order as in Bench, so that tests can unpack either one alike.
  TestFrontEnd host;
  NativePlatform platform;
  TempDir dir;
  Engine engine{host, platform};
};

// Puts the text into the buffer as it stands, with no line end added, so that cases can end a
// script in the middle of a statement.
ScriptBuffer Script(const std::string& text) {
  ScriptBuffer buffer;
  buffer.Data.assign(text.begin(), text.end());
  return buffer;
}

// Two digits for each byte with single spaces between them, and an empty string for no bytes. That
// is why a segment without data is written as {""} in the cases, while {} means no segments at
// all.
std::string Hex(const std::vector<uint8_t>& bytes) {
  std::string text;
  for (uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += Format("%02X", b);
  }
  return text;
}

// Replaces every "@" in text by the folder's path, so that scripts can name its files.
template <typename Dir>
std::string In(const Dir& dir, std::string text) {
  // With slashes only, which every system reads and a quoted string does not take as escapes
  // (a Windows folder is written with backslashes).
  const std::string path = ToSlashes(dir.path());
  // The search goes on behind the inserted path. If it started again at the same place, a folder
  // whose path holds an "@" itself would be replaced over and over without end.
  for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, path);
    at += path.size();
  }
  return text;
}

// Runs the passes in the injector's order, without the planner: floating segments are laid
// one after another from floating_at. step names the step that failed, or is empty.
struct Compiled {
  // A copy, so it stays as it was when the engine's tables are reset or filled again.
  InjectorTables tables;
  std::string step;
};

// With cached, the later passes take the statements from the counting pass's cache, as the
// injector runs them; without, each pass reads the script again.
std::string CompileSteps(Engine& engine, ScriptBuffer& script, uint32_t floating_at, bool cached) {
  // A reference to the engine's tables, which the passes fill in place. They are reset first so
  // that nothing from an earlier script on the same engine is left in them.
  InjectorTables& t = engine.Tables();
  ResetInjector(t);
  TableCounts counts;
  StatementCache storage;
  // A null cache makes the passes read the script again. The storage lives until the function
  // returns, so the pointer holds for all the passes.
  StatementCache* cache = cached ? &storage : nullptr;
  if (Failed(CountingPass(engine, script, counts, cache))) return "counting";
  // Reported as a step of its own: the tests compare step names, so a cache that did not take in
  // the whole script fails them instead of going unnoticed.
  if (cached && !storage.Complete) return "the cache is incomplete";
  // Has to come between the two passes: the counts are known only after counting, and declaration
  // fills the tables that are given their room here.
  AllocateTables(t, counts);
  if (Failed(DeclarationPass(engine, script, cache))) return "declaration";
  // Carries what sizing noted about the includes to emission, which can then tell when a file has
  // changed between the two passes.
  IncludeLog includes;
  if (Failed(SizingPass(engine, script, includes, cache))) return "sizing";
  if (Failed(CheckSegmentLimits(engine, t))) return "limits";
  // Needs the sizes from the sizing pass. With floating_at at 0x1000, a first floating segment of
  // 2 bytes goes to 0x1000 and the next one to 0x1002. Segments with an address of their own are
  // passed over and do not move floating_at, so an overlap with them is not looked for.
  for (Segment& seg : t.Segments) {
    if (seg.Dest != kFloating) continue;
    seg.Dest = floating_at;
    floating_at += seg.Size;
  }
  // Only now does each segment have its address, so labels can get their values. Emission must
  // follow, since its expressions may name labels that stand further down in the script.
  ResolveLabels(t);
  if (Failed(EmissionPass(engine, script, includes, cache))) return "emission";
  return "";
}

// Runs the steps and returns their outcome whether or not they succeeded. The tables are copied at
// the end, so after a failed step they show what the failure left behind, for instance tables that
// emission has reset.
Compiled Compile(Engine& engine, ScriptBuffer& script, uint32_t floating_at = 0x1000,
                 bool cached = false) {
  Compiled c;
  c.step = CompileSteps(engine, script, floating_at, cached);
  engine.EndFailure();  // a failure's message, which the batch's place would follow
  c.tables = engine.Tables();
  return c;
}

// A segment's emitted bytes, read through its pieces.
std::vector<uint8_t> Bytes(const std::vector<Piece>& pieces) {
  std::vector<uint8_t> bytes;
  // One scratch buffer serves the reads of all pieces. Each part is only a view, so its bytes are
  // appended before the next read may use the buffer again.
  std::vector<uint8_t> scratch;
  for (const Piece& piece : pieces) {
    std::span<const uint8_t> part;
    // A failed read is recorded but does not stop the loop. The check therefore belongs to the
    // test that called, which goes on to compare whatever bytes were gathered.
    EXPECT_FALSE(Failed(ReadPiece(piece, 0, piece.Size(), scratch, part)));
    bytes.insert(bytes.end(), part.begin(), part.end());
  }
  return bytes;
}

// How many of the pieces are stretches of an include file rather than bytes in memory.
size_t Stretches(const std::vector<Piece>& pieces) {
  // A piece with its Source set is read from a file; one without it holds its bytes in memory.
  return static_cast<size_t>(
      std::count_if(pieces.begin(), pieces.end(), [](const Piece& p) { return p.Source; }));
}

template <typename T>
std::string CaseName(const ::testing::TestParamInfo<T>& param_info) {
  // GoogleTest makes this part of the test's name, so the names in a case list must be unique and
  // consist of letters, digits and underscores.
  return param_info.param.Name;
}

// --- Scripts that compile: the bytes of each segment ---

struct DataCase {
  // Doubles as the test's name, so it must be unique in the list and free of spaces.
  const char* Name;
  std::string Text;                // "@" stands for the test folder
  std::vector<std::string> Bytes;  // each segment's Data, in hex
  // Compared with the whole output, so a case that leaves it empty also checks that the script
  // compiles without a warning.
  std::string Output = "";         // warnings written on the way
};

class InjectorDataTest : public ::testing::TestWithParam<DataCase> {};

// Includes of files with bytes in the script ("empty.bin" has none).
size_t IncludesWithBytes(const std::string& text) {
  // Works on the text before "@" is replaced and finds only the quoted, lower-case form the cases
  // use. A case that spelt the keyword differently would be missed, and the count of stretches
  // would no longer match.
  size_t count = 0;
  for (size_t at = text.find("include \""); at != std::string::npos;
       at = text.find("include \"", at + 1)) {
    // The 9 is the length of the keyword with its space and opening quote, so the comparison
    // starts at the file name; 11 is the length of "@/empty.bin".
    if (text.compare(at + 9, 11, "@/empty.bin") != 0) ++count;
  }
  return count;
}

// The same bytes whether the includes are read into memory (small files, as here) or kept as
// stretches of their files (as large ones are).
TEST_P(InjectorDataTest, EmitsExactlyTheSegmentBytes) {
  const DataCase& c = GetParam();
  // The two low bits of way give the four combinations. Way 1 uses the cache with includes in
  // memory, way 2 reads the script again with includes kept in their files, and way 3 does both.
  for (int way = 0; way < 4; ++way) {
    bool cached = (way & 1) != 0;
    bool from_files = (way & 2) != 0;
    // A fresh bench for each way, so that the output and the tables of one cannot hide a
    // difference in the next.
    Bench bench;
    auto& [host, platform, dir, engine] = bench;
    // With the threshold at 0, even the tiny files below are kept as stretches, which otherwise
    // takes an include of 1 MiB.
    if (from_files) engine.options().IncludeStretchFrom = 0;
    dir.Write("three.bin", "\x01\x02\x03");
    dir.Write("four.bin", "\x01\x02\x03\x04");
    dir.Write("eight.bin", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
    dir.Write("empty.bin", "");
    ScriptBuffer script = Script(In(dir, c.Text));
    Compiled compiled = Compile(engine, script, 0x1000, cached);
    std::string how = std::string(cached ? " (cached" : " (read again") +
                      (from_files ? ", includes kept in their files)" : ")");
    // Stops here on a failed step, because the tables may then be empty and the comparisons below
    // would only add noise. The host's output tells the reason.
    ASSERT_EQ(compiled.step, "") << host.output << how;
    EXPECT_EQ(host.output, c.Output) << how;
    const InjectorTables& t = compiled.tables;
    // Must hold before the loop, which uses one index for both lists.
    ASSERT_EQ(t.Segments.size(), c.Bytes.size());
    size_t stretches = 0;
    for (size_t i = 0; i < c.Bytes.size(); ++i) {
      EXPECT_EQ(Hex(Bytes(t.Segments[i].Data)), c.Bytes[i]) << "segment " << i << how;
      // Size was worked out by the sizing pass and the pieces came from emission, so this checks
      // that the two passes agree on the length of each statement.
      EXPECT_EQ(t.Segments[i].Size, PiecesSize(t.Segments[i].Data)) << "segment " << i;
      stretches += Stretches(t.Segments[i].Data);
    }
    // An empty include leaves no stretch even with the threshold at 0, so only the includes with
    // bytes are expected here.
    EXPECT_EQ(stretches, from_files ? IncludesWithBytes(c.Text) : 0u) << how;
  }
}

// Some values worked out: in LabelOffsetAfterList two bytes follow $100, so the label is $102 and
// gives 01 02. In TranslatedLabel the label at $84 lies in the range from $80 to $100, which moves
// to $880, so it becomes $884. In TranslationBackwardsWraps the move from $100 to $10 is a
// negative distance that wraps in 32 bits, and $120 still ends up as $30. An undefined name makes
// its whole expression zero: 5+foo+3 gives 00, not 08, and the following byte keeps its place.
INSTANTIATE_TEST_SUITE_P(
    Cases, InjectorDataTest,
    ::testing::Values(
        DataCase{"WordBigEndianByDefault", "StartSeg $0\nWORD $1234\nEndSeg\n", {"12 34"}},
        DataCase{"WordLittleEndian", "StartSeg $0 Little_Endian\nWORD $1234\nEndSeg\n", {"34 12"}},
        DataCase{"DwordBothOrders",
                 "StartSeg $0\nDWORD $01020304\nEndSeg\nStartSeg $10 Little_Endian\n"
                 "DWORD $01020304\nEndSeg\n",
                 {"01 02 03 04", "04 03 02 01"}},
        DataCase{"UndefinedNameBeforeAnOperatorAndAQuotedComma",
                 "StartSeg $0\nBYTE foo+\"a,b\", 2\nEndSeg\n",
                 {"00 02"},
                 "Undefined reference: \"foo\"\n"},
        DataCase{"ByteKeepsLowBits", "StartSeg $0\nBYTE $1FF\nBYTE -1\nEndSeg\n", {"FF FF"}},
        DataCase{"WordDropsHighBits", "StartSeg $0\nWORD $123456\nEndSeg\n", {"34 56"}},
        DataCase{"StringWithoutTerminator", "StartSeg $0\nString \"AB\"\nEndSeg\n", {"41 42"}},
        DataCase{"StringKeepsCommaInQuotes", "StartSeg $0\nString \"a,b\"\nEndSeg\n", {"61 2C 62"}},
        DataCase{"CommaRepeatsStatement",
                 "StartSeg $0\nBYTE 1, 2, 3\nWORD 4,5\nEndSeg\n",
                 {"01 02 03 00 04 00 05"}},
        DataCase{"LabelOffsetAfterList",
                 "StartSeg $100\nBYTE 1, 2\nhere:\nWORD here\nEndSeg\n",
                 {"01 02 01 02"}},
        DataCase{"LabelThenStatementOnOneLine",
                 "StartSeg $40\nBYTE 9\nloop: BYTE loop\nEndSeg\n",
                 {"09 41"}},
        DataCase{"SegmentNameIsItsAddress",
                 "StartSeg Main $200\nWORD Main\nEndSeg\nStartSeg $0\nWORD Main+1\nEndSeg\n",
                 {"02 00", "02 01"}},
        DataCase{"ForwardLabelReference",
                 "StartSeg $10\nBYTE later\nBYTE 0\nlater:\nBYTE 0\nEndSeg\n",
                 {"12 00 00"}},
        DataCase{"TranslatedLabel",
                 "Translate $80 $100 $880\nStartSeg $80\nDWORD 0\nlbl:\nDWORD lbl\nEndSeg\n",
                 {"00 00 00 00 00 00 08 84"}},
        DataCase{"UntranslatedLabel",
                 "StartSeg $80\nDWORD 0\nlbl:\nDWORD lbl\nEndSeg\n",
                 {"00 00 00 00 00 00 00 84"}},
        DataCase{"FirstOfOverlappingTranslationsApplies",
                 "Translate $0 $100 $1000\nTranslate $0 $100 $2000\nStartSeg $4\nx:\nWORD x\n"
                 "EndSeg\n",
                 {"10 04"}},
        DataCase{"TranslationBackwardsWraps",
                 "Translate $100 $200 $10\nStartSeg $120\nx:\nWORD x\nEndSeg\n",
                 {"00 30"}},
        DataCase{"DefinesSeeEarlierDefines",
                 "Define X $10\nDefine Y X*2\nStartSeg $0\nBYTE Y, X\nEndSeg\n",
                 {"20 10"}},
        DataCase{"DefinesSeparatedByComma",
                 "Define A 1, B 2\nStartSeg $0\nBYTE A, B\nEndSeg\n",
                 {"01 02"}},
        DataCase{"NegativeDefine", "Define M 0-2\nStartSeg $0\nWORD M\nEndSeg\n", {"FF FE"}},
        DataCase{"DefineCannotSeeLabels",
                 "StartSeg $10\nspot:\nBYTE 0\nEndSeg\nDefine D spot\nStartSeg $0\nBYTE D\n"
                 "EndSeg\n",
                 {"00", "00"},
                 "Undefined reference: \"spot\"\n"},
        DataCase{"UndefinedNameGivesZeroAndKeepsStep",
                 "StartSeg $0\nBYTE 5+foo+3\nBYTE 7\nEndSeg\n",
                 {"00 07"},
                 "Undefined reference: \"foo\"\n"},
        DataCase{"QuotedCommaAfterUndefinedName",
                 "StartSeg $0\nBYTE foo+\"x,y\", 7\nEndSeg\n",
                 {"00 07"},
                 "Undefined reference: \"foo\"\n"},
        // The rest of a statement after the operands it takes is passed over in every pass.
        DataCase{
            "ExtraWordsSkipped", "StartSeg $0\nBYTE 1 2\nWORD 3 BYTE 4\nEndSeg\n", {"01 00 03"}},
        DataCase{
            "ExtraWordsAfterStringSkipped", "StartSeg $0\nString \"A\" \"B,C\"\nEndSeg\n", {"41"}},
        DataCase{"LastTokenHandledWithoutLineEnd", "StartSeg $0\nBYTE 1\nBYTE 7", {"01 07"}},
        DataCase{"FinalLabelBeforeLoneLf", "StartSeg $3\nBYTE last\nlast:\n", {"04"}},
        DataCase{"FinalLabelKept", "StartSeg $0\nBYTE end\nend:", {"01"}},
        DataCase{"SegmentLeftOpenAtEnd", "StartSeg $0\nBYTE 1\n", {"01"}},
        DataCase{"CommentsAndOpcodeIgnored",
                 "; header\nStartSeg $0 ; the table\nopcode anything , at all\nBYTE 1 ; one\n"
                 "EndSeg\n",
                 {"01"}},
        DataCase{"IncludeWhole",
                 "StartSeg $0\ninclude \"@/three.bin\"\nBYTE 9\nEndSeg\n",
                 {"01 02 03 09"}},
        DataCase{"IncludeSwap16",
                 "StartSeg $0\ninclude \"@/four.bin\" Swap16\nEndSeg\n",
                 {"02 01 04 03"}},
        DataCase{"IncludeSwap32",
                 "StartSeg $0\ninclude \"@/eight.bin\" Swap32\nEndSeg\n",
                 {"04 03 02 01 08 07 06 05"}},
        DataCase{"IncludeEmptySwap16",
                 "StartSeg $0\ninclude \"@/empty.bin\" Swap16\nBYTE 1\nEndSeg\n",
                 {"01"}},
        // Data statements that give no bytes, in a segment that has none otherwise.
        DataCase{"EmptyIncludeAlone", "StartSeg $0\ninclude \"@/empty.bin\"\nEndSeg\n", {""}},
        DataCase{"EmptyIncludeSwap32InFloatingSegment",
                 "StartSeg\ninclude \"@/empty.bin\" Swap32\nEndSeg\n",
                 {""}},
        DataCase{"EmptyStringAlone", "StartSeg $0\nString \"\"\nEndSeg\n", {""}},
        DataCase{"EmptyStringBeforeData", "StartSeg $0\nString \"\", \"A\"\nEndSeg\n", {"41"}},
        DataCase{"LabelAfterInclude",
                 "StartSeg $20\ninclude \"@/three.bin\"\nafter:\nBYTE after\nEndSeg\n",
                 {"01 02 03 23"}},
        DataCase{"LabelOutsideSegmentIgnored",
                 "early:\nStartSeg $0\nBYTE 1\nEndSeg\n",
                 {"01"},
                 "Ignoring label \"early:\". It was not defined inside a segment\n"},
        DataCase{"FloatingSegmentsGetAddresses",
                 "StartSeg A\nBYTE 1, 2\nEndSeg\nStartSeg B\nWORD A\nWORD B\nEndSeg\n",
                 {"01 02", "10 00 10 02"}},
        DataCase{"NoStatements", "", {}}, DataCase{"OnlyComments", "; nothing\n;\n", {}}),
    CaseName<DataCase>);

// An include stays in its file from 1 MiB up, and no more than 256 files are kept open by one
// run: the includes beyond them are read at once. The bytes are the same either way.
TEST(InjectorIncludeTest, LargeIncludesStayInTheirFilesUpToAFileLimit) {
  struct Case {
    uint64_t StretchFrom;
    size_t FileSize;
    int Includes;
    size_t Stretches;
  };
  // Two bytes below 1 MiB the include is read into memory; at exactly 1 MiB both includes stay in
  // their file. In the last row 300 includes of one and the same file give 256 stretches, so the
  // limit counts includes and not different files, and the other 44 are read at once. The sizes
  // are even, as Swap16 demands.
  const Case cases[] = {{kIncludeStretchFrom, (1u << 20) - 2, 1, 0},
                        {kIncludeStretchFrom, 1u << 20, 2, 2},
                        {0, 4, 300, 256}};
  for (const Case& c : cases) {
    Bench bench;
    auto& [host, platform, dir, engine] = bench;
    engine.options().IncludeStretchFrom = c.StretchFrom;
    std::string file(c.FileSize, '\0');
    // Neighbouring bytes differ, so a missed swap shows, and a period of 251 does not line up with
    // blocks of a power of two, so a block read from the wrong offset shows too.
    for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i % 251);
    dir.Write("inc.bin", file);
    std::string text = "StartSeg $0\n";
    // The byte after each include checks that bytes in memory and stretches of the file keep the
    // order of the script, also where the file limit is reached.
    for (int i = 0; i < c.Includes; ++i) text += "include \"@/inc.bin\" Swap16\nBYTE 7\n";
    ScriptBuffer script = Script(In(dir, text + "EndSeg\n"));
    Compiled compiled = Compile(engine, script);
    ASSERT_EQ(compiled.step, "") << host.output;
    const std::vector<Piece>& data = compiled.tables.Segments[0].Data;
    EXPECT_EQ(Stretches(data), c.Stretches) << c.FileSize << " x " << c.Includes;
    // Models Swap16 independently of the engine by exchanging the two bytes of each pair.
    std::string swapped = file;
    for (size_t i = 0; i + 1 < swapped.size(); i += 2) std::swap(swapped[i], swapped[i + 1]);
    std::string expected;
    for (int i = 0; i < c.Includes; ++i) expected += swapped + "\x07";
    std::vector<uint8_t> bytes = Bytes(data);
    // Compared as a plain condition, so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == expected) << c.FileSize;
  }
}

// --- Declarations ---

TEST(InjectorDeclarationTest, StartSegOperandsInAnyOrder) {
  struct Case {
    std::string Text;
    std::string Name;
    uint32_t Dest, Limit;
    uint8_t Little;
  };
  // Operands are told apart by their kind. The first number is the address and a later one the
  // limit, where the last wins: $1000 $200 $300 gives a limit of $300. Of several names the first
  // counts, of several byte orders the last. A plain 0 is a number, so it gives the address zero
  // and not a floating segment.
  const Case cases[] = {
      {"StartSeg Text $800 $40 Little_Endian", "Text", 0x800, 0x40, 1},
      {"StartSeg $800 Text $40 Little_Endian", "Text", 0x800, 0x40, 1},
      {"StartSeg", "", kFloating, kNoLimit, 0},
      {"StartSeg Main $1000 $200 $300", "Main", 0x1000, 0x300, 0},
      {"StartSeg A B", "A", kFloating, kNoLimit, 0},
      {"StartSeg Little_Endian Big_Endian X", "X", kFloating, kNoLimit, 0},
      {"StartSeg 0", "", 0, kNoLimit, 0},
  };
  for (const Case& c : cases) {
    Bench bench;
    InjectorTables& t = bench.engine.Tables();
    ScriptBuffer script = Script(c.Text + "\nEndSeg\n");
    TableCounts counts;
    // Counting and declaration are enough here, because address, limit, name and byte order are
    // all settled before any data is sized.
    ASSERT_FALSE(Failed(CountingPass(bench.engine, script, counts))) << c.Text;
    AllocateTables(t, counts);
    ASSERT_FALSE(Failed(DeclarationPass(bench.engine, script))) << c.Text;
    ASSERT_EQ(t.Segments.size(), 1u);
    EXPECT_EQ(t.Segments[0].Name, c.Name) << c.Text;
    EXPECT_EQ(t.Segments[0].Dest, c.Dest) << c.Text;
    EXPECT_EQ(t.Segments[0].Limit, c.Limit) << c.Text;
    EXPECT_EQ(t.Segments[0].LittleEndian, c.Little) << c.Text;
    // A StartSeg brings a label for the segment itself, even when it has no name; the label's name
    // is then empty as well.
    ASSERT_EQ(t.Labels.size(), 1u) << "the automatic label";
    EXPECT_EQ(t.Labels[0].Name, c.Name);
    EXPECT_EQ(t.Labels[0].Segment, 0u);
  }
}

TEST(InjectorDeclarationTest, TablesFilledToTheirCounts) {
  Bench bench;
  TestFrontEnd& host = bench.host;
  InjectorTables& t = bench.engine.Tables();
  // The first and last statements are both MaxSize, the last without a usable number. One Define
  // declares two names with a comma, and one line holds two labels, so statements, lines and
  // records differ in number.
  ScriptBuffer script = Script(
      "MaxSize $8000\nDefine X $10, Y X*2\nTranslate $80 $100 $880\nDispose $100 $200\n"
      "Dispose $300 $380\nStartSeg Tbl\none: two:\nEndSeg\nMaxSize abc\n");
  TableCounts counts;
  ASSERT_FALSE(Failed(CountingPass(bench.engine, script, counts)));
  EXPECT_EQ(counts.Defines, 2u);
  EXPECT_EQ(counts.Translations, 1u);
  EXPECT_EQ(counts.DisposeRanges, 2u);
  // The automatic label of Tbl plus "one" and "two".
  EXPECT_EQ(counts.Labels, 3u);
  EXPECT_EQ(counts.Segments, 1u);
  // Already set by the counting pass, before the tables get their room, so AllocateTables must not
  // be expected to supply it.
  EXPECT_EQ(t.FileSizeLimit, 0x8000u) << "MaxSize abc leaves the limit";
  AllocateTables(t, counts);
  ASSERT_FALSE(Failed(DeclarationPass(bench.engine, script)));
  EXPECT_EQ(t.Defines.size(), 2u);
  // Values are kept as decimal text: $10 becomes "16", and Y, evaluated with X already replaced,
  // becomes "32".
  EXPECT_EQ(t.Defines[0].Value, "16");
  EXPECT_EQ(t.Defines[1].Value, "32");
  EXPECT_EQ(t.Translations[0].Start, 0x80u);
  EXPECT_EQ(t.Translations[0].End, 0x100u);
  // The distance from the old start to the new one: 0x880 - 0x80 = 0x800.
  EXPECT_EQ(t.Translations[0].Delta, 0x800u);
  EXPECT_EQ(t.DisposeRanges[1].Start, 0x300u);
  EXPECT_EQ(t.DisposeRanges[1].End, 0x380u);
  // Index 0 belongs to the segment's automatic label, so the labels written in the script start at
  // 1.
  EXPECT_EQ(t.Labels[1].Name, "one");
  EXPECT_EQ(t.Labels[2].Name, "two");
  EXPECT_EQ(host.output, "");
}

TEST(InjectorDeclarationTest, MaxSizeZeroAndLaterOverrides) {
  // Zero is a real limit and differs from having none. A later MaxSize replaces an earlier one,
  // and one without a number leaves kNoLimit in place.
  const std::pair<std::string, uint32_t> cases[] = {
      {"MaxSize 0\n", 0}, {"MaxSize $10\nMaxSize $20\n", 0x20}, {"MaxSize\n", kNoLimit}};
  for (const auto& [text, limit] : cases) {
    Bench bench;
    ScriptBuffer script = Script(text);
    TableCounts counts;
    ASSERT_FALSE(Failed(CountingPass(bench.engine, script, counts))) << text;
    EXPECT_EQ(bench.engine.Tables().FileSizeLimit, limit) << text;
  }
}

// --- Scripts that fail: the messages and the step ---

struct FailCase {
  const char* Name;
  std::string Text;  // "@" stands for the test folder
  // One of the names CompileSteps returns. It pins down which pass must notice the fault, since an
  // earlier or later one would fail the case even with the right message.
  std::string Step;
  // The whole expected output; "@" is replaced here as it is in Text, because messages quote
  // include names as the script wrote them.
  std::string Output;
};

class InjectorFailureTest : public ::testing::TestWithParam<FailCase> {};

TEST_P(InjectorFailureTest, FailsWithItsMessage) {
  const FailCase& c = GetParam();
  // A fault must be found in the same step and with the same message whether the statements come
  // from the cache or from the script.
  for (bool cached : {false, true}) {
    Bench bench;
    auto& [host, platform, dir, engine] = bench;
    dir.Write("three.bin", "\x01\x02\x03");
    dir.Write("six.bin", "123456");
    ScriptBuffer script = Script(In(dir, c.Text));
    Compiled compiled = Compile(engine, script, 0x1000, cached);
    EXPECT_EQ(compiled.step, c.Step) << (cached ? "cached" : "read again");
    EXPECT_EQ(host.output, In(dir, c.Output)) << (cached ? "cached" : "read again");
  }
}

// A few of the less obvious outcomes: a comma repeats the statement before it, so "StartSeg $0,
// BYTE 1" opens a second segment inside segment 0. A limit is exceeded only by a larger size, so
// an empty segment with limit 0 passes, and of the two that are too large only segment 1 is
// reported. A missing include is reported before the word after it is looked at. A size that does
// not suit Swap16 or Swap32 gets through sizing and fails only in emission.
INSTANTIATE_TEST_SUITE_P(
    Cases, InjectorFailureTest,
    ::testing::Values(
        FailCase{"MisspeltKeyword", "StartSeg $0\nDefin X 1, more\nnext line\n", "counting",
                 "Invalid instruction \"Defin\"\nX 1\n, more\nnext line\n"},
        FailCase{"InvalidAtEnd", "Bogus", "counting", "Invalid instruction \"Bogus\"\n"},
        FailCase{"StartSegInsideSegment", "StartSeg $0\nBYTE 1\nStartSeg $10\n", "counting",
                 "\"StartSeg\" instruction found inside of segment 0\n"},
        FailCase{"CommaAfterStartSeg", "StartSeg $0, BYTE 1\n", "counting",
                 "\"StartSeg\" instruction found inside of segment 0\n"},
        FailCase{"EndSegOutsideSegment", "StartSeg $0\nEndSeg\nEndSeg\n", "counting",
                 "\"EndSeg\" instruction found outside of segment\n"},
        FailCase{"TranslateNotANumber", "Translate $80 abc $880\n", "declaration",
                 "\"Translate\" instruction: \"abc\" is not a number\n"},
        FailCase{"TranslateTooFewNumbers", "Translate $80 $100\n", "declaration",
                 "\"Translate\" instruction needs 3 numbers, found 2\n"},
        FailCase{"DisposeNotANumber", "Dispose x $200\n", "declaration",
                 "\"Dispose\" instruction: \"x\" is not a number\n"},
        FailCase{"DisposeAlone", "Dispose\n", "declaration",
                 "\"Dispose\" instruction needs 2 numbers, found 0\n"},
        FailCase{"DefineNothing", "Define\n", "declaration", "Found Define with no paramaters\n"},
        FailCase{"DefineNoValue", "Define X\n", "declaration",
                 "Found Define with no replacement value\n"},
        FailCase{"DefineNoValueBeforeComment", "Define X ; later\n", "declaration",
                 "Found Define with no replacement value\n"},
        FailCase{"DefineCutOff", "Define X 1+", "declaration",
                 "\"Define\" instruction: the expression is cut off by the end of the inject "
                 "script\n"},
        FailCase{"IncludeOutside", "include \"@/three.bin\"\n", "sizing",
                 "\"Include\" instruction found outside of segment\n"},
        FailCase{"ByteOutside", "BYTE 1\nStartSeg $0\nEndSeg\n", "sizing",
                 "\"BYTE\" instruction found outside of segment\n"},
        FailCase{"WordOutside", "StartSeg $0\nEndSeg\nWORD 1\n", "sizing",
                 "\"WORD\" instruction found outside of segment\n"},
        FailCase{"DwordOutside", "DWORD 1\n", "sizing",
                 "\"DWORD\" instruction found outside of segment\n"},
        FailCase{"StringOutside", "String \"A\"\n", "sizing",
                 "\"String\" instruction found outside of segment\n"},
        FailCase{"ByteWithoutValue", "StartSeg $0\nBYTE\nBYTE 2\nEndSeg\n", "sizing",
                 "\"BYTE\" instruction has no operand\n"},
        FailCase{"ByteEmptyAfterComma", "StartSeg $0\nBYTE 1,\nEndSeg\n", "sizing",
                 "\"BYTE\" instruction has no operand\n"},
        FailCase{"StringWithoutToken", "StartSeg $0\nString\nEndSeg\n", "sizing",
                 "\"String\" instruction has no operand\n"},
        FailCase{"ByteCutOff", "StartSeg $0\nBYTE 1+", "sizing",
                 "\"BYTE\" instruction: the expression is cut off by the end of the inject "
                 "script\n"},
        FailCase{"WordUnterminatedQuote", "StartSeg $0\nWORD 1+\"abc", "sizing",
                 "\"WORD\" instruction: the expression is cut off by the end of the inject "
                 "script\n"},
        FailCase{"IncludeMissing", "StartSeg $0\ninclude \"@/nothing.bin\"\nEndSeg\n", "sizing",
                 "Can't find Include file \"@/nothing.bin\"\n"},
        FailCase{"IncludeMissingBeforeItsWordIsRead",
                 "StartSeg $0\ninclude \"@/nothing.bin\" Swap61\nEndSeg\n", "sizing",
                 "Can't find Include file \"@/nothing.bin\"\n"},
        FailCase{"IncludeUnknownWord", "StartSeg $0\ninclude \"@/six.bin\" Swap61\nEndSeg\n",
                 "sizing",
                 "Unknown word \"Swap61\" after Include file \"@/six.bin\" (use Swap16 or "
                 "Swap32)\n"},
        FailCase{"SegmentOverLimit", "StartSeg Tbl $100 2\nWORD 1, 2\nEndSeg\n", "limits",
                 "Segment 0 data excedes specified maximum size.\nMax Size:        0x00000002\n"
                 "Total Data Size: 0x00000004\nDest Addr:       0x00000100\n"},
        FailCase{"OnlyFirstSegmentOverLimitReported",
                 "StartSeg $0 0\nEndSeg\nStartSeg $10 1\nBYTE 1, 2\nEndSeg\nStartSeg $20 0\n"
                 "BYTE 1\nEndSeg\n",
                 "limits",
                 "Segment 1 data excedes specified maximum size.\nMax Size:        0x00000001\n"
                 "Total Data Size: 0x00000002\nDest Addr:       0x00000010\n"},
        FailCase{"Swap16OddSize", "StartSeg $0\ninclude \"@/three.bin\" Swap16\nEndSeg\n",
                 "emission", "Swap16 on \"@/three.bin\":\nSize is not divisible by 2\n"},
        FailCase{"Swap32SizeNotMultipleOfFour",
                 "StartSeg $0\ninclude \"@/six.bin\" Swap32\nEndSeg\n", "emission",
                 "Swap32 on \"@/six.bin\":\nSize is not divisible by 4\n"}),
    CaseName<FailCase>);

TEST(InjectorFailureTest, SwapFailureResetsTables) {
  Bench bench;
  bench.dir.Write("three.bin", "abc");
  // Three bytes cannot be swapped in pairs, so the script passes all the steps up to emission, by
  // which time the tables hold a define, a segment and its label.
  ScriptBuffer script =
      Script(In(bench.dir, "Define X 1\nStartSeg $0\ninclude \"@/three.bin\" Swap16\n"));
  Compiled compiled = Compile(bench.engine, script);
  ASSERT_EQ(compiled.step, "emission");
  // The copy was taken after the failure, so empty tables here mean that the failing pass itself
  // reset them.
  EXPECT_TRUE(compiled.tables.Segments.empty());
  EXPECT_TRUE(compiled.tables.Labels.empty());
  EXPECT_TRUE(compiled.tables.Defines.empty());
  EXPECT_EQ(compiled.tables.DefinesDeclared, 0u);
}

TEST(InjectorFailureTest, IncludeThatChangesBetweenPassesFails) {
  Bench bench;
  auto& [host, platform, dir, engine] = bench;
  dir.Write("data.bin", "abcd");
  InjectorTables& t = engine.Tables();
  ScriptBuffer script = Script(In(dir, "StartSeg $0\ninclude \"@/data.bin\"\nBYTE 1\nEndSeg\n"));
  TableCounts counts;
  ASSERT_FALSE(Failed(CountingPass(engine, script, counts)));
  AllocateTables(t, counts);
  ASSERT_FALSE(Failed(DeclarationPass(engine, script)));
  // Filled by sizing and then handed to both emission runs below, as the record of the file when
  // it held 4 bytes.
  IncludeLog includes;
  ASSERT_FALSE(Failed(SizingPass(engine, script, includes)));
  // Four bytes of the include and the one from BYTE.
  ASSERT_EQ(t.Segments[0].Size, 5u);
  // Kept because a failed emission empties the tables; each round has to start from the state
  // right after sizing.
  InjectorTables sized = t;
  // One file that has grown and one that has shrunk, so that a check for too few bytes alone would
  // not pass.
  for (const std::string& changed : {std::string("abcdef"), std::string("ab")}) {
    dir.Write("data.bin", changed);
    host.output.clear();
    t = sized;
    EXPECT_TRUE(Failed(EmissionPass(engine, script, includes))) << changed;
    EXPECT_EQ(host.output, In(dir, "Include file \"@/data.bin\" changed while the injector ran\n"));
    EXPECT_TRUE(t.Segments.empty()) << "tables reset";
  }
}

TEST(InjectorFailureTest, SegmentPastFourGibibytesFails) {
  DiskBench bench;
  auto& [host, platform, dir, engine] = bench;
  dir.Write("half.bin", "");
  // Each file has 0x80000001 bytes, so the two includes add up to 0x100000002. In 32 bits that
  // would wrap to 2 and look like a tiny segment, so the sum has to be checked in a wider type.
  std::filesystem::resize_file(dir / "half.bin", (uint64_t{1} << 31) + 1);  // sparse
  ScriptBuffer script =
      Script(In(dir, "StartSeg\ninclude \"@/half.bin\"\ninclude \"@/half.bin\"\nEndSeg\n"));
  Compiled compiled = Compile(engine, script);
  // The failure must come from sizing, before emission would have to handle the contents of such
  // files.
  EXPECT_EQ(compiled.step, "sizing");
  EXPECT_EQ(host.output, "Unable to fit data.\nSize 0x100000002 excedes max of 0xFFFFFFFF\n");
}

TEST(InjectorFailureTest, SegmentOfExactlyFourGibibytesLessOneIsSized) {
  DiskBench bench;
  auto& [host, platform, dir, engine] = bench;
  dir.Write("big.bin", "");
  // One byte less than the largest 32-bit size, so that the BYTE statement fills the segment to
  // exactly 0xFFFFFFFF, the highest size accepted.
  std::filesystem::resize_file(dir / "big.bin", 0xFFFFFFFEu);
  InjectorTables& t = engine.Tables();
  ScriptBuffer script = Script(In(dir, "StartSeg\ninclude \"@/big.bin\"\nBYTE 1\nEndSeg\n"));
  TableCounts counts;
  // The passes are called one by one and end with sizing, because Compile would go on to emit
  // almost 4 GiB.
  ASSERT_FALSE(Failed(CountingPass(engine, script, counts)));
  AllocateTables(t, counts);
  ASSERT_FALSE(Failed(DeclarationPass(engine, script)));
  IncludeLog includes;
  EXPECT_FALSE(Failed(SizingPass(engine, script, includes))) << host.output;
  EXPECT_EQ(t.Segments[0].Size, 0xFFFFFFFFu);
}

// Every pass reads a statement alike, so no table outgrows its count whatever the script does
// with commas, extra words and keywords in operand places.
TEST(InjectorPassAgreementTest, OddStatementsKeepTablesInStep) {
  // Keywords in operand places are the main risk: in "BYTE 1 BYTE 2 BYTE 3" the first BYTE takes
  // one operand and the rest is passed over. A pass that took the second BYTE for a statement
  // would count or size more than the others.
  const char* scripts[] = {
      "StartSeg $0\nBYTE 1 BYTE 2 BYTE 3\nEndSeg\n",
      "StartSeg $0\nx: y:, z:\nBYTE x, y, z\nEndSeg\n",
      "Define A 1 Define B 2\nStartSeg $0\nBYTE A\nEndSeg\n",
      "StartSeg $0\nEndSeg StartSeg\n",
      "Translate $0 $10 $20 Translate 1 2 3\nStartSeg $0\nlbl:\nBYTE lbl\nEndSeg\n",
      "StartSeg $0\nString \"a\" String \"b\"\nEndSeg\n",
      "StartSeg $0\nWORD 1+2 3 WORD 4\nEndSeg\n",
      "StartSeg $0\nBYTE (1+2)\nEndSeg\n",
  };
  for (const char* text : scripts) {
    Bench bench;
    ScriptBuffer script = Script(text);
    Compiled compiled = Compile(bench.engine, script);
    // A second bench keeps the cached run's output and tables apart, so the two runs can be
    // compared.
    Bench cached_bench;
    ScriptBuffer cached_script = Script(text);
    Compiled cached = Compile(cached_bench.engine, cached_script, 0x1000, true);
    EXPECT_EQ(cached.step, compiled.step) << text;
    EXPECT_EQ(cached_bench.host.output, bench.host.output) << text;
    ASSERT_EQ(cached.tables.Segments.size(), compiled.tables.Segments.size()) << text;
    for (size_t i = 0; i < cached.tables.Segments.size(); ++i) {
      EXPECT_EQ(Bytes(cached.tables.Segments[i].Data), Bytes(compiled.tables.Segments[i].Data))
          << text;
    }
    // A pass that met more records than were counted fails with a message of its own.
    EXPECT_EQ(compiled.step, "") << text << bench.host.output;
    EXPECT_EQ(bench.host.output, "") << text;
    // The size of the table is the room counted for it and DefinesDeclared is how many were filled
    // in, so equality means that counting and declaration saw the same defines.
    EXPECT_EQ(compiled.tables.Defines.size(), compiled.tables.DefinesDeclared) << text;
    // Does the same for sizing and emission: the bytes emitted must add up to the size that the
    // addresses and labels were based on.
    for (const Segment& seg : compiled.tables.Segments) EXPECT_EQ(PiecesSize(seg.Data), seg.Size);
  }
}

}  // namespace
}  // namespace varnoke
