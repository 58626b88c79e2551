/*
 * Checks how injector expressions are read, from single number tokens up to whole expressions, and
 * then the label and define tables that supply their names. Expression cases go through Evaluate,
 * which runs a text on a fresh engine and returns the value, the printed messages and the unread
 * remainder together, so a case can show how far reading got as well as what it gave. Results are
 * unsigned 32-bit and wrap. The order in which tables are filled matters: labels are found once as
 * many defines are stored as were declared.
 */
#include "engine/inject/expression.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"

namespace varnoke {
namespace {

// After $, characters that are not hex digits are skipped, and of too many digits the low 32 bits
// remain. Decimal reading stops at the first other character, so "0x1F" is 0. A decimal result of
// zero counts as a number when the token begins with 0; "-0", "abc" and the wrapped 4294967296 are
// therefore refused, while 4294967297 wraps to 1 and passes.
TEST(ParseNumber, Literals) {
  struct {
    std::string Token;
    bool IsNumber;
    uint32_t Value;
  } cases[] = {
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"$1_F", true, 31},
      {"$G", true, 0},
      {"$", true, 0},
      {"$123456789", true, 0x23456789},
      {"$FFFFFFFF", true, 0xFFFFFFFF},
      {"0x10", true, 0},
      {"0x1F", true, 0},
      {"010", true, 10},
      {"12abc", true, 12},
      {"7kb", true, 7},
      {"-5", true, 0xFFFFFFFB},
      {"+5", true, 5},
      {"0", true, 0},
      {"00", true, 0},
      {"4294967296", false, 0},
      {"4294967297", true, 1},
      {"-0", false, 0},
      {"+0", false, 0},
      {"", false, 0},
      {"abc", false, 0},
      {"x1", false, 0},
  };
  for (auto& c : cases) {
    // A start value that no case expects, so an accepted token whose value was not stored shows
    // up.
    uint32_t value = 12345;
    EXPECT_EQ(ParseNumber(c.Token, value), c.IsNumber) << c.Token;
    if (c.IsNumber) {
      EXPECT_EQ(value, c.Value) << c.Token;
    }
  }
}

// The sign must touch its digits: "- 3" gives 0, while "-3" wraps to 0xFFFFFFFD.
TEST(ParseDecimal, SkipsLeadingWhiteSpaceAndStopsAtTheFirstNonDigit) {
  EXPECT_EQ(ParseDecimal("  \t42"), 42u);
  EXPECT_EQ(ParseDecimal("\n\v\f\r-3"), 0xFFFFFFFDu);
  EXPECT_EQ(ParseDecimal("12 34"), 12u);
  EXPECT_EQ(ParseDecimal("- 3"), 0u);
  EXPECT_EQ(ParseDecimal("99999999999"), static_cast<uint32_t>(99999999999ull));
}

// Evaluates the first expression of a text with the given tables.
struct Evaluated {
  Evaluation Result;
  std::string Output;
  std::string Rest;  // the look-ahead and what follows it
};

// StartReading has to come before the evaluation, since it sets up the look-ahead.
Evaluated Evaluate(const std::string& text, const InjectorTables& tables = {}) {
  testing::TestFrontEnd front;
  testing::MemoryPlatform platform;
  Engine engine(front, platform);
  ScriptBuffer script;
  script.Data.assign(text.begin(), text.end());
  StartReading(script);
  Evaluated e;
  e.Result = EvaluateExpression(engine, tables, script);
  e.Output = front.output;
  // The look-ahead is already taken from the text and Position stands behind it, so it is put back
  // in front. After "5+foo" in "5+foo+3\n" it is the '+' at index 5 and Position is 6. At the end
  // there is no such character to add.
  if (!AtEnd(script)) {
    e.Rest = std::string(1, static_cast<char>(script.CurrentChar)) +
             std::string(text.begin() + static_cast<long>(script.Position), text.end());
  }
  return e;
}

// Each operator applies to the running value: "2+3*4" is 5*4 = 20, and "0-8/2" divides the wrapped
// 0xFFFFFFF8 by 2. In "5--3" the second minus is the operand's sign. "$10" without a line end is
// still complete.
TEST(EvaluateExpression, LeftToRightWithoutPrecedence) {
  struct {
    std::string Text;
    uint32_t Value;
  } cases[] = {
      {"2+3*4\n", 20},         {"10-2-3\n", 5},        {"2 + 3 * 4\n", 20}, {"0-1\n", 0xFFFFFFFF},
      {"0-8/2\n", 0x7FFFFFFC}, {"5--3\n", 8},          {"$F0&$3C\n", 0x30}, {"$F0|$0F\n", 0xFF},
      {"$FF^$0F\n", 0xF0},     {"$10000*$10000\n", 0}, {"7/2\n", 3},        {"$FFFFFFFF+2\n", 1},
      {"1(0)0\n", 100},        {"100\n", 100},         {"$10", 16},
  };
  for (auto& c : cases) {
    Evaluated e = Evaluate(c.Text);
    EXPECT_EQ(e.Result.Value, c.Value) << c.Text;
    EXPECT_TRUE(e.Result.Complete) << c.Text;
    EXPECT_EQ(e.Output, "") << c.Text;
  }
}

TEST(EvaluateExpression, AnUndefinedNameGivesZeroAndLeavesTheRestUnread) {
  Evaluated e = Evaluate("5+foo+3\n");
  EXPECT_EQ(e.Result.Value, 0u);
  EXPECT_EQ(e.Output, "Undefined reference: \"foo\"\n");
  EXPECT_EQ(e.Rest, "+3\n");

  // With no operand before it the minus belongs to the token, and "-0" is not accepted as a
  // number, so it is looked up and reported as a name.
  e = Evaluate("-0\n");
  EXPECT_EQ(e.Result.Value, 0u);
  EXPECT_EQ(e.Output, "Undefined reference: \"-0\"\n");
}

TEST(EvaluateExpression, ParenthesesDoNotGroup) {
  // A parenthesis that begins an operand is part of its text; inside one it is dropped.
  Evaluated e = Evaluate("(2+3)*4\n");
  EXPECT_EQ(e.Result.Value, 0u);
  EXPECT_EQ(e.Output, "Undefined reference: \"(2\"\n");
}

// Unlike an undefined name, a zero divisor does not stop the reading: "+3" is consumed but not
// added, and so is the blank before "next".
TEST(EvaluateExpression, DivisionByZeroIsReportedAndTheExpressionGivesZero) {
  Evaluated e = Evaluate("10/0+3 next\n");
  EXPECT_EQ(e.Result.Value, 0u);
  EXPECT_EQ(e.Output, "Division by zero in expression: \"0\" is 0, the expression gives 0\n");
  EXPECT_EQ(e.Rest, "next\n") << "the whole expression is read";
}

// Complete is false when an operand is missing, be it after an operator or because a comment takes
// the line.
TEST(EvaluateExpression, CutOffByTheEndOfTheScript) {
  Evaluated e = Evaluate("5+");
  EXPECT_FALSE(e.Result.Complete);
  EXPECT_EQ(e.Result.Value, 5u) << "the operands read so far";
  EXPECT_EQ(e.Output, "");

  e = Evaluate("  ; only a comment\n");
  EXPECT_FALSE(e.Result.Complete);
  EXPECT_EQ(e.Result.Value, 0u);
}

// Labels are assigned by index because AllocateTables already gives them their three entries;
// defines are appended, and both must be in before the labels can be found.
InjectorTables TablesWithNames() {
  InjectorTables tables;
  AllocateTables(tables, {.Defines = 2, .Labels = 3, .Segments = 1});
  tables.Defines.push_back({"Count", "16"});
  tables.Defines.push_back({"Neg", "-2"});
  tables.Labels[0] = {"Start", 0, 0x100};
  tables.Labels[1] = {"10", 0, 0x200};  // a label named like a number shadows the number
  tables.Labels[2] = {"Count", 0, 0x300};
  return tables;
}

// "Neg*3" shows that a define's text is parsed with its sign: -2 * 3 wraps to 0xFFFFFFFA. Names
// are case-sensitive.
TEST(EvaluateExpression, LabelsThenDefinesThenNumbers) {
  InjectorTables tables = TablesWithNames();
  struct {
    std::string Text;
    uint32_t Value;
    std::string Output;
  } cases[] = {
      {"Start+4\n", 0x104, ""},
      {"10\n", 0x200, ""},
      {"Count\n", 0x300, ""},  // the label wins over the define
      {"Neg*3\n", static_cast<uint32_t>(-6), ""},
      {"start\n", 0, "Undefined reference: \"start\"\n"},
  };
  for (auto& c : cases) {
    Evaluated e = Evaluate(c.Text, tables);
    EXPECT_EQ(e.Result.Value, c.Value) << c.Text;
    EXPECT_EQ(e.Output, c.Output) << c.Text;
  }
}

TEST(EvaluateExpression, LabelsAreInvisibleWhileDefinesAreCollected) {
  InjectorTables tables = TablesWithNames();
  // Leaves one define stored of two declared, the state that hides labels.
  tables.Defines.pop_back();  // the second define is being evaluated
  EXPECT_EQ(Evaluate("Start\n", tables).Output, "Undefined reference: \"Start\"\n");
  EXPECT_EQ(Evaluate("Count*2\n", tables).Result.Value, 32u) << "an earlier define is visible";
  EXPECT_EQ(Evaluate("Neg\n", tables).Output, "Undefined reference: \"Neg\"\n")
      << "a define is not visible to itself";
  EXPECT_EQ(Evaluate("10\n", tables).Result.Value, 10u) << "the number, not the hidden label";
}

TEST(InjectorTables, ResetEmptiesEverythingAndCanRepeat) {
  InjectorTables tables = TablesWithNames();
  tables.FileSizeLimit = 5;
  ResetInjector(tables);
  ResetInjector(tables);
  EXPECT_EQ(tables.FileSizeLimit, kNoLimit);
  EXPECT_TRUE(tables.Labels.empty());
  EXPECT_TRUE(tables.Defines.empty());
  EXPECT_TRUE(tables.Segments.empty());
  EXPECT_EQ(tables.DefinesDeclared, 0u);
  EXPECT_EQ(FindLabel(tables, "Start"), -1);
  EXPECT_EQ(FindDefine(tables, "Count"), -1);
}

// No defines are declared here, so the labels are visible at once.
TEST(InjectorTables, LookupsFindTheFirstEntryAndSkipIgnoredLabels) {
  InjectorTables tables;
  AllocateTables(tables, {.Labels = 3});
  tables.Labels[0] = {"", kNoSegment, 0};  // ignored: stood outside every segment
  tables.Labels[1] = {"Twice", 0, 1};
  tables.Labels[2] = {"Twice", 0, 2};
  EXPECT_EQ(FindLabel(tables, "Twice"), 1);
  EXPECT_EQ(FindLabel(tables, ""), -1);
  EXPECT_EQ(FindLabel(tables, "twice"), -1);
}

// The lookups follow the tables as they grow, shrink and are replaced between lookups.
TEST(InjectorTables, LookupsFollowTheTables) {
  InjectorTables tables;
  tables.Defines.push_back({"A", "1"});
  EXPECT_EQ(FindDefine(tables, "A"), 0);
  // This miss comes before B is added, so a lookup that remembered it would fail below.
  EXPECT_EQ(FindDefine(tables, "B"), -1);
  tables.Defines.push_back({"B", "2"});
  tables.Defines.push_back({"A", "3"});
  EXPECT_EQ(FindDefine(tables, "B"), 1);
  EXPECT_EQ(FindDefine(tables, "A"), 0) << "the first of two stays";
  // Moves the second A from index 2 to 1, so an index kept from an earlier lookup would be stale.
  tables.Defines.erase(tables.Defines.begin());
  EXPECT_EQ(FindDefine(tables, "A"), 1) << "after the first is gone";
  tables.DefinesDeclared = 2;  // every define stored: the labels are visible
  tables.Labels = {{"x", 0, 5}};
  EXPECT_EQ(FindLabel(tables, "x"), 0);
  tables.Labels = {{"y", 0, 5}, {"x", 0, 6}};
  EXPECT_EQ(FindLabel(tables, "x"), 1) << "a new table";
  EXPECT_EQ(FindLabel(tables, "1x"), -1) << "a name that starts like none";
  ResetInjector(tables);
  EXPECT_EQ(FindLabel(tables, "x"), -1);
  EXPECT_EQ(FindDefine(tables, "B"), -1);
}

}  // namespace
}  // namespace varnoke
