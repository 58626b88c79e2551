// LoadFile, Extract, Copy and Extern, run through whole batch scripts on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "platform/native_platform.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"

namespace varnoke {
namespace {

namespace fs = std::filesystem;

// Bytes written as hex pairs separated by blanks: "10 11 12".
std::string Hex(const std::string& text) {
  // Characters that are no hex digits are skipped, so the blanks are there for the reader only.
  // Digits are paired in order, and an odd one at the end is dropped: "10 1" gives the single byte
  // 10.
  std::string bytes;
  std::string digits;
  for (char c : text) {
    // isxdigit is undefined for negative values other than EOF, which a plain char can have, hence
    // the cast.
    if (std::isxdigit(static_cast<unsigned char>(c))) digits.push_back(c);
    if (digits.size() == 2) {
      bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return bytes;
}

// The bytes 00 01 02 ... FF.
std::string Ascending(size_t size) {
  std::string bytes(size, '\0');
  // The cast keeps the low eight bits. In the 256 bytes of game.bin each byte equals its own
  // offset, so an expected "10 11" reads as offsets $10 and $11.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i);
  return bytes;
}

// Bytes that do not repeat with any short period, so a misplaced block shows.
std::string Counting(size_t size) {
  std::string bytes(size, '\0');
  // i * 7 alone would repeat every 256 bytes, as 7 * 256 is a multiple of 256. Adding i / 256
  // shifts each such stretch by one: byte 0 is 00, byte 256 is 1793, which keeps 01.
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 256);
  return bytes;
}

// Both lines belong to one message. The %s is filled in by WriteError, so the path appears once,
// on the first line.
const std::string kWriteError = std::string("Can't write file: %s\n") +
                                "The disk may be full, or the file may be write protected\n";

// The path must be spelled as the message does: relative as in the script, with this system's
// separators.
std::string WriteError(const std::string& path) {
  return Format(kWriteError.c_str(), path.c_str());
}

// An output that fails once a budget of bytes is used up, or at its commit; the real output
// underneath is then dropped uncommitted.
class LimitedOutput : public OutputFile {
 public:
  LimitedOutput(std::unique_ptr<OutputFile> real, uint64_t budget, bool fail_commit)
      : real_(std::move(real)), budget_(budget), fail_commit_(fail_commit) {}
  // A write that does not fit fails whole, so the real output never gets a part of it. Write and
  // CopyFrom draw on the same budget, whichever way the engine moves its bytes.
  Status Write(std::span<const uint8_t> bytes) override {
    if (!Take(bytes.size())) return Status::Failed;
    return real_->Write(bytes);
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (!Take(length)) return Status::Failed;
    return real_->CopyFrom(source, offset, length);
  }
  // A refused commit never reaches the real output, which then goes away with this object.
  Status Commit() override { return fail_commit_ ? Status::Failed : real_->Commit(); }

 private:
  // Compares before it subtracts, because budget_ is unsigned and would wrap to a huge value. A
  // length equal to the rest still fits and leaves 0.
  bool Take(uint64_t length) {
    if (length > budget_) return false;
    budget_ -= length;
    return true;
  }
  std::unique_ptr<OutputFile> real_;
  uint64_t budget_;
  bool fail_commit_;
};

// The real platform, whose outputs can be told to fail.
class FileTestPlatform : public NativePlatform {
 public:
  std::unique_ptr<OutputFile> CreateOutput(const std::string& path,
                                           uint64_t size = kUnknownOutputSize,
                                           PlatformReason* why = nullptr) override {
    // The real output is made first, so a missing folder or a folder as target gives null, and its
    // reason, with or without a limit.
    std::unique_ptr<OutputFile> real = NativePlatform::CreateOutput(path, size, why);
    if (!real || !limited) return real;
    // The settings are copied into the output as it is created. A test must set them before it
    // runs the script; each output starts with the full budget.
    return std::make_unique<LimitedOutput>(std::move(real), budget, fail_commit);
  }
  // budget and fail_commit have no effect while this is false.
  bool limited = false;
  uint64_t budget = 0;
  bool fail_commit = false;
};

class FileCommandsTest : public ::testing::Test {
 protected:
  FileCommandsTest() : saved_dir_(fs::current_path()) {
    // The names scripts use as their input. 3 and 5 bytes are multiples of neither 2 nor 4, so
    // swapping them needs filled groups. keep.bin is the file already there that an output
    // replaces or must leave alone.
    dir.Write("game.bin", Ascending(256));
    dir.Write("t3.bin", Hex("01 02 03"));
    dir.Write("t5.bin", Hex("01 02 03 04 05"));
    dir.Write("empty.bin", "");
    dir.Write("keep.bin", "old contents");
    fs::create_directory(dir / "sub");
  }
  // The process's own working directory never moves.
  ~FileCommandsTest() override { EXPECT_EQ(fs::current_path(), saved_dir_); }

  // Runs the script as batch.txt in folder (inside the test folder); the batch result.
  int Run(const std::string& script, const std::string& folder = "") {
    // The script is given by its full path while the process stays in its own folder, so relative
    // names in it depend on the engine's working folder, the one the script lies in. Each call
    // overwrites the batch.txt of an earlier call in the same folder.
    std::string name = folder.empty() ? "batch.txt" : folder + "/batch.txt";
    dir.Write(name, script);
    return engine.RunBatchFile(dir / name);
  }

  // Names in the test folder that a failed write might have left behind.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    // The search does not go into subfolders; it sees what lies directly in the test folder.
    // Outputs are written under a name holding ".varnoke-" until they are committed, so such a
    // name afterwards is one that was not cleaned up.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      std::string name = entry.path().filename().string();
      if (name.find(".varnoke-") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  // The engine uses host and platform and must be declared after them. dir comes first and so
  // outlives all three.
  testing::TempDir dir;
  testing::TestFrontEnd host;
  FileTestPlatform platform;
  Engine engine{host, platform};

 private:
  fs::path saved_dir_;
};

// Status is the batch result. Files may list a file the script should not touch, with its old
// contents, as the unknown-order cases do with keep.bin.
struct BatchCase {
  const char* Name;
  std::string Script;
  int Status;
  std::string Output;
  std::vector<std::pair<std::string, std::string>> Files;  // name, exact contents
  // Names that must not exist afterwards, such as an output whose command failed or a folder that
  // must not be created on the way.
  std::vector<std::string> Absent;
};

class FileCommandCaseTest : public FileCommandsTest,
                            public ::testing::WithParamInterface<BatchCase> {};

TEST_P(FileCommandCaseTest, WritesTheFilesAndMessages) {
  const BatchCase& c = GetParam();
  // Extern's cases are written for the POSIX shell; cmd's are the end-to-end cases.
  if (c.Script.find("Extern") != std::string::npos && platform.Style() == PathStyle::Windows) {
    GTEST_SKIP() << "POSIX shell commands";
  }
  EXPECT_EQ(Run(c.Script), c.Status);
  EXPECT_EQ(host.output, c.Output);
  for (const auto& [name, contents] : c.Files) {
    EXPECT_TRUE(dir.Exists(name)) << name;
    EXPECT_EQ(dir.Read(name), contents) << name;
  }
  for (const std::string& name : c.Absent) EXPECT_FALSE(dir.Exists(name)) << name;
  // Holds for cases that succeed as well: a committed output leaves no temporary name either.
  EXPECT_TRUE(Leftovers().empty());
}

// Put before most Extract scripts; it loads the 256 bytes whose values equal their offsets.
const std::string kLoad = "LoadFile game.bin\n";

// A relative path written with slashes, as this system's messages spell it.
std::string SystemPath(std::string path) {
  // The platform object is made only to ask for its path style. On Windows nodir/a.bin becomes
  // nodir\a.bin, elsewhere the path comes back unchanged.
  if (NativePlatform().Style() == PathStyle::Windows) {
    for (char& c : path) {
      if (c == '/') c = '\\';
    }
  }
  return path;
}
const std::string kMissing = "Missing operand for \"%s\": the script ends before it\n";

std::string UnknownOrder(const std::string& word) {
  return "Unknown byte order \"" + word +
         "\" after the output file (use Swap16 or Swap32); nothing was written\n";
}

// A swap rounds the size up to whole groups, and bytes beyond the data read as 0D. Extract $FD 3
// with Swap16 covers FD FE FF and one 0D, written as FE FD 0D FF. Inside the data the extra byte
// is the real next one: 0 3 with Swap16 also takes byte 03. Operators have no precedence, so 2+3*4
// is 20, offset $14. Offset $FFFFFFFF with size 2 must give 0D 0D; a 32-bit sum would wrap and
// fetch byte 00 as its second.
const std::vector<BatchCase>& ExtractCases() {
  // Built on the first call and kept, so the returned reference stays valid. The cases use kLoad,
  // kMissing and the helpers above, which must be defined earlier in the file than the
  // instantiations.
  static const std::vector<BatchCase> cases = {
      {"straight", kLoad + "Extract $10 4 a.bin\n", 0, "", {{"a.bin", Hex("10 11 12 13")}}, {}},
      {"swap16",
       kLoad + "Extract $10 4 a.bin Swap16\n",
       0,
       "",
       {{"a.bin", Hex("11 10 13 12")}},
       {}},
      {"swap32",
       kLoad + "Extract $10 4 a.bin Swap32\n",
       0,
       "",
       {{"a.bin", Hex("13 12 11 10")}},
       {}},
      {"odd size with swap16 takes the byte after the range",
       kLoad + "Extract 0 3 a.bin Swap16\n",
       0,
       "",
       {{"a.bin", Hex("01 00 03 02")}},
       {}},
      {"odd size with swap32 rounds up to whole groups",
       kLoad + "Extract $20 5 a.bin Swap32\n",
       0,
       "",
       {{"a.bin", Hex("23 22 21 20 27 26 25 24")}},
       {}},
      {"swap16 group past the end takes the end marker",
       kLoad + "Extract $FD 3 a.bin Swap16\n",
       0,
       "",
       {{"a.bin", Hex("FE FD 0D FF")}},
       {}},
      {"swap32 group past the end",
       kLoad + "Extract $FE 2 a.bin Swap32\n",
       0,
       "",
       {{"a.bin", Hex("0D 0D FF FE")}},
       {}},
      {"range across the end",
       kLoad + "Extract $FE 4 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("FE FF 0D 0D")}},
       {}},
      {"offset beyond the data",
       kLoad + "Extract $200 3 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("0D 0D 0D")}},
       {}},
      {"largest offset does not wrap to the start",
       kLoad + "Extract $FFFFFFFF 2 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("0D 0D")}},
       {}},
      {"size 0 writes an empty file", kLoad + "Extract 0 0 a.bin\n", 0, "", {{"a.bin", ""}}, {}},
      {"size 0 with a swap writes an empty file",
       kLoad + "Extract 4 0 a.bin Swap32\n",
       0,
       "",
       {{"a.bin", ""}},
       {}},
      {"expressions",
       kLoad + "Extract $8+8 2*2 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("10 11 12 13")}},
       {}},
      {"expressions go left to right",
       kLoad + "Extract 2+3*4 1 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("14")}},
       {}},
      {"expression with blanks around operators",
       kLoad + "Extract $40 - $10  8 / 4 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("30 31")}},
       {}},
      {"an undefined name gives 0 and the batch goes on",
       kLoad + "Extract foo 2 a.bin\nPrint on\n",
       0,
       "Undefined reference: \"foo\"\non\n",
       {{"a.bin", Hex("00 01")}},
       {}},
      {"without LoadFile the bytes are end markers",
       "Extract 0 3 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("0D 0D 0D")}},
       {}},
      {"an empty loaded file",
       "LoadFile empty.bin\nExtract 0 2 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("0D 0D")}},
       {}},
      {"a later LoadFile replaces the data",
       kLoad + "LoadFile t3.bin\nExtract 0 4 a.bin\n",
       0,
       "",
       {{"a.bin", Hex("01 02 03 0D")}},
       {}},
      {"several extracts in a row",
       kLoad + "Extract 0 2 a.bin\nExtract 2 2 b.bin Swap16\n  Extract 4 4 c.bin Swap32 ; last\n"
               "Print done\n",
       0,
       "done\n",
       {{"a.bin", Hex("00 01")}, {"b.bin", Hex("03 02")}, {"c.bin", Hex("07 06 05 04")}},
       {}},
      {"the final token needs no line end",
       kLoad + "Extract 1 2 a.bin Swap16",
       0,
       "",
       {{"a.bin", Hex("02 01")}},
       {}},
      {"an existing file is replaced whole",
       kLoad + "Extract 0 2 keep.bin\n",
       0,
       "",
       {{"keep.bin", Hex("00 01")}},
       {}},
      {"a quoted name may hold an operator",
       kLoad + "Extract 0 4 'out-1.bin'\n",
       0,
       "",
       {{"out-1.bin", Hex("00 01 02 03")}},
       {}},
      {"an operator in an unquoted name is taken as the order word",
       kLoad + "Extract 0 4 out-1.bin\n",
       1,
       UnknownOrder("-1.bin"),
       {},
       {"out", "out-1.bin"}},
      {"an order word in the wrong case",
       kLoad + "Extract 0 4 a.bin swap16\nPrint no\n",
       1,
       UnknownOrder("swap16"),
       {},
       {"a.bin"}},
      {"an unknown order word leaves an existing file alone",
       kLoad + "Extract 0 4 keep.bin Swap8\n",
       1,
       UnknownOrder("Swap8"),
       {{"keep.bin", "old contents"}},
       {}},
      {"LoadFile of a missing file",
       "LoadFile nothere.bin\nPrint no\n",
       1,
       "Can't find file nothere.bin\n",
       {},
       {}},
      {"LoadFile of a folder", "LoadFile sub\n", 1, "Can't find file sub\n", {}, {}},
      {"output in a missing folder",
       kLoad + "Extract 0 1 nodir\\a.bin\n",
       1,
       WriteError(SystemPath("nodir/a.bin")),
       {},
       {"nodir"}},
      {"output onto a folder", kLoad + "Extract 0 1 sub\n", 1, WriteError("sub"), {}, {}},
      {"an unknown prefix",
       kLoad + "Extract 0 1 #nowhere\\a.bin\n",
       1,
       Format(msg::kUnknownPrefix, "#nowhere\\a.bin"),
       {},
       {}},
      {"the output operand missing at the end",
       kLoad + "Extract 0 4",
       1,
       Format(kMissing.c_str(), "Extract"),
       {},
       {}},
      {"the expression cut off at the end",
       kLoad + "Extract 4+",
       1,
       Format(kMissing.c_str(), "Extract"),
       {},
       {}},
      {"Extract as the last word",
       kLoad + "Extract ",
       1,
       Format(kMissing.c_str(), "Extract"),
       {},
       {}},
      {"the order word missing at the end",
       kLoad + "Extract 0 4 a.bin 'Swap16",
       1,
       Format(kMissing.c_str(), "Extract"),
       {},
       {"a.bin"}},
      {"LoadFile operand missing at the end",
       "LoadFile",
       1,
       Format(kMissing.c_str(), "LoadFile"),
       {},
       {}},
  };
  return cases;
}

// Copy fills the last group with FF, where Extract has 0D. t5.bin with Swap32 is read as 01 02 03
// 04 and 05 FF FF FF, and written as 04 03 02 01 FF FF FF 05. The filler ends up before the last
// real byte, so the output is not the swapped data with a tail. A file copied onto itself keeps
// its data because the target is replaced only when the new file is complete.
const std::vector<BatchCase>& CopyCases() {
  // The last case fails at the comma after the copy has been made: a.bin must exist although the
  // batch result is 1, as a later error does not undo finished commands.
  static const std::vector<BatchCase> cases = {
      {"straight", "Copy t5.bin a.bin\n", 0, "", {{"a.bin", Hex("01 02 03 04 05")}}, {}},
      {"swap16 pads with FF",
       "Copy t3.bin a.bin Swap16\n",
       0,
       "",
       {{"a.bin", Hex("02 01 FF 03")}},
       {}},
      {"swap32 pads with FF",
       "Copy t5.bin a.bin Swap32\n",
       0,
       "",
       {{"a.bin", Hex("04 03 02 01 FF FF FF 05")}},
       {}},
      {"an empty file", "Copy empty.bin a.bin\n", 0, "", {{"a.bin", ""}}, {}},
      {"an empty file with a swap", "Copy empty.bin a.bin Swap16\n", 0, "", {{"a.bin", ""}}, {}},
      {"an existing file is replaced whole",
       "Copy t3.bin keep.bin\n",
       0,
       "",
       {{"keep.bin", Hex("01 02 03")}},
       {}},
      {"a file copied onto itself keeps its data",
       "Copy t5.bin t5.bin\n",
       0,
       "",
       {{"t5.bin", Hex("01 02 03 04 05")}},
       {}},
      {"a file swapped onto itself",
       "Copy t5.bin t5.bin Swap16\n",
       0,
       "",
       {{"t5.bin", Hex("02 01 04 03 FF 05")}},
       {}},
      {"a slash splits an unquoted name",
       "Copy t3.bin sub/a.bin\n",
       1,
       UnknownOrder("/a.bin"),
       {},
       {"sub/a.bin"}},
      {"into a folder below, quoted",
       "Copy t3.bin 'sub/a.bin'\n",
       0,
       "",
       {{"sub/a.bin", Hex("01 02 03")}},
       {}},
      {"backslashes work as separators",
       "Copy t3.bin sub\\b.bin\n",
       0,
       "",
       {{"sub/b.bin", Hex("01 02 03")}},
       {}},
      {"a missing input",
       "Copy missing.bin a.bin\nPrint no\n",
       1,
       "Can't find file: missing.bin\n",
       {},
       {"a.bin"}},
      {"a folder as input", "Copy sub a.bin\n", 1, "Can't find file: sub\n", {}, {"a.bin"}},
      {"an order word in the wrong case",
       "Copy t3.bin a.bin swap16\n",
       1,
       UnknownOrder("swap16"),
       {},
       {"a.bin"}},
      {"an unknown order word leaves an existing file alone",
       "Copy t3.bin keep.bin Swap64\n",
       1,
       UnknownOrder("Swap64"),
       {{"keep.bin", "old contents"}},
       {}},
      {"output in a missing folder",
       "Copy t3.bin nodir\\a.bin\n",
       1,
       WriteError(SystemPath("nodir/a.bin")),
       {},
       {"nodir"}},
      {"the output operand missing at the end",
       "Copy t3.bin",
       1,
       Format(kMissing.c_str(), "Copy"),
       {},
       {}},
      {"Copy goes on to the next command",
       "Copy t3.bin a.bin, Print x\n",
       1,
       Format(msg::kInvalidInstruction, ","),
       {{"a.bin", Hex("01 02 03")}},
       {}},
  };
  return cases;
}

// The operands are joined with single blanks into one command line for the shell, after the
// script's own quotes are gone. So a-b, which the reader splits at the operator, arrives as "a
// -b", and the blanks inside 'a   b' collapse to one when the shell splits the words. 'x%%y' must
// reach printf with both percent signs, and printf itself writes one. The exit status of a program
// does not count: false and a program that does not exist both let the batch go on with result 0.
const std::vector<BatchCase>& ExternCases() {
  static const std::vector<BatchCase> cases = {
      {"a program writing a file",
       "Extern printf '%s-%s' abc def > out.txt\nPrint on\n",
       0,
       "on\n",
       {{"out.txt", "abc-def"}},
       {}},
      {"an operator splits an unquoted operand",
       "Extern echo a-b > out.txt\n",
       0,
       "",
       {{"out.txt", "a -b\n"}},
       {}},
      {"quotes are removed before the command line is built",
       "Extern echo 'a   b' \"c\" > out.txt\n",
       0,
       "",
       {{"out.txt", "a b c\n"}},
       {}},
      {"percent signs are passed as they stand",
       "Extern printf 'x%%y' > out.txt\n",
       0,
       "",
       {{"out.txt", "x%y"}},
       {}},
      {"a failing program does not stop the batch", "Extern false\nPrint on\n", 0, "on\n", {}, {}},
      {"a missing program does not stop the batch",
       "Extern no_such_program_for_varnoke 2> /dev/null\nPrint on\n",
       0,
       "on\n",
       {},
       {}},
      {"a program without arguments", "Extern true", 0, "", {}, {}},
      {"the program runs in the working folder",
       "WorkPath sub\nExtern echo x > here.txt\n",
       0,
       "",
       {{"sub/here.txt", "x\n"}},
       {"here.txt"}},
      {"arguments run to the end of the statement",
       "Extern echo one, Print two\n",
       1,
       Format(msg::kInvalidInstruction, ","),
       {},
       {}},
      {"an unknown prefix",
       "Extern echo #nowhere\\x\n",
       1,
       Format(msg::kUnknownPrefix, "#nowhere\\x"),
       {},
       {}},
      {"the program missing at the end",
       "Print x\nExtern",
       1,
       "x\n" + Format(kMissing.c_str(), "Extern"),
       {},
       {}},
      {"an argument missing at the end",
       "Extern echo 'open",
       1,
       Format(kMissing.c_str(), "Extern"),
       {},
       {}},
  };
  return cases;
}

// gtest takes letters, digits and underscores only, so "size 0 writes an empty file" becomes
// size_0_writes_an_empty_file. Names within one table must still differ after this replacement, or
// the registration fails.
std::string CaseName(const ::testing::TestParamInfo<BatchCase>& param_info) {
  std::string name = param_info.param.Name;
  for (char& ch : name) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

// Three tables feed the same test. The prefix keeps their names apart, so "straight" can stand in
// both the Extract and the Copy table.
INSTANTIATE_TEST_SUITE_P(Extract, FileCommandCaseTest, ::testing::ValuesIn(ExtractCases()),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Copy, FileCommandCaseTest, ::testing::ValuesIn(CopyCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Extern, FileCommandCaseTest, ::testing::ValuesIn(ExternCases()), CaseName);

// A front end that shows what programs write (a GUI) gets it through WriteOutput; the
// program's standard input is empty.
TEST_F(FileCommandsTest, CapturedProgramOutputReachesTheFrontEnd) {
  if (platform.Style() == PathStyle::Windows) GTEST_SKIP() << "POSIX shell commands";
  // Must be set before the run, as the engine's front end decides with it where the program's
  // output goes.
  host.captures_command_output = true;
  // cat without a file reads standard input: with an empty one it ends at once and writes nothing,
  // otherwise the script would wait there. The line on standard error must arrive as well, in its
  // place between the others.
  dir.Write("tool.sh", "echo out\necho err 1>&2\ncat\necho end\n");
  ASSERT_EQ(Run("Extern sh tool.sh\nPrint done\n"), 0);
  EXPECT_EQ(host.output, "out\nerr\nend\ndone\n");
}

// Files of several blocks, odd sizes included: every byte lands where the order word says,
// across the block boundaries of the data path.
TEST_F(FileCommandsTest, LargeFilesKeepEveryByte) {
  // 3145731 bytes, one short of a multiple of 4. Copy has to fill one byte for either swap and
  // writes 3145732.
  const size_t kSize = (size_t{3} << 20) + 3;
  std::string data = Counting(kSize);
  dir.Write("big.bin", data);
  struct Case {
    const char* Order;
    size_t Group;
  };
  // The leading blank is part of the order word, so it can be appended straight to the output
  // name; the empty string gives a plain copy.
  const Case orders[] = {{"", 1}, {" Swap16", 2}, {" Swap32", 4}};
  for (const Case& order : orders) {
    host.output.clear();
    std::string script = "LoadFile big.bin\n";
    // Starting at 5 puts the groups out of step with those of the file. The 3145726 bytes left are
    // even but no multiple of 4, so Swap32 rounds up to 3145728 and the last two come from beyond
    // the end.
    script += "Extract 5 " + std::to_string(kSize - 5) + " x.bin" + order.Order + "\n";
    script += "Copy big.bin c.bin" + std::string(order.Order) + "\n";
    ASSERT_EQ(Run(script), 0) << host.output;
    std::string extracted = dir.Read("x.bin");
    std::string copied = dir.Read("c.bin");
    size_t g = order.Group;
    // These sizes are ASSERT because the comparison below is pointless when they are wrong.
    ASSERT_EQ(extracted.size(), (kSize - 5 + g - 1) / g * g) << order.Order;
    ASSERT_EQ(copied.size(), (kSize + g - 1) / g * g) << order.Order;
    // Byte i of the output is byte (i with its place in the group mirrored) of the source.
    std::string want_extracted(extracted.size(), '\0');
    std::string want_copied(copied.size(), '\0');
    for (size_t i = 0; i < want_copied.size(); ++i) {
      // i - i % g is the start of the group and the rest is the mirrored place. For g = 4, byte 5
      // has start 4 and place 1, so it comes from 4 + 2 = 6. For g = 1 this is i itself.
      size_t from = i - i % g + (g - 1 - i % g);
      // The extracted file is shorter than the copied one for each order, so the loop runs over
      // the longer and checks this bound.
      if (i < want_extracted.size()) {
        // Past the end of the source Extract expects the end marker 0D, and the copy two lines
        // down expects FF.
        want_extracted[i] = 5 + from < kSize ? data[5 + from] : '\x0D';
      }
      want_copied[i] = from < kSize ? data[from] : '\xFF';
    }
    // Compares inside EXPECT_TRUE so that a failure does not print two strings of 3 MiB.
    EXPECT_TRUE(extracted == want_extracted) << "Extract" << order.Order;
    EXPECT_TRUE(copied == want_copied) << "Copy" << order.Order;
  }
}

// Budget is the number of bytes the output accepts before a write fails. FailCommit lets the
// writes through and fails the last step. Name is used as the test name unchanged, so it may hold
// only letters, digits and underscores.
struct WriteFailure {
  const char* Name;
  std::string Script;
  uint64_t Budget;
  bool FailCommit;
};

class WriteFailureTest : public FileCommandsTest,
                         public ::testing::WithParamInterface<WriteFailure> {};

// A write that fails halfway (a full disk) stops the batch with both lines and leaves the
// target exactly as it was, with no half-written file beside it.
TEST_P(WriteFailureTest, LeavesTheTargetIntact) {
  const WriteFailure& c = GetParam();
  dir.Write("big.bin", Counting(3 << 20));
  // Set before Run, since outputs copy these values when they are created. The fixture is new for
  // each case, so nothing has to be reset.
  platform.limited = true;
  platform.budget = c.Budget;
  platform.fail_commit = c.FailCommit;
  // If the batch went on after the failure, "no" would follow the message and the exact comparison
  // of the output would fail.
  EXPECT_EQ(Run(c.Script + "Print no\n"), 1);
  EXPECT_EQ(host.output, WriteError("keep.bin"));
  EXPECT_EQ(dir.Read("keep.bin"), "old contents");
  EXPECT_TRUE(Leftovers().empty());
}

// $300000 is the whole 3 MiB of big.bin. In extract_past_the_end the offset $2FFFF0 leaves 16 real
// bytes of the 256 asked for. The budget of 16 takes just those, so the failure comes while the
// end markers are written. The commit cases write 4 and 3 bytes, far below their budget of 1000,
// so the commit alone can fail. The target is keep.bin throughout, which the test relies on.
INSTANTIATE_TEST_SUITE_P(
    Outputs, WriteFailureTest,
    ::testing::ValuesIn(std::vector<WriteFailure>{
        {"extract_straight", "LoadFile big.bin\nExtract 0 $300000 keep.bin\n", 1000, false},
        {"extract_past_the_end", "LoadFile big.bin\nExtract $2FFFF0 $100 keep.bin\n", 16, false},
        {"extract_swapped", "LoadFile big.bin\nExtract 0 $300000 keep.bin Swap16\n", 2 << 20,
         false},
        {"copy_straight", "Copy big.bin keep.bin\n", 1000, false},
        {"copy_swapped", "Copy big.bin keep.bin Swap32\n", 1 << 20, false},
        {"extract_commit", "LoadFile big.bin\nExtract 0 4 keep.bin\n", 1000, true},
        {"copy_commit", "Copy t3.bin keep.bin\n", 1000, true},
    }),
    [](const auto& param_info) { return std::string(param_info.param.Name); });

// The loaded file is read when Extract needs it; if it was changed on disk meanwhile, the
// batch stops rather than writing bytes that are neither the old file nor the new one.
TEST_F(FileCommandsTest, ExtractStopsWhenTheLoadedFileChanged) {
  // Straight and swapped output are both tried, as the change must be noticed in either.
  for (const char* order : {"", " Swap16"}) {
    host.output.clear();
    // Written again in each round, because the Extern line of the round before left "changed" in
    // it.
    dir.Write("game.bin", Counting(64));
    // The first Extract runs before the change and must succeed, which shows that it is the change
    // that stops the second. The shell's redirection rewrites game.bin itself, unlike an output of
    // the engine, which is a new file put in its place.
    std::string script =
        "LoadFile game.bin\nExtract 0 2 a.bin\n"
        "Extern printf changed > game.bin\n"
        "Extract 0 4 keep.bin" +
        std::string(order) + "\nPrint no\n";
    EXPECT_EQ(Run(script), 1);
    EXPECT_EQ(host.output,
              "Can't read file game.bin: it has changed on disk since it was loaded\n");
    // The output of the first Extract, bytes 00 07, stays although the batch failed later.
    EXPECT_EQ(dir.Read("a.bin"), Counting(2));
    EXPECT_EQ(dir.Read("keep.bin"), "old contents");
    EXPECT_TRUE(Leftovers().empty());
  }
}

// Every output is a new file renamed over the old one: a loaded file that is overwritten by
// Extract or Copy still gives the bytes it had when it was loaded.
TEST_F(FileCommandsTest, OverwritingTheLoadedFileKeepsItsLoadedBytes) {
  // The first Extract puts 03 02 01 00 into game.bin, yet the next still reads 00 01 02 03 from
  // the loaded file. After Copy has replaced game.bin again, with three bytes, offset 2 still
  // gives 02 03 and not 03 0D.
  EXPECT_EQ(Run("LoadFile game.bin\nExtract 0 4 game.bin Swap32\nExtract 0 4 a.bin\n"
                "Copy t3.bin game.bin\nExtract 2 2 b.bin\n"),
            0)
      << host.output;
  EXPECT_EQ(dir.Read("game.bin"), Hex("01 02 03"));
  EXPECT_EQ(dir.Read("a.bin"), Hex("00 01 02 03"));
  EXPECT_EQ(dir.Read("b.bin"), Hex("02 03"));
}

mode_t ModeOf(const std::string& path) {
  struct stat st;
  // A file that can't be examined gives 0, which equals none of the modes expected below, so a
  // missing output fails the comparison.
  if (stat(path.c_str(), &st) != 0) return 0;
  // Drops the file type bits and keeps the permissions together with the set-id and sticky bits.
  return st.st_mode & 07777;
}

// A replaced file keeps its permissions; a new one gets the usual ones of the user's mask.
TEST_F(FileCommandsTest, OutputsKeepThePermissionsOfTheFileTheyReplace) {
  if (platform.Style() == PathStyle::Windows) GTEST_SKIP() << "POSIX file modes";
  // The mask belongs to the whole process, so it is fixed for this run to make the mode of a new
  // file predictable: 0666 without 022 is 0644. 0640 and 0751 differ from that, so keeping them
  // can't be a coincidence.
  mode_t old_mask = static_cast<mode_t>(umask(022));
  chmod((dir / "keep.bin").c_str(), 0640);
  dir.Write("run.sh", "old");
  chmod((dir / "run.sh").c_str(), 0751);
  int status =
      Run("LoadFile game.bin\nExtract 0 4 keep.bin\nCopy t3.bin run.sh Swap16\n"
          "Copy t3.bin new.bin\n");
  // Put back before the ASSERT, which leaves the function on failure and would otherwise pass the
  // changed mask on to later tests.
  umask(old_mask);
  ASSERT_EQ(status, 0) << host.output;
  EXPECT_EQ(dir.Read("keep.bin"), Hex("00 01 02 03"));
  EXPECT_EQ(ModeOf(dir / "keep.bin"), 0640u);
  EXPECT_EQ(ModeOf(dir / "run.sh"), 0751u);
  EXPECT_EQ(ModeOf(dir / "new.bin"), 0644u);
}

// Writing to a symbolic link writes the file it points to; the link stays a link.
TEST_F(FileCommandsTest, AnOutputThroughALinkWritesTheFileItNames) {
  if (platform.Style() == PathStyle::Windows) GTEST_SKIP() << "POSIX symbolic links";
  fs::create_symlink(dir / "keep.bin", dir / "link.bin");
  ASSERT_EQ(Run("Copy t3.bin link.bin\n"), 0) << host.output;
  // is_symlink looks at the link itself. A rename onto the link's own name would have turned it
  // into an ordinary file and left keep.bin with its old contents.
  EXPECT_TRUE(fs::is_symlink(dir / "link.bin"));
  EXPECT_EQ(dir.Read("keep.bin"), Hex("01 02 03"));
}

// Prefix forms come from folders the user picked, which may hold blanks: each stays one
// argument of the program.
TEST_F(FileCommandsTest, ExternPassesAPrefixedPathWithBlanksAsOneArgument) {
  if (platform.Style() == PathStyle::Windows) GTEST_SKIP() << "POSIX shell commands";
  dir.Write("my mods/in.txt", "payload");
  // The script runs from "my mods", so #batch stands for a path with a blank in it; #BATCH shows
  // that the prefix is read in either case. Split at the blank, cp would get four words instead of
  // two and fail to make out.txt.
  ASSERT_EQ(Run("Extern cp #batch\\in.txt #BATCH\\out.txt\n", "my mods"), 0) << host.output;
  EXPECT_EQ(dir.Read("my mods/out.txt"), "payload");
}

// A quote in a picked folder's name cannot end the word early.
TEST_F(FileCommandsTest, ExternQuotesAPrefixedPathHoldingAQuote) {
  if (platform.Style() == PathStyle::Windows) GTEST_SKIP() << "POSIX shell commands";
  dir.Write("it's here/in.txt", "x");
  // ls prints the name it was given, so the list shows the path exactly as the program received
  // it. The redirection target is quoted because a slash would split the word, and it leads out of
  // the script's folder to the test folder.
  ASSERT_EQ(Run("Extern ls #batch\\in.txt > '../list.txt'\n", "it's here"), 0) << host.output;
  EXPECT_EQ(dir.Read("list.txt"), dir.path() + "/it's here/in.txt\n");
}

}  // namespace
}  // namespace varnoke
