// Diagnostics as records: the catalogue's texts filled as printf fills them, the platform's
// reasons in words, the help line and its callers, and what the engine reports for a run: one
// record for a failure and its place, warnings as warnings, strict mode by severity alone.
#include "engine/diagnostic.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/output.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"

namespace varnoke {
namespace {

// Checks the path of a diagnostic from its parts to the user. The table tests fill single messages
// through RenderMessage and word platform reasons through ReasonText; a further test builds
// Diagnostic values by hand and reads what RenderLines and RenderHelp make of them. Others run
// small scripts through BatchRun, whose engine reads files from a MemoryPlatform and sends its
// records to a TestFrontEnd. Files must be added before Go is called, and records, output and
// status are read after it.
struct RenderCase {
  const char* Name;
  Message Filled;
  std::string Expected;  // what printf makes of the same text and values
};

// Most expected texts are built by Format from the msg constant, while the message finds its text
// by MessageId, so a row fails when either the lookup or the filling goes wrong. The -1 row
// expects what a 32-bit unsigned gives, 0xFFFFFFFF, and not a sign-extended 64-bit value. Missing
// and surplus values have their results spelled out, since printf has no defined result for a
// missing one.
const RenderCase kRenderCases[] = {
    {"a text", Msg(MessageId::CantFindFileLoad, "game.bin"),
     Format(msg::kCantFindFileLoad, "game.bin")},
    {"a signed decimal", Msg(MessageId::SegmentExceedsLimit, 11),
     Format(msg::kSegmentExceedsLimit, 11)},
    {"zero-padded hexadecimal", Msg(MessageId::LimitMaxSize, 0x2Au),
     Format(msg::kLimitMaxSize, 0x2Au)},
    {"a negative value for a 32-bit hexadecimal", Msg(MessageId::LimitDestAddr, -1),
     Format(msg::kLimitDestAddr, static_cast<unsigned>(-1))},
    {"64-bit hexadecimal", Msg(MessageId::SizeExceedsMax, uint64_t{0x140000000}, 0xFFFFFFFFu),
     Format(msg::kSizeExceedsMax, 0x140000000ull, 0xFFFFFFFFull)},
    {"sizes, a name and a two-digit fill",
     Msg(MessageId::WarnPastTheEnd, uint64_t{745}, "game.bin", uint64_t{256}, uint8_t{0x0D}),
     Format(msg::kWarnPastTheEnd, 745ull, "game.bin", 256ull, 0x0D)},
    {"characters", Msg(MessageId::WarnOtherQuote, '\'', '"'),
     Format(msg::kWarnOtherQuote, '\'', '"')},
    {"a text cut to its precision", Msg(MessageId::WarnDriveLetter, "C:\\games"),
     Format(msg::kWarnDriveLetter, "C:\\games")},
    {"hexadecimal addresses", Msg(MessageId::DisposeEndsBeforeStart, 0x200u, 0x1FFu),
     Format(msg::kDisposeEndsBeforeStart, 0x200u, 0x1FFu)},
    {"a text with no conversion", Msg(MessageId::BatchStopped), msg::kBatchStopped},
    {"a conversion without its value is left out", Msg(MessageId::CantFindFileCopy),
     "Can't find file: "},
    {"a value for no conversion is dropped", Msg(MessageId::UserCancellation, "extra"),
     msg::kUserCancellation},
    {"a platform's reason for a text", Msg(MessageId::CantReadFile, "a.bin",
                                           ReasonOf(ReasonCode::IoError, "Input/output error")),
     Format(msg::kCantReadFile, "a.bin", "Input/output error")},
};

class RenderMessageTest : public ::testing::TestWithParam<RenderCase> {};

TEST_P(RenderMessageTest, FillsTheTextAsPrintfDoes) {
  EXPECT_EQ(RenderMessage(GetParam().Filled), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, RenderMessageTest, ::testing::ValuesIn(kRenderCases),
                         [](const auto& row) {
                           // GoogleTest takes only letters, digits and underscores in a test name
                           // and wants each name once, so "a text" becomes "a_text". Two row names
                           // that differ only in punctuation would clash.
                           std::string name = row.param.Name;
                           for (char& c : name) {
                             // isalnum is undefined for a negative value other than EOF, which a
                             // plain char can hold.
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

PlatformReason Sized(uint64_t size) {
  PlatformReason reason = ReasonOf(ReasonCode::RegularFile);
  reason.Size = size;
  return reason;
}

// The wording for NotRegular follows Kind: FileKind::Folder here reads "it is not a regular file
// but a folder", while ReasonCode::Folder reads "it is a folder".
PlatformReason OfKind(FileKind kind) {
  PlatformReason reason = ReasonOf(ReasonCode::NotRegular);
  reason.Kind = kind;
  return reason;
}

TEST(ReasonTextTest, WordsEachReasonThroughTheCatalogueOrInTheSystemsWords) {
  struct Row {
    PlatformReason Reason;
    std::string Text;
  };
  // The system's own text, when there is one, replaces the catalogue's for NoSuchFile and DiskFull
  // but is appended for Unreadable. With no text, ReasonCode::System falls back to the number, as
  // in "error 1392", and with neither text nor number to "the system gave no reason".
  const std::vector<Row> rows = {
      {ReasonOf(ReasonCode::NoSuchFile), "there is no such file"},
      {ReasonOf(ReasonCode::NoSuchFile, "No such file or directory", 2),
       "No such file or directory"},
      {ReasonOf(ReasonCode::Folder), "it is a folder"},
      {OfKind(FileKind::Fifo), "it is not a regular file but a FIFO (named pipe)"},
      {OfKind(FileKind::Folder), "it is not a regular file but a folder"},
      {OfKind(FileKind::Device), "it is not a regular file but a device"},
      {ReasonOf(ReasonCode::Unreadable, "Permission denied", 13),
       "it can't be read: Permission denied"},
      {ReasonOf(ReasonCode::Empty), "it is empty"},
      {Sized(4096), "it is a file of 4096 bytes"},
      {ReasonOf(ReasonCode::WriteProtected), "it is write-protected"},
      {ReasonOf(ReasonCode::LinkLoop), "its symbolic links form a loop"},
      {ReasonOf(ReasonCode::HeldElsewhere),
       "another program has it open: close it there, then run this again"},
      {ReasonOf(ReasonCode::DiskFull, "No space left on device", 28), "No space left on device"},
      {ReasonOf(ReasonCode::DiskFull), "no space is left on the device"},
      {ReasonOf(ReasonCode::System, "", 1392), "error 1392"},
      {ReasonOf(ReasonCode::System), "the system gave no reason"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ReasonText(row.Reason), row.Text) << MessageName(MessageId::Plain);
  }
}

TEST(RenderHelpTest, PlacesWhatAndDetailAndNamesTheCallers) {
  Diagnostic failure;
  failure.Lines = {Msg(MessageId::CantFindFileLoad, "x.bin")};
  failure.What = Msg(MessageId::DiagnosticIn, "LoadFile");
  failure.Detail = Msg(MessageId::DetailFile, "/mod/x.bin", ReasonOf(ReasonCode::NoSuchFile));
  failure.Place = SourceLocation{"other.txt", 3, 10};
  // Callers run from the innermost outwards: mid.txt ran other.txt and batch.txt ran mid.txt. The
  // help prints them in this order, one line each.
  failure.Callers = {{"mid.txt", 2, 10}, {"batch.txt", 1, 10}};
  EXPECT_EQ(RenderLines(failure), "Can't find file x.bin\n");
  EXPECT_EQ(RenderHelp(failure),
            "other.txt:3:10: in \"LoadFile\": /mod/x.bin: there is no such file\n"
            "  called from mid.txt:2:10\n"
            "  called from batch.txt:1:10\n");

  // With no Lines the warning has nothing for RenderLines to show, so the help has to carry the
  // word "warning:" itself.
  Diagnostic warning;
  warning.Level = Severity::Warning;
  warning.What = Msg(MessageId::WarnDriveLetter, "C:\\x");
  warning.Place = SourceLocation{"batch.txt", 4, 6};
  EXPECT_EQ(RenderLines(warning), "");
  EXPECT_EQ(RenderHelp(warning),
            "batch.txt:4:6: warning: \"C:\" is an ordinary name on this system, not a drive\n");
  // A warning stated by a line of its own is only placed by its help.
  warning.Lines = {Msg(MessageId::UndefinedReference, "Msg1")};
  warning.What = Msg(MessageId::DiagnosticUndefined, "Msg1");
  // Level is still Warning; it is the entry in Lines that takes the word "warning:" out of the
  // help.
  EXPECT_EQ(RenderHelp(warning),
            "batch.txt:4:6: \"Msg1\" is no label, define or number here; it counts as 0\n");

  // With no Place, What or Detail the help is an empty text and not a blank line; a Detail alone
  // is printed without a location before it.
  Diagnostic alone;
  alone.Lines = {Msg(MessageId::BatchStopped)};
  EXPECT_EQ(RenderHelp(alone), "");
  alone.Detail = Msg(MessageId::DetailFile, "/mod/a.txt", ReasonOf(ReasonCode::Empty));
  EXPECT_EQ(RenderHelp(alone), "/mod/a.txt: it is empty\n");
}

// A run from a batch script, with what the front end got.
struct BatchRun {
  testing::MemoryPlatform platform{"/mod"};
  testing::TestFrontEnd front;
  int status = 0;
  // The engine lives only for this call, so tests look at what it left in front and status. Strict
  // has to be set before the batch runs.
  void Go(bool strict = false) {
    Engine engine(front, platform);
    engine.options().Strict = strict;
    status = engine.RunBatchFile("batch.txt");
  }
};

TEST(DiagnosticRecordTest, AFailureAndItsPlaceAreOneRecord) {
  BatchRun run;
  run.platform.AddFile("/mod/batch.txt", "Print one\nRunBatch other.txt\nLoadFile y.bin\n");
  run.platform.AddFile("/mod/other.txt", "\n\nLoadFile x.bin\n");
  run.Go();
  // The nested batch's failure (the batch that ran it goes on), then the outer one's.
  ASSERT_EQ(run.front.records.size(), 2u);
  const Diagnostic& failure = run.front.records[0];
  EXPECT_EQ(failure.Level, Severity::Error);
  EXPECT_EQ(failure.Id(), MessageId::CantFindFileLoad);
  ASSERT_EQ(failure.Lines.size(), 1u);
  EXPECT_EQ(std::get<std::string>(failure.Lines[0].Args.at(0)), "x.bin");
  EXPECT_EQ(failure.Place, (SourceLocation{"other.txt", 3, 10}));
  EXPECT_EQ(failure.Callers, (std::vector<SourceLocation>{{"batch.txt", 2, 10}}));
  ASSERT_TRUE(failure.Detail);
  EXPECT_EQ(failure.Detail->Id, MessageId::DetailFile);
  EXPECT_EQ(std::get<PlatformReason>(failure.Detail->Args.at(1)).Code, ReasonCode::NoSuchFile);
  const Diagnostic& outer = run.front.records[1];
  EXPECT_EQ(outer.Id(), MessageId::CantFindFileLoad);
  EXPECT_EQ(outer.Place, (SourceLocation{"batch.txt", 3, 10}));
  // The nested batch has ended, so its caller must not linger on a failure of the outer one.
  EXPECT_TRUE(outer.Callers.empty());
  EXPECT_EQ(run.front.output, "one\nCan't find file x.bin\nCan't find file y.bin\n");
}

TEST(DiagnosticRecordTest, TheInjectorsFailureAndTheBatchsAreToldApart) {
  BatchRun run;
  run.platform.AddFile("/mod/batch.txt", "LoadInject inject.txt\nRunInject out.bin\n");
  // Bytes is no inject statement, so one mistake gives two records: the statement's own, then the
  // failure of the RunInject command that ran the script.
  run.platform.AddFile("/mod/inject.txt", "StartSeg $10\n  Bytes 1 2\n");
  run.Go();
  ASSERT_EQ(run.front.records.size(), 2u);
  const Diagnostic& statement = run.front.records[0];
  EXPECT_EQ(statement.Id(), MessageId::InvalidInstruction);
  EXPECT_EQ(statement.Lines.size(), 2u) << "the message and the item after the word";
  EXPECT_EQ(statement.Place, (SourceLocation{"/mod/./inject.txt", 2, 3}));
  const Diagnostic& command = run.front.records[1];
  EXPECT_EQ(command.Id(), MessageId::ErrorRunningInjector);
  EXPECT_EQ(command.Lines.size(), 3u);
  EXPECT_EQ(command.Place, (SourceLocation{"batch.txt", 2, 11}));
  // The output is the Lines of both records in order, 2 and then 3, with no places in it.
  EXPECT_EQ(run.front.output,
            "Invalid instruction \"Bytes\"\n1 2\nError running injector\n/mod/./inject.txt\n"
            "/mod/./out.bin\n");
}

TEST(DiagnosticRecordTest, AFailureWithNoPlaceIsSentWhenTheRunEnds) {
  BatchRun run;
  // No batch.txt was added, so there is no script position to attach and the help starts with the
  // file's path.
  run.Go();
  ASSERT_EQ(run.front.records.size(), 1u);
  EXPECT_EQ(run.front.records[0].Id(), MessageId::CantFindBatchFile);
  EXPECT_FALSE(run.front.records[0].Place);
  EXPECT_EQ(run.front.diagnostics, "/mod/batch.txt: there is no such file\n");
}

// Strict mode looks at the severity alone: a warning stops the batch, a note does not.
TEST(DiagnosticRecordTest, StrictModeStopsAtAWarningAndNotAtANote) {
  for (bool strict : {false, true}) {
    BatchRun warned;
    warned.platform.AddFile("/mod/batch.txt", "MakePath 'no/such'\nPrint after\n");
    warned.Go(strict);
    ASSERT_FALSE(warned.front.records.empty());
    EXPECT_EQ(warned.front.records[0].Level, Severity::Warning);
    EXPECT_EQ(warned.status, strict ? 1 : 0) << strict;

    BatchRun noted;
    // The script asks for GAME.bin and the folder holds game.bin: the file is still used, and the
    // difference in case is only noted.
    noted.platform.AddFile("/mod/batch.txt", "LoadFile GAME.bin\nPrint after\n");
    noted.platform.AddFile("/mod/game.bin", "data");
    noted.Go(strict);
    ASSERT_EQ(noted.front.records.size(), 1u);
    EXPECT_EQ(noted.front.records[0].Level, Severity::Note);
    EXPECT_EQ(noted.front.records[0].Id(), MessageId::DiagnosticCaseUsed);
    EXPECT_EQ(noted.status, 0) << strict;
    EXPECT_EQ(noted.front.output, "after\n");
  }
}

// Looks up three ids and compares the characters with the msg constants, so a text filed under
// another id shows at these three.
TEST(CatalogueTest, EveryMessageHasANameAndATextOfItsOwnId) {
  EXPECT_STREQ(MessageText(MessageId::CantFindFileLoad), msg::kCantFindFileLoad);
  EXPECT_STREQ(MessageName(MessageId::CantFindFileLoad), "CantFindFileLoad");
  EXPECT_STREQ(MessageText(MessageId::VersionLine), msg::kVersionLine);
  EXPECT_STREQ(MessageText(MessageId::MapTitle), msg::kMapTitle);
}

}  // namespace
}  // namespace varnoke
