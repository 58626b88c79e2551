// What --patch-info reads of a patch, on hand-built IPS and BPS patches: the counts, sizes,
// metadata and CRC-32s, the patches it can't read, and the metadata shown as safe text.
#include "engine/patch/patch_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/output.h"
#include "engine/progress.h"
#include "support/memory_platform.h"
#include "support/patch_bytes.h"
#include "support/test_front_end.h"
#include "support/test_names.h"

namespace varnoke {
namespace {

using testing::BpsNumber;
using testing::Little32;
using testing::MemoryPlatform;
using testing::TestFrontEnd;

// Builds patches byte by byte, puts them in an in-memory file and checks what ReadPatchInfo finds
// there. The helpers write the IPS and BPS fields, the fixture's Read opens the finished bytes as
// an InputFile and fills info_, and the tests compare its fields or the lines PatchInfoLines makes
// of it. Tables of cases cover the IPS counts, the patches that end as Damaged and the escaping by
// ShownText, which takes bytes directly and needs no fixture.
std::string Big(uint64_t value, int count) {
  std::string bytes;
  // The highest byte goes first, so Big(0x4000, 3) gives 00 40 00. The cast keeps eight bits of
  // each shift: a value too large for count bytes loses its high part without notice.
  for (int i = count - 1; i >= 0; --i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  return bytes;
}

// An IPS record of bytes at offset, and a run of count bytes.
std::string Record(uint32_t offset, const std::string& bytes) {
  // The size field has two bytes, so bytes must hold 1 to 65535 of them. With none, the size would
  // be 0, which marks a run instead.
  return Big(offset, 3) + Big(bytes.size(), 2) + bytes;
}
std::string IpsRun(uint32_t offset, uint16_t count, char byte) {
  // The zero where a record has its size marks the run; the real count and the one byte to repeat
  // follow it.
  return Big(offset, 3) + Big(0, 2) + Big(count, 2) + std::string(1, byte);
}

// A BPS patch of the given header values and actions, its own CRC-32 right.
std::string Bps(uint64_t source, uint64_t target, const std::string& metadata,
                const std::string& actions, uint32_t source_crc, uint32_t target_crc) {
  std::string patch = "BPS1" + BpsNumber(source) + BpsNumber(target) + BpsNumber(metadata.size()) +
                      metadata + actions + Little32(source_crc) + Little32(target_crc);
  // The patch's own CRC-32 covers everything before it, the source and target sums included, so it
  // can only be added last.
  return patch + Little32(testing::ReferenceCrc32(patch));
}

// One action of each kind and a second SourceRead, making 2 + 3 + 4 + 2 + 1 bytes.
const std::string kActions = BpsNumber((2 - 1) << 2 | 0) + BpsNumber((3 - 1) << 2 | 1) + "XYZ" +
                             BpsNumber((4 - 1) << 2 | 2) + BpsNumber(3 << 1) +
                             BpsNumber((2 - 1) << 2 | 3) + BpsNumber(1 << 1 | 1) +
                             BpsNumber(0 << 2 | 0);

class PatchInfoTest : public ::testing::Test {
 protected:
  // Each call puts the patch at the same path and passes the same info_, so a test that reads two
  // patches also checks that nothing of the first shows in the second's lines.
  PatchOutcome Read(const std::string& patch) {
    platform_.AddFile("/work/p", patch);
    std::unique_ptr<InputFile> file = platform_.OpenInput("/work/p");
    WorkProgress progress(engine_, PatchInfoLength(*file));
    return ReadPatchInfo(*file, progress, info_);
  }

  MemoryPlatform platform_{"/work"};
  TestFrontEnd front_;
  // Declared after front_ and platform_, because members are built in order of declaration and the
  // engine takes references to both.
  Engine engine_{front_, platform_};
  PatchInfo info_;
};

struct IpsCase {
  const char* Name;
  std::string Patch;
  // Records counts the runs too, and Reaches is the farthest offset just past a record's bytes,
  // not the end of the last record.
  uint64_t Records, RunRecords, Reaches;
  bool Truncates;
  uint64_t TruncateSize;
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw patch bytes.
void PrintTo(const IpsCase& c, std::ostream* os) {
  *os << c.Name;
}

// Reaches is offset plus length: 0x500 + 3 = 0x503 although a later record lies lower, and 0x1000
// + 0x10 = 0x1010 for the run. A run of length 0 still counts as a record and as a run, but its
// offset 0x9000 reaches nothing.
const IpsCase kIpsCases[] = {
    {"no records", "PATCHEOF", 0, 0, 0, false, 0},
    {"records in any order, the farthest counts",
     "PATCH" + Record(0x500, "abc") + Record(0x10, "d") + IpsRun(0x20, 0x100, 'z') + "EOF", 3, 1,
     0x503, false, 0},
    {"a run reaching farthest", "PATCH" + Record(0x10, "ab") + IpsRun(0x1000, 0x10, 'q') + "EOF", 2,
     1, 0x1010, false, 0},
    {"a run of length 0 reaches nowhere", "PATCH" + IpsRun(0x9000, 0, 'q') + "EOF", 1, 1, 0, false,
     0},
    {"a length after the end marker", "PATCH" + Record(0x10, "ab") + "EOF" + Big(0x4000, 3), 1, 0,
     0x12, true, 0x4000},
};

class IpsInfoTest : public PatchInfoTest, public ::testing::WithParamInterface<IpsCase> {};

TEST_P(IpsInfoTest, CountsTheRecordsAndTheSizeTheyReach) {
  const IpsCase& c = GetParam();
  // An assertion that ends the test, since the fields say nothing useful about a patch that wasn't
  // read through.
  ASSERT_EQ(Read(c.Patch), PatchOutcome::Done);
  EXPECT_EQ(info_.Format, PatchInfo::Ips);
  EXPECT_EQ(info_.PatchSize, c.Patch.size());
  EXPECT_EQ(info_.Records, c.Records);
  EXPECT_EQ(info_.RunRecords, c.RunRecords);
  EXPECT_EQ(info_.Reaches, c.Reaches);
  EXPECT_EQ(info_.Truncates, c.Truncates);
  EXPECT_EQ(info_.TruncateSize, c.TruncateSize);
}

INSTANTIATE_TEST_SUITE_P(Patch, IpsInfoTest, ::testing::ValuesIn(kIpsCases), testing::NameField());

TEST_F(PatchInfoTest, ABpsPatchTellsItsSizesMetadataActionsAndSums) {
  // The two CRC-32s belong to no file: reading the information needs only the patch, so these
  // values must come back just as they were written.
  std::string patch = Bps(20, 12, "Hard mode", kActions, 0x12345678, 0x9ABCDEF0);
  ASSERT_EQ(Read(patch), PatchOutcome::Done);
  EXPECT_EQ(info_.Format, PatchInfo::Bps);
  EXPECT_EQ(info_.PatchSize, patch.size());
  EXPECT_EQ(info_.SourceSize, 20u);
  EXPECT_EQ(info_.TargetSize, 12u);
  EXPECT_EQ(std::string(info_.Metadata.begin(), info_.Metadata.end()), "Hard mode");
  // The index is the action's kind, the low two bits of its number: 0 SourceRead, 1 TargetRead, 2
  // SourceCopy, 3 TargetCopy.
  EXPECT_EQ(info_.Actions[0], 2u);
  EXPECT_EQ(info_.Actions[1], 1u);
  EXPECT_EQ(info_.Actions[2], 1u);
  EXPECT_EQ(info_.Actions[3], 1u);
  // The lengths in kActions add up to 2 + 3 + 4 + 2 + 1 = 12, the same as the target size in the
  // header.
  EXPECT_EQ(info_.ActionsSize, 12u);
  EXPECT_EQ(info_.SourceCrc, 0x12345678u);
  EXPECT_EQ(info_.TargetCrc, 0x9ABCDEF0u);
  // The last four bytes are the stored sum itself and stay out of the sum.
  EXPECT_EQ(info_.PatchCrc, testing::ReferenceCrc32(patch.substr(0, patch.size() - 4)));
  EXPECT_EQ(info_.PatchCrcFound, info_.PatchCrc);
}

TEST_F(PatchInfoTest, ABpsPatchWithAWrongCrcIsReadThroughAndSaysSo) {
  std::string patch = Bps(20, 12, "", kActions, 1, 2);
  // The changed byte is data of the TargetRead, so every length and action still parses and only
  // the patch's CRC-32 disagrees.
  patch[patch.find("XYZ")] = 'x';
  ASSERT_EQ(Read(patch), PatchOutcome::Done);
  EXPECT_EQ(info_.ActionsSize, 12u);
  EXPECT_EQ(info_.PatchCrcFound, testing::ReferenceCrc32(patch.substr(0, patch.size() - 4)));
  EXPECT_NE(info_.PatchCrc, info_.PatchCrcFound);
  // A wrong sum is no reason for Damaged here: it is reported in the last line, with the stored
  // value first and the computed one after it.
  std::vector<std::string> lines = PatchInfoLines(info_);
  EXPECT_EQ(lines.back(), Format("Patch CRC-32: %08X (wrong: its bytes give %08X)", info_.PatchCrc,
                                 info_.PatchCrcFound));
}

struct UnreadableCase {
  const char* Name;
  std::string Patch;
  // The format expected even though the read fails: the opening bytes can name it before the
  // damage is met.
  PatchInfo::Kind Format;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) {
  *os << c.Name;
}

// Record(0x10, "abcd") takes 9 bytes, so the first 7 leave two of its four data bytes. In the BPS
// case, offset 6 is the metadata size, after the four bytes of "BPS1" and one byte each for the
// two sizes of 1. The TargetRead asks for 40 bytes where 3 remain before the sums, and the last
// patch has 6 bytes, fewer than the 12 its sums alone would take.
const UnreadableCase kUnreadableCases[] = {
    {"no patch", "Hard mode by Anna", PatchInfo::Unknown},
    {"an empty file", "", PatchInfo::Unknown},
    {"an IPS record cut off", "PATCH" + Record(0x10, "abcd").substr(0, 7), PatchInfo::Ips},
    {"an IPS without its end marker", "PATCH" + Record(0x10, "ab"), PatchInfo::Ips},
    {"bytes after the IPS end marker", "PATCH" + Record(0x10, "ab") + "EOF" + "xy", PatchInfo::Ips},
    {"metadata longer than the BPS patch", Bps(1, 1, "", "", 0, 0).replace(6, 1, BpsNumber(5000)),
     PatchInfo::Bps},
    {"a BPS TargetRead past the actions", Bps(1, 4, "", BpsNumber((40 - 1) << 2 | 1) + "abc", 0, 0),
     PatchInfo::Bps},
    {"a BPS shorter than its sums", "BPS1" + BpsNumber(1) + BpsNumber(1), PatchInfo::Bps},
};

class UnreadableInfoTest : public PatchInfoTest,
                           public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableInfoTest, IsDamaged) {
  const UnreadableCase& c = GetParam();
  EXPECT_EQ(Read(c.Patch), PatchOutcome::Damaged);
  EXPECT_EQ(info_.Format, c.Format);
}

INSTANTIATE_TEST_SUITE_P(Patch, UnreadableInfoTest, ::testing::ValuesIn(kUnreadableCases),
                         testing::NameField());

TEST_F(PatchInfoTest, TheLinesGiveOneFactEach) {
  // The 26 bytes are 5 for "PATCH", 7 for the record, 8 for the run, 3 for "EOF" and 3 for the
  // length. The run ends at 0x20 + 4 = 36, and 0x30 is 48.
  ASSERT_EQ(Read("PATCH" + Record(0x10, "ab") + IpsRun(0x20, 4, 'q') + "EOF" + Big(0x30, 3)),
            PatchOutcome::Done);
  EXPECT_EQ(PatchInfoLines(info_),
            (std::vector<std::string>{"Format: IPS", "Patch size: 26 bytes", "Records: 2",
                                      "Run records: 1", "Records reach: 36 bytes",
                                      "Cuts the file to: 48 bytes"}));
  std::string patch = Bps(20, 12, "by Anna\n", kActions, 0xAB, 0xCDEF0123);
  ASSERT_EQ(Read(patch), PatchOutcome::Done);
  // The metadata size counts the raw bytes, 8 with the line end, while the text line shows that
  // line end as a backslash and an n. CRC-32s are padded to eight digits, as 0xAB shows.
  EXPECT_EQ(PatchInfoLines(info_),
            (std::vector<std::string>{
                "Format: BPS",
                Format("Patch size: %llu bytes", static_cast<unsigned long long>(patch.size())),
                "Source size: 20 bytes", "Target size: 12 bytes", "Metadata: 8 bytes",
                "Metadata text: by Anna\\n", "Actions: 5", "SourceRead actions: 2",
                "TargetRead actions: 1", "SourceCopy actions: 1", "TargetCopy actions: 1",
                "Bytes the actions make: 12", "Source CRC-32: 000000AB", "Target CRC-32: CDEF0123",
                Format("Patch CRC-32: %08X (right)",
                       testing::ReferenceCrc32(patch.substr(0, patch.size() - 4)))}));
}

TEST_F(PatchInfoTest, WithoutMetadataNoTextLine) {
  ASSERT_EQ(Read(Bps(20, 12, "", kActions, 0, 0)), PatchOutcome::Done);
  // Looks through all lines, so the text line may not turn up anywhere, not even empty.
  for (const std::string& line : PatchInfoLines(info_)) {
    EXPECT_EQ(line.find("Metadata text"), std::string::npos) << line;
  }
}

struct ShownCase {
  const char* Name;
  std::string Bytes;
  std::string Shown;
};

void PrintTo(const ShownCase& c, std::ostream* os) {
  *os << c.Name;
}

// Valid UTF-8 passes unchanged, except for control characters such as U+0085; bytes that form no
// valid character are escaped one by one. C0 AF would decode to a slash in two bytes instead of
// one, ED A0 80 to the surrogate U+D800 and F4 90 80 80 to U+110000. The case of other controls
// gives its length, 8, because its first byte is a NUL, which would otherwise end the string at
// once.
const ShownCase kShownCases[] = {
    {"plain text", "Hard mode 1.0 (by Anna)", "Hard mode 1.0 (by Anna)"},
    {"a backslash", "a\\b", "a\\\\b"},
    {"line ends and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
    {"other controls", std::string("\0\x01\x1B[31m\x7F", 8), "\\x00\\x01\\x1B[31m\\x7F"},
    {"UTF-8 letters", "Pok\xC3\xA9mon \xE2\x98\x85 \xF0\x9F\x8E\xAE",
     "Pok\xC3\xA9mon \xE2\x98\x85 \xF0\x9F\x8E\xAE"},
    {"a C1 control in UTF-8", "a\xC2\x85z", "a\\xC2\\x85z"},
    {"a stray byte", "a\xFFz", "a\\xFFz"},
    {"an overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
    {"a sequence cut off", "\xE2\x98", "\\xE2\\x98"},
    {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
};

class ShownTextTest : public ::testing::TestWithParam<ShownCase> {};

TEST_P(ShownTextTest, EscapesWhatATerminalWouldTakeForControls) {
  const ShownCase& c = GetParam();
  EXPECT_EQ(ShownText(std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.end())), c.Shown);
}

INSTANTIATE_TEST_SUITE_P(Patch, ShownTextTest, ::testing::ValuesIn(kShownCases),
                         testing::NameField());

}  // namespace
}  // namespace varnoke
