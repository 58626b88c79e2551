#include "engine/inject/injector_passes.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/byte_order.h"
#include "engine/engine.h"
#include "engine/front_end.h"
#include "engine/inject/expression.h"
#include "engine/inject/injector_text.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/platform.h"
#include "engine/progress.h"
#include "engine/script/scanner.h"
#include "engine/script/spelling.h"

namespace varnoke {
namespace {

// Include files one run keeps open for the image write; includes beyond them are read at once.
constexpr uint32_t kIncludesKeptOpen = 256;

enum PassId : uint8_t { kCounting, kDeclaration, kSizing, kEmission, kPassCount };

// How a statement is read. Every pass reads a statement with the same shape, so that all of
// them agree where it ends, whatever the pass then does with it.
struct Shape {
  uint8_t Tokens;   // plain operand tokens taken first (kAllTokens: up to the statement's end)
  bool Expression;  // an expression follows those tokens
  bool SkipsRest;   // what is left of the statement afterwards is passed over
};
constexpr uint8_t kAllTokens = 255;

// One statement as read: its operand tokens and where its expression starts.
struct Statement {
  std::vector<std::string> Tokens;
  bool HasExpression = false;
  bool ExpressionCutOff = false;  // the script ended where an operand was due
  ScriptMark ExpressionStart{};
  bool Evaluated = false;  // the expression was evaluated as it was read: its value is Value
  uint32_t Value = 0;
  size_t Start = 0;  // where its messages point: its first operand, else its keyword
  // The operands after those it takes, which are passed over: [IgnoredStart, IgnoredEnd).
  size_t IgnoredStart = 0;
  size_t IgnoredEnd = 0;
};

// What one pass needs, and where it stands in the tables.
struct PassContext {
  Engine& engine;
  ScriptBuffer& script;
  InjectorTables& tables;
  std::string keyword;
  TableCounts* counts = nullptr;         // counting: the records found
  IncludeLog* sizes_out = nullptr;       // sizing: the included files' lengths
  const IncludeLog* sizes_in = nullptr;  // emission: the lengths the sizing pass saw
  size_t next_include = 0;
  StatementCache* cache_out = nullptr;       // counting: what was read of each statement
  const StatementCache* cache_in = nullptr;  // later passes: the statements to go through
  uint32_t segment_cursor = 0;               // StartSeg and EndSeg statements met so far
  uint32_t labels_filled = 0;                // label records passed so far
  uint32_t translations_filled = 0;
  uint32_t disposes_filled = 0;
  uint32_t write_position = 0;  // next byte of the current segment's Data
  uint32_t includes_kept = 0;   // include files kept open for the image write
  uint32_t unchecked = 0;       // statements since the last look at the stop request
  // Declaration: the label and segment names so far (views of the names in the tables).
  NameMap names;
  // Sizing and emission: the table file the last Table statement selected (null: plain bytes).
  const TextTable* text_table = nullptr;
  std::string text_table_name;

  PassContext(Engine& e, ScriptBuffer& s) : engine(e), script(s), tables(e.Tables()) {}
};

// Reads a statement of the given shape. With evaluate, its expression is evaluated as it is
// read (the emission of a number); otherwise only walked over, and evaluated later if at all.
void ReadStatement(PassContext& ctx, const Shape& shape, Statement& st, bool evaluate) {
  ScriptBuffer& script = ctx.script;
  st.Tokens.clear();
  st.HasExpression = false;
  st.ExpressionCutOff = false;
  st.Evaluated = false;
  st.Start = script.TokenStart;  // the keyword, or what a ',' left
  std::string token;
  while (st.Tokens.size() < shape.Tokens && StatementHasMore(script) &&
         ScanToken(script, token) != TokenKind::EndOfInput) {
    if (st.Tokens.empty()) st.Start = script.TokenStart;
    st.Tokens.push_back(token);
  }
  if (shape.Expression && st.Tokens.size() == shape.Tokens && StatementHasMore(script)) {
    st.HasExpression = true;
    st.ExpressionStart = script.Mark();
    if (st.Tokens.empty()) st.Start = script.Position - 1;
    if (evaluate) {
      Evaluation result = EvaluateExpression(ctx.engine, ctx.tables, script);
      st.Evaluated = true;
      st.Value = result.Value;
      st.ExpressionCutOff = !result.Complete;
      // The walk reads on where an undefined name ended the evaluation, so that every pass
      // agrees where the statement ends.
      if (result.OperatorLeft) {
        Advance(script);
        st.ExpressionCutOff = !SkipExpression(script);
      }
    } else {
      st.ExpressionCutOff = !SkipExpression(script);
    }
  }
  st.IgnoredStart = st.IgnoredEnd = 0;
  if (shape.SkipsRest && StatementHasMore(script)) {
    st.IgnoredStart = script.Position - 1;  // the look-ahead byte's place
    SkipStatementTokens(script);
    st.IgnoredEnd = AtEnd(script) ? script.Data.size() : script.Position - 1;
  }
}

// Evaluates the statement's expression and leaves the scan where the statement ended.
uint32_t Evaluate(PassContext& ctx, const Statement& st) {
  if (st.Evaluated) return st.Value;
  ScriptMark end = ctx.script.Mark();
  ctx.script.Rewind(st.ExpressionStart);
  Evaluation result = EvaluateExpression(ctx.engine, ctx.tables, ctx.script);
  ctx.script.Rewind(end);
  return result.Value;
}

Status Fail(PassContext& ctx, Message line) {
  ctx.engine.Fail(std::move(line));
  return Status::Failed;
}

bool InsideSegment(const PassContext& ctx) {
  return (ctx.segment_cursor & 1u) != 0;
}
uint32_t CurrentSegment(const PassContext& ctx) {
  return ctx.segment_cursor / 2;
}

// Ok when a table the counting pass sized has a record left past filled; Failed (after a
// message) when it has none (the passes disagree, which the shared statement reader is there
// to prevent).
Status HasRoom(PassContext& ctx, size_t size, uint32_t filled) {
  if (filled < size) return Status::Ok;
  return Fail(ctx, Msg(MessageId::TablesOutOfStep));
}

// --- Counting pass ---

Status CountDefine(PassContext& ctx, const Statement&) {
  ++ctx.counts->Defines;
  return Status::Ok;
}
Status CountTranslate(PassContext& ctx, const Statement&) {
  ++ctx.counts->Translations;
  return Status::Ok;
}
Status CountDispose(PassContext& ctx, const Statement&) {
  ++ctx.counts->DisposeRanges;
  return Status::Ok;
}
// Warns of a number written "0x...": it reads as 0.
void WarnOfHexPrefix(PassContext& ctx, const Statement& st, const std::string& number) {
  if (!HasHexPrefix(number)) return;
  ctx.engine.WarnScript(ctx.script, st.Start,
                        Msg(MessageId::WarnHexPrefix, number, number.substr(2)));
}

// A MaxSize without a number leaves the limit as it was: said, since the image may then grow
// past the size the author meant to keep to.
Status CountMaxSize(PassContext& ctx, const Statement& st) {
  uint32_t value;
  if (st.Tokens.empty()) {
    ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnMaxSizeMissing));
  } else if (ParseNumber(st.Tokens[0], value)) {
    WarnOfHexPrefix(ctx, st, st.Tokens[0]);
    ctx.tables.FileSizeLimit = value;
  } else {
    ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnMaxSizeNotNumber, st.Tokens[0]));
  }
  return Status::Ok;
}
Status CountLabel(PassContext& ctx, const Statement&) {
  ++ctx.counts->Labels;
  return Status::Ok;
}
Status CountStartSeg(PassContext& ctx, const Statement&) {
  if (InsideSegment(ctx))
    return Fail(ctx, Msg(MessageId::StartSegInsideSegment, CurrentSegment(ctx)));
  ++ctx.counts->Segments;
  ++ctx.counts->Labels;  // the segment's automatic label
  ++ctx.segment_cursor;
  return Status::Ok;
}
Status CountEndSeg(PassContext& ctx, const Statement&) {
  if (!InsideSegment(ctx)) return Fail(ctx, Msg(MessageId::EndSegOutsideSegment));
  ++ctx.segment_cursor;
  return Status::Ok;
}

// --- Declaration pass ---

Status DeclareDefine(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  if (st.Tokens.empty()) return Fail(ctx, Msg(MessageId::DefineNoParameters));
  if (!st.HasExpression) return Fail(ctx, Msg(MessageId::DefineNoValue));
  if (st.ExpressionCutOff) return Fail(ctx, Msg(MessageId::ExpressionCutOff, ctx.keyword));
  if (Failed(HasRoom(ctx, t.DefinesDeclared, static_cast<uint32_t>(t.Defines.size())))) {
    return Status::Failed;
  }
  // Evaluated before the define is stored: it can't see itself, nor any label.
  uint32_t value = Evaluate(ctx, st);
  t.Defines.push_back({st.Tokens[0], Format("%d", static_cast<int>(static_cast<int32_t>(value)))});
  return Status::Ok;
}

// Reads the numbers of a "Translate" or "Dispose" statement; every one must be there.
Status ReadNumbers(PassContext& ctx, const Statement& st, std::span<uint32_t> values) {
  if (st.Tokens.size() < values.size()) {
    return Fail(ctx,
                Msg(MessageId::OperandMissing, ctx.keyword, static_cast<unsigned>(values.size()),
                    static_cast<unsigned>(st.Tokens.size())));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (!ParseNumber(st.Tokens[i], values[i])) {
      return Fail(ctx, Msg(MessageId::OperandNotNumber, ctx.keyword, st.Tokens[i]));
    }
    WarnOfHexPrefix(ctx, st, st.Tokens[i]);
  }
  return Status::Ok;
}

Status DeclareTranslate(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  uint32_t values[3];
  if (Failed(ReadNumbers(ctx, st, values))) return Status::Failed;
  if (Failed(HasRoom(ctx, t.Translations.size(), ctx.translations_filled))) return Status::Failed;
  TranslateEntry& entry = t.Translations[ctx.translations_filled++];
  entry.Start = values[0];
  entry.End = values[1];
  entry.Delta = values[2] - values[0];
  return Status::Ok;
}

Status DeclareDispose(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  uint32_t values[2];
  if (Failed(ReadNumbers(ctx, st, values))) return Status::Failed;
  if (Failed(HasRoom(ctx, t.DisposeRanges.size(), ctx.disposes_filled))) return Status::Failed;
  DisposeRange& range = t.DisposeRanges[ctx.disposes_filled++];
  range.Start = values[0];
  range.End = values[1];
  range.Place = st.Start;
  return Status::Ok;
}

Status DeclareLabel(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  if (Failed(HasRoom(ctx, t.Labels.size(), ctx.labels_filled))) return Status::Failed;
  LabelEntry& label = t.Labels[ctx.labels_filled++];
  label.Address = 0;
  if (InsideSegment(ctx)) {
    label.Name = ctx.keyword.substr(0, ctx.keyword.size() - 1);
    label.Segment = CurrentSegment(ctx);
    if (!label.Name.empty() && !ctx.names.Insert(label.Name, 0)) {
      ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnDuplicateLabel, label.Name));
    }
  } else {
    label.Name.clear();
    label.Segment = kNoSegment;
    ctx.engine.WarnScript(
        ctx.script, st.Start, Msg(MessageId::IgnoringLabel, ctx.keyword),
        Msg(MessageId::DiagnosticLabelOutside, ctx.keyword.substr(0, ctx.keyword.size() - 1)));
  }
  return Status::Ok;
}

Status DeclareStartSeg(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  uint32_t index = CurrentSegment(ctx);
  if (Failed(HasRoom(ctx, t.Segments.size(), index)) ||
      Failed(HasRoom(ctx, t.Labels.size(), ctx.labels_filled))) {
    return Status::Failed;
  }
  Segment& seg = t.Segments[index];
  seg = Segment{};
  seg.Place = st.Start;
  int numbers = 0;
  for (const std::string& word : st.Tokens) {
    uint32_t value;
    if (ParseNumber(word, value)) {
      WarnOfHexPrefix(ctx, st, word);
      // The first number is the destination, any later one the size limit.
      if (seg.Dest == kFloating) {
        seg.Dest = value;
      } else {
        seg.Limit = value;
      }
      ++numbers;
      if (IsOperatorChar(static_cast<uint8_t>(word[0]))) {
        ctx.engine.WarnScript(ctx.script, st.Start,
                              Msg(MessageId::WarnStartSegOperator, word, value));
      } else if (numbers > 2) {
        ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnStartSegNumber, word));
      }
    } else if (word == "Big_Endian") {
      seg.LittleEndian = 0;
    } else if (word == "Little_Endian") {
      seg.LittleEndian = 1;
    } else if (seg.Name.empty()) {
      seg.Name = word;
    } else if (FindDefine(t, word) >= 0) {
      ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnStartSegDefine, word));
    } else {
      ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnStartSegWord, word, seg.Name));
    }
  }
  if (!seg.Name.empty() && !ctx.names.Insert(seg.Name, 0)) {
    ctx.engine.WarnScript(ctx.script, st.Start, Msg(MessageId::WarnDuplicateSegment, seg.Name));
  }
  LabelEntry& automatic = t.Labels[ctx.labels_filled++];
  automatic.Name = seg.Name;
  automatic.Segment = index;
  automatic.Address = 0;
  ++ctx.segment_cursor;
  return Status::Ok;
}

Status PassSegmentMarker(PassContext& ctx, const Statement&) {
  ++ctx.segment_cursor;
  return Status::Ok;
}

// --- Banks ---

// "Bank <name> <start> <end>": the addresses start .. end - 1 are a window of the bank. A bank
// of several windows is several statements of one name; windows of two banks may not share an
// address, since a free byte there would belong to both.
Status DeclareBank(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  if (st.Tokens.size() < 3) {
    return Fail(ctx, Msg(MessageId::BankOperandsMissing, static_cast<unsigned>(st.Tokens.size())));
  }
  const std::string& name = st.Tokens[0];
  uint32_t ignored;
  if (ParseNumber(name, ignored)) return Fail(ctx, Msg(MessageId::BankNameIsNumber, name));
  uint32_t values[2];
  for (size_t i = 0; i < 2; ++i) {
    if (!ParseNumber(st.Tokens[i + 1], values[i])) {
      return Fail(ctx, Msg(MessageId::OperandNotNumber, ctx.keyword, st.Tokens[i + 1]));
    }
    WarnOfHexPrefix(ctx, st, st.Tokens[i + 1]);
  }
  BankWindow window{values[0], values[1], st.Start};
  if (window.End <= window.Start) {
    return Fail(ctx, Msg(MessageId::BankWindowEmpty, name, window.Start, window.End));
  }
  for (const Bank& other : t.Banks) {
    if (other.Name == name) continue;
    for (const BankWindow& w : other.Windows) {
      if (w.Start < window.End && window.Start < w.End) {
        return Fail(ctx, Msg(MessageId::BankWindowsOverlap, name, window.Start, window.End,
                             other.Name, w.Start, w.End));
      }
    }
  }
  int index = FindBank(t, name);
  if (index < 0) {
    t.Banks.push_back(Bank{name, {}});
    index = static_cast<int>(t.Banks.size() - 1);
  }
  t.Banks[static_cast<size_t>(index)].Windows.push_back(window);
  return Status::Ok;
}

// "InBank <name>" inside a segment: the segment goes into that bank's free bytes only. The
// name is looked up when every Bank statement is known (ResolveBanks): a bank may be declared
// after the segments that use it.
Status DeclareInBank(PassContext& ctx, const Statement& st) {
  if (!InsideSegment(ctx) || CurrentSegment(ctx) >= ctx.tables.Segments.size()) {
    return Fail(ctx, Msg(MessageId::InBankOutsideSegment));
  }
  if (st.Tokens.empty()) return Fail(ctx, Msg(MessageId::NoOperand, ctx.keyword));
  uint32_t index = CurrentSegment(ctx);
  Segment& seg = ctx.tables.Segments[index];
  if (!seg.BankName.empty() && seg.BankName != st.Tokens[0]) {
    return Fail(ctx, Msg(MessageId::InBankTwice, index, seg.BankName, st.Tokens[0]));
  }
  seg.BankName = st.Tokens[0];
  seg.BankPlace = st.Start;
  return Status::Ok;
}

// Gives each segment with an InBank its bank's index; Failed (placed at the InBank) at the
// first name no Bank statement declares.
Status ResolveBanks(Engine& engine, ScriptBuffer& script, InjectorTables& tables) {
  for (Segment& seg : tables.Segments) {
    if (seg.BankName.empty()) continue;
    int index = FindBank(tables, seg.BankName);
    if (index < 0) {
      engine.Fail(Msg(MessageId::BankUnknown, seg.BankName));
      if (seg.BankPlace != kNoPlace) {
        engine.DiagnoseScript(script, seg.BankPlace,
                              Msg(MessageId::DiagnosticInStatement, "InBank"));
      }
      return Status::Failed;
    }
    seg.Bank = static_cast<uint32_t>(index);
  }
  return Status::Ok;
}

// --- Sizing pass ---

// Adds bytes to the current segment; a segment can't grow past 4 GiB.
Status Grow(PassContext& ctx, uint64_t bytes) {
  Segment& seg = ctx.tables.Segments[CurrentSegment(ctx)];
  uint64_t total = uint64_t{seg.Size} + bytes;
  if (total > kLargestImage) {
    ReportUnableToFit(ctx.engine, total, kLargestImage);
    return Status::Failed;
  }
  seg.Size = static_cast<uint32_t>(total);
  return Status::Ok;
}

// The checks every data statement passes in the sizing pass, before it is measured.
Status CheckDataStatement(PassContext& ctx, const Statement& st, MessageId outside,
                          bool expression) {
  if (!InsideSegment(ctx) || CurrentSegment(ctx) >= ctx.tables.Segments.size()) {
    return Fail(ctx, Msg(outside));
  }
  bool has_operand = expression ? st.HasExpression : !st.Tokens.empty();
  if (!has_operand) return Fail(ctx, Msg(MessageId::NoOperand, ctx.keyword));
  if (expression && st.ExpressionCutOff) {
    return Fail(ctx, Msg(MessageId::ExpressionCutOff, ctx.keyword));
  }
  return Status::Ok;
}

// Opens an include file: its name is taken against the engine's working folder.
std::unique_ptr<InputFile> OpenInclude(PassContext& ctx, const std::string& name) {
  std::string full = ctx.engine.Absolute(ctx.engine.platform().ScriptFileName(name));
  std::unique_ptr<InputFile> file = ctx.engine.platform().OpenInput(full);
  if (file) return file;
  // One named with other capitals, as on Windows: said once, when the sizing pass finds it.
  std::optional<std::string> match = ctx.engine.MatchCase(full, ctx.sizes_out == nullptr);
  return match ? ctx.engine.platform().OpenInput(*match) : nullptr;
}

Status SizeInclude(PassContext& ctx, const Statement& st) {
  if (Failed(CheckDataStatement(ctx, st, MessageId::IncludeOutsideSegment, false))) {
    return Status::Failed;
  }
  const std::string& name = st.Tokens[0];
  // The file is looked for first: a missing file is the fault whatever word follows it.
  std::unique_ptr<InputFile> file = OpenInclude(ctx, name);
  if (!file) {
    ctx.engine.Fail(Msg(MessageId::CantFindIncludeFile, name), ctx.engine.Unreadable(name));
    return Status::Failed;
  }
  if (st.Tokens.size() > 1 && OrderWordGroup(st.Tokens[1]) == 0) {
    return Fail(ctx, Msg(MessageId::UnknownIncludeWord, st.Tokens[1], name));
  }
  uint64_t size = file->Size();
  if (ctx.sizes_out != nullptr) ctx.sizes_out->Sizes.push_back(size);
  return Grow(ctx, size);
}

template <uint32_t Bytes>
Status SizeNumber(PassContext& ctx, const Statement& st) {
  static constexpr MessageId kOutside[] = {MessageId::Plain, MessageId::ByteOutsideSegment,
                                           MessageId::WordOutsideSegment, MessageId::Plain,
                                           MessageId::DwordOutsideSegment};
  if (Failed(CheckDataStatement(ctx, st, kOutside[Bytes], true))) return Status::Failed;
  return Grow(ctx, Bytes);
}

// The bytes of a String's text under the selected table file (see SelectTable).
Status TableStringBytes(PassContext& ctx, const Statement& st, std::vector<uint8_t>& bytes) {
  return EncodeTableString(ctx.engine, *ctx.text_table, ctx.text_table_name, st.Tokens[0], bytes);
}

Status SizeString(PassContext& ctx, const Statement& st) {
  if (Failed(CheckDataStatement(ctx, st, MessageId::StringOutsideSegment, false))) {
    return Status::Failed;
  }
  if (ctx.text_table != nullptr) {
    std::vector<uint8_t> bytes;
    if (Failed(TableStringBytes(ctx, st, bytes))) return Status::Failed;
    return Grow(ctx, bytes.size());
  }
  return Grow(ctx, st.Tokens[0].size());
}

Status SizeLabel(PassContext& ctx, const Statement&) {
  InjectorTables& t = ctx.tables;
  if (Failed(HasRoom(ctx, t.Labels.size(), ctx.labels_filled))) return Status::Failed;
  LabelEntry& label = t.Labels[ctx.labels_filled++];
  if (InsideSegment(ctx) && label.Segment != kNoSegment) {
    label.Address = t.Segments[CurrentSegment(ctx)].Size;
  }
  return Status::Ok;
}

Status SizeStartSeg(PassContext& ctx, const Statement&) {
  ++ctx.labels_filled;  // the automatic label keeps offset 0
  ++ctx.segment_cursor;
  return Status::Ok;
}

// --- Emission pass ---

// Takes the next n bytes of the current segment; Failed (after a message) when they would go
// beyond its Size.
Status Claim(PassContext& ctx, uint64_t n) {
  Segment& seg = ctx.tables.Segments[CurrentSegment(ctx)];
  if (uint64_t{ctx.write_position} + n > seg.Size) {
    return Fail(ctx, Msg(MessageId::PassesDisagree, CurrentSegment(ctx)));
  }
  ctx.write_position += static_cast<uint32_t>(n);
  return Status::Ok;
}

// Sets at to the next n bytes of the current segment, held in memory and zero until written;
// Failed (after a message) when they would go beyond its Size. With n = 0 at is null.
Status Reserve(PassContext& ctx, uint64_t n, uint8_t*& at) {
  if (Failed(Claim(ctx, n))) return Status::Failed;
  at = AppendBytes(ctx.tables.Segments[CurrentSegment(ctx)].Data, n);
  return Status::Ok;
}

// Ok when the current segment's bytes have all been written.
Status SegmentComplete(PassContext& ctx) {
  if (!InsideSegment(ctx)) return Status::Ok;
  uint32_t index = CurrentSegment(ctx);
  if (ctx.write_position == ctx.tables.Segments[index].Size) return Status::Ok;
  return Fail(ctx, Msg(MessageId::PassesDisagree, index));
}

Status EmitStartSeg(PassContext& ctx, const Statement&) {
  ctx.tables.Segments[CurrentSegment(ctx)].Data.clear();
  ctx.write_position = 0;
  ++ctx.labels_filled;
  ++ctx.segment_cursor;
  return Status::Ok;
}

// Labels are only counted here, so that the pass can be checked against the others.
Status EmitLabel(PassContext& ctx, const Statement&) {
  ++ctx.labels_filled;
  return Status::Ok;
}

Status EmitEndSeg(PassContext& ctx, const Statement&) {
  if (Failed(SegmentComplete(ctx))) return Status::Failed;
  ++ctx.segment_cursor;
  return Status::Ok;
}

// Warns of a value that a data statement of that many bytes cuts: one that fits neither the
// width unsigned nor as a negative number in two's complement (BYTE 0-1 is $FF as meant).
void WarnOfWideValue(PassContext& ctx, const Statement& st, uint32_t bytes, uint32_t value) {
  if (bytes >= 4) return;  // every value is 32-bit
  uint32_t largest = (uint32_t{1} << (8 * bytes)) - 1;
  auto as_signed = static_cast<int32_t>(value);
  int32_t lowest = -static_cast<int32_t>((largest + 1) / 2);
  if (value <= largest || (as_signed < 0 && as_signed >= lowest)) return;
  std::string shown = Format("%d", static_cast<int>(as_signed));
  if (as_signed < 0 || value > 9) shown += Format(" ($%X)", value);
  std::string written = Format(bytes == 1 ? "$%02X" : "$%04X", value & largest);
  ctx.engine.WarnScript(ctx.script, st.Start,
                        Msg(MessageId::WarnValueTooWide, shown, ctx.keyword, largest,
                            static_cast<uint32_t>(-static_cast<int64_t>(lowest)), written));
}

template <uint32_t Bytes>
Status EmitNumber(PassContext& ctx, const Statement& st) {
  uint32_t value = Evaluate(ctx, st);
  WarnOfWideValue(ctx, st, Bytes, value);
  uint8_t* out;
  if (Failed(Reserve(ctx, Bytes, out))) return Status::Failed;
  bool little = ctx.tables.Segments[CurrentSegment(ctx)].LittleEndian != 0;
  for (uint32_t i = 0; i < Bytes; ++i) {
    uint32_t shift = 8 * (little ? i : Bytes - 1 - i);
    out[i] = static_cast<uint8_t>(value >> shift);
  }
  return Status::Ok;
}

Status EmitString(PassContext& ctx, const Statement& st) {
  if (ctx.text_table != nullptr) {
    std::vector<uint8_t> bytes;
    if (Failed(TableStringBytes(ctx, st, bytes))) return Status::Failed;
    uint8_t* out;
    if (Failed(Reserve(ctx, bytes.size(), out))) return Status::Failed;
    if (!bytes.empty()) std::copy(bytes.begin(), bytes.end(), out);
    return Status::Ok;
  }
  const std::string& text = st.Tokens[0];
  uint8_t* out;
  if (Failed(Reserve(ctx, text.size(), out))) return Status::Failed;
  if (!text.empty()) std::copy(text.begin(), text.end(), out);
  return Status::Ok;
}

// Reads a whole include file into out in blocks, so that a stop is seen between them.
enum class ReadResult { Done, Failed, Stopped };
ReadResult ReadInclude(PassContext& ctx, InputFile& file, std::span<uint8_t> out) {
  WorkProgress progress(ctx.engine, out.size());
  for (size_t done = 0; done < out.size();) {
    size_t chunk = static_cast<size_t>(std::min<uint64_t>(out.size() - done, progress.Block()));
    if (Failed(file.ReadAt(done, out.subspan(done, chunk)))) return ReadResult::Failed;
    done += chunk;
    if (Failed(progress.Add(chunk))) return ReadResult::Stopped;
  }
  progress.Finish();
  return ReadResult::Done;
}

Status EmitInclude(PassContext& ctx, const Statement& st) {
  const std::string& name = st.Tokens[0];
  const std::string modifier = st.Tokens.size() > 1 ? st.Tokens[1] : std::string();
  size_t index = ctx.next_include++;
  std::unique_ptr<InputFile> file = OpenInclude(ctx, name);
  if (!file || ctx.sizes_in == nullptr || index >= ctx.sizes_in->Sizes.size() ||
      file->Size() != ctx.sizes_in->Sizes[index]) {
    return Fail(ctx, Msg(MessageId::IncludeChanged, name));
  }
  uint64_t size = file->Size();
  if (modifier == "Swap16" && size % 2 != 0) {
    ctx.engine.Fail(Msg(MessageId::Swap16On, name));
    return Fail(ctx, Msg(MessageId::NotDivisibleBy2));
  }
  if (modifier == "Swap32" && size % 4 != 0) {
    ctx.engine.Fail(Msg(MessageId::Swap32On, name));
    return Fail(ctx, Msg(MessageId::NotDivisibleBy4));
  }
  // A large include is written from its file when the image is written (the file stays open
  // till then, and is checked again then); only so many files are kept open at once.
  if (size >= ctx.engine.options().IncludeStretchFrom && ctx.includes_kept < kIncludesKeptOpen) {
    if (Failed(Claim(ctx, size))) return Status::Failed;
    if (size == 0) return Status::Ok;
    ++ctx.includes_kept;
    ctx.tables.Segments[CurrentSegment(ctx)].Data.push_back(
        IncludedStretch(name, std::move(file), OrderWordGroup(modifier)));
    return Status::Ok;
  }
  uint8_t* out;
  if (Failed(Reserve(ctx, size, out))) return Status::Failed;
  if (size == 0) return Status::Ok;
  // Read straight into the segment, then the groups are turned around in place.
  std::span<uint8_t> bytes(out, static_cast<size_t>(size));
  switch (ReadInclude(ctx, *file, bytes)) {
    case ReadResult::Done:
      break;
    case ReadResult::Stopped:
      return Status::Failed;
    case ReadResult::Failed:
      if (file->ReadError().Code != ReasonCode::None) {
        return Fail(ctx, Msg(MessageId::CantReadFile, name, file->ReadError()));
      }
      return Fail(ctx, Msg(MessageId::IncludeChanged, name));
  }
  SwapGroups(bytes, OrderWordGroup(modifier));
  return Status::Ok;
}

// --- Table files ---

// The counting pass reads every table file the script names, so that a missing or bad one
// stops the run before anything is sized; the later passes find it read.
Status CountTable(PassContext& ctx, const Statement& st) {
  if (st.Tokens.empty()) return Status::Ok;
  const TextTable* table;
  return LoadTableFile(ctx.engine, st.Tokens[0], table);
}

// From here to the next Table statement, String's text goes through the table file named; a
// Table without one goes back to plain bytes.
Status SelectTable(PassContext& ctx, const Statement& st) {
  ctx.text_table = nullptr;
  ctx.text_table_name.clear();
  if (st.Tokens.empty()) return Status::Ok;
  if (Failed(LoadTableFile(ctx.engine, st.Tokens[0], ctx.text_table))) return Status::Failed;
  ctx.text_table_name = st.Tokens[0];
  return Status::Ok;
}

// --- The statement table ---

using Handler = Status (*)(PassContext& ctx, const Statement& st);

Status Nothing(PassContext&, const Statement&) {
  return Status::Ok;
}

struct StatementEntry {
  std::string_view Keyword;  // empty: the label entry, which matches any token ending in ':'
  Shape Read;
  Handler Passes[kPassCount];  // counting, declaration, sizing, emission
  bool EmitsValue = false;     // its emission writes the value of its expression
};

// In the order of the language. A label takes nothing and skips nothing: a statement may
// follow it on the same line.
constexpr StatementEntry kStatements[] = {
    {"Define", {1, true, true}, {CountDefine, DeclareDefine, Nothing, Nothing}},
    {"Translate", {3, false, true}, {CountTranslate, DeclareTranslate, Nothing, Nothing}},
    {"Dispose", {2, false, true}, {CountDispose, DeclareDispose, Nothing, Nothing}},
    {"MaxSize", {1, false, true}, {CountMaxSize, Nothing, Nothing, Nothing}},
    {{}, {0, false, false}, {CountLabel, DeclareLabel, SizeLabel, EmitLabel}},
    {"StartSeg",
     {kAllTokens, false, true},
     {CountStartSeg, DeclareStartSeg, SizeStartSeg, EmitStartSeg}},
    {"EndSeg", {0, false, true}, {CountEndSeg, PassSegmentMarker, PassSegmentMarker, EmitEndSeg}},
    {"include", {2, false, true}, {Nothing, Nothing, SizeInclude, EmitInclude}},
    {"BYTE", {0, true, true}, {Nothing, Nothing, SizeNumber<1>, EmitNumber<1>}, true},
    {"WORD", {0, true, true}, {Nothing, Nothing, SizeNumber<2>, EmitNumber<2>}, true},
    {"DWORD", {0, true, true}, {Nothing, Nothing, SizeNumber<4>, EmitNumber<4>}, true},
    {"String", {1, false, true}, {Nothing, Nothing, SizeString, EmitString}},
    {"Table", {1, false, true}, {CountTable, Nothing, SelectTable, SelectTable}},
    {"opcode", {0, false, true}, {Nothing, Nothing, Nothing, Nothing}},
    {"Bank", {3, false, true}, {Nothing, DeclareBank, Nothing, Nothing}},
    {"InBank", {1, false, true}, {Nothing, DeclareInBank, Nothing, Nothing}},
};

const StatementEntry* FindStatement(const std::string& keyword) {
  bool label = !keyword.empty() && keyword.back() == ':';
  for (const StatementEntry& entry : kStatements) {
    if (entry.Keyword.empty() ? label : keyword == entry.Keyword) return &entry;
  }
  return nullptr;
}

// The message is followed by the next three items of the script (on lines of their own), and
// placed at the word that is no statement.
Status ReportInvalidInstruction(PassContext& ctx) {
  ctx.engine.Fail(Msg(MessageId::InvalidInstruction, ctx.keyword));
  size_t position = ctx.script.TokenStart;
  for (int i = 0; i < 3; ++i) {
    std::string item = ScanRawItem(ctx.script);
    if (!item.empty()) ctx.engine.Fail(PlainLine(item));
  }
  std::vector<std::string_view> names;
  for (const StatementEntry& entry : kStatements) names.push_back(entry.Keyword);
  // The names still match exactly; a near one is only named in the help.
  std::optional<std::string_view> meant = LikelyName(ctx.keyword, names);
  Message what =
      meant ? Msg(MessageId::DiagnosticNotAStatementMeant, ctx.keyword, std::string(*meant))
            : Msg(MessageId::DiagnosticNotAStatement, ctx.keyword);
  ctx.engine.DiagnoseScript(ctx.script, position, std::move(what));
  return Status::Failed;
}

// Warns of what was noted while the statement was read and handled: in the counting pass
// (which alone reads every statement from the script) a quoted text closed by the other quote,
// early or on another line, an escape in an include's or a table file's name and operands
// passed over; in any pass a number written "0x".
void WarnOfStatement(PassContext& ctx, PassId pass, const StatementEntry& entry,
                     const Statement& st) {
  ScriptBuffer& script = ctx.script;
  if (script.Notes.empty() && st.IgnoredEnd <= st.IgnoredStart) return;  // the usual case
  for (const ScanNote& note : script.Notes) {
    if (note.What == ScanNote::HexPrefix) {
      std::string number = WordAt(script, note.Position);
      ctx.engine.WarnScript(script, note.Position,
                            Msg(MessageId::WarnHexPrefix, number, number.substr(2)));
    } else if (pass == kCounting && note.What == ScanNote::OtherQuote) {
      char closing = static_cast<char>(script.Data[note.Position]);
      ctx.engine.WarnScript(script, note.Position,
                            Msg(MessageId::WarnOtherQuote, closing == '"' ? '\'' : '"', closing));
    } else if (pass == kCounting && note.What == ScanNote::Escape &&
               (entry.Keyword == "include" || entry.Keyword == "Table")) {
      ctx.engine.WarnScript(script, note.Position, Msg(MessageId::WarnEscape));
    } else if (pass == kCounting &&
               (note.What == ScanNote::QuoteOverLine || note.What == ScanNote::QuoteInWord)) {
      ctx.engine.WarnScript(script, note.Position, QuoteNoteText(script, note));
    }
  }
  script.Notes.clear();
  if (pass == kCounting && st.IgnoredEnd > st.IgnoredStart) {
    std::string ignored(script.Data.begin() + static_cast<ptrdiff_t>(st.IgnoredStart),
                        script.Data.begin() + static_cast<ptrdiff_t>(st.IgnoredEnd));
    while (!ignored.empty() && (ignored.back() == ' ' || ignored.back() == '\t'))
      ignored.pop_back();
    ctx.engine.WarnScript(script, st.IgnoredStart,
                          Msg(MessageId::WarnIgnoredOperands, ctx.keyword, ignored));
  }
}

// After a statement failed: says where it stands in the inject script, and in which segment.
Status Where(PassContext& ctx, PassId pass, const Statement& st) {
  Message what = Msg(MessageId::DiagnosticInStatement, ctx.keyword);
  uint32_t index = CurrentSegment(ctx);
  if (pass != kCounting && InsideSegment(ctx) && index < ctx.tables.Segments.size()) {
    const std::string& name = ctx.tables.Segments[index].Name;
    what = name.empty() ? Msg(MessageId::DiagnosticInSegment, ctx.keyword, index)
                        : Msg(MessageId::DiagnosticInNamedSegment, ctx.keyword, index, name);
  }
  ctx.engine.DiagnoseScript(ctx.script, st.Start, std::move(what));
  return Status::Failed;
}

// The flags of a cached statement.
constexpr uint8_t kCachedLabel = 1;       // the label's name is the record's first token
constexpr uint8_t kCachedExpression = 2;  // HasExpression
constexpr uint8_t kCachedCutOff = 4;      // ExpressionCutOff
constexpr uint8_t kCachedAtEnd = 8;       // the look-ahead at the expression's start is the end

// Keeps what the counting pass read of a statement. False when the script is too large for
// the record's positions (the later passes then read the script).
bool CacheStatement(StatementCache& cache, const StatementEntry& entry, const std::string& keyword,
                    const Statement& st) {
  if (st.ExpressionStart.Position > UINT32_MAX || st.Start > UINT32_MAX ||
      cache.Tokens.size() > UINT32_MAX - 256) {
    return false;
  }
  StatementCache::Record record{};
  record.Entry = static_cast<uint8_t>(&entry - kStatements);
  record.TokenBegin = static_cast<uint32_t>(cache.Tokens.size());
  if (entry.Keyword.empty()) {
    record.Flags |= kCachedLabel;
    cache.Tokens.push_back(keyword);
  }
  record.TokenCount = static_cast<uint16_t>(st.Tokens.size());
  cache.Tokens.insert(cache.Tokens.end(), st.Tokens.begin(), st.Tokens.end());
  if (st.HasExpression) record.Flags |= kCachedExpression;
  if (st.ExpressionCutOff) record.Flags |= kCachedCutOff;
  if (st.ExpressionStart.LookAheadIsEnd) record.Flags |= kCachedAtEnd;
  record.ExpressionChar = st.ExpressionStart.CurrentChar;
  record.ExpressionPosition = static_cast<uint32_t>(st.ExpressionStart.Position);
  record.Start = static_cast<uint32_t>(st.Start);
  cache.Records.push_back(record);
  return true;
}

// Looks at the stop request once every EngineOptions::StopCheckStatements statements, so that a
// long pass stops soon after the user asks. Failed (after the stop message) on a stop.
Status CheckStopNow(PassContext& ctx) {
  if (++ctx.unchecked < ctx.engine.options().StopCheckStatements) return Status::Ok;
  ctx.unchecked = 0;
  return ctx.engine.CheckStop();
}

// A later pass over the statements the counting pass kept.
Status RunCachedPass(PassContext& ctx, PassId pass) {
  const StatementCache& cache = *ctx.cache_in;
  Statement st;
  const StatementEntry* keyword_of = nullptr;  // the entry whose keyword ctx.keyword holds
  for (const StatementCache::Record& record : cache.Records) {
    const StatementEntry& entry = kStatements[record.Entry];
    size_t token = record.TokenBegin;
    if ((record.Flags & kCachedLabel) != 0) {
      ctx.keyword = cache.Tokens[token++];
      keyword_of = nullptr;
    } else if (keyword_of != &entry) {
      ctx.keyword = entry.Keyword;
      keyword_of = &entry;
    }
    auto first = cache.Tokens.begin() + static_cast<ptrdiff_t>(token);
    st.Tokens.assign(first, first + record.TokenCount);
    st.HasExpression = (record.Flags & kCachedExpression) != 0;
    st.ExpressionCutOff = (record.Flags & kCachedCutOff) != 0;
    st.ExpressionStart = {record.ExpressionPosition, record.ExpressionChar,
                          (record.Flags & kCachedAtEnd) != 0};
    st.Evaluated = false;
    st.Start = record.Start;
    st.IgnoredStart = st.IgnoredEnd = 0;
    Status done = entry.Passes[pass](ctx, st);
    if (!ctx.script.Notes.empty()) WarnOfStatement(ctx, pass, entry, st);
    if (Failed(done) || ctx.engine.TakeStrictFailure()) return Where(ctx, pass, st);
    if (Failed(CheckStopNow(ctx))) return Status::Failed;
  }
  return Status::Ok;
}

// The statement loop every pass shares. The script's last token is handled like any other.
Status RunPass(PassContext& ctx, PassId pass) {
  if (ctx.cache_in != nullptr && ctx.cache_in->Complete) return RunCachedPass(ctx, pass);
  ScriptBuffer& script = ctx.script;
  bool caching = ctx.cache_out != nullptr;
  StartReading(script);
  Statement st;
  while (!AtEnd(script)) {
    if (ScanToken(script, ctx.keyword) == TokenKind::EndOfInput) break;
    const StatementEntry* entry = FindStatement(ctx.keyword);
    if (entry == nullptr) {
      if (pass == kCounting) return ReportInvalidInstruction(ctx);
      continue;  // the counting pass has let nothing else through
    }
    // A ',' repeats the statement with the same keyword: BYTE 1, 2, 3.
    for (;;) {
      ReadStatement(ctx, entry->Read, st, pass == kEmission && entry->EmitsValue);
      if (caching) caching = CacheStatement(*ctx.cache_out, *entry, ctx.keyword, st);
      Status done = entry->Passes[pass](ctx, st);
      if (!script.Notes.empty() || st.IgnoredEnd > st.IgnoredStart) {
        WarnOfStatement(ctx, pass, *entry, st);
      }
      if (Failed(done) || ctx.engine.TakeStrictFailure()) return Where(ctx, pass, st);
      if (Failed(CheckStopNow(ctx))) return Status::Failed;
      if (AtEnd(script) || script.CurrentChar != ',') break;
      Advance(script);
    }
  }
  if (caching) ctx.cache_out->Complete = true;
  // A quote where a statement was due that is never closed leaves no statement to warn with.
  if (pass == kCounting && !script.Notes.empty()) {
    for (const ScanNote& note : script.Notes) {
      if (note.What == ScanNote::QuoteOverLine) {
        ctx.engine.WarnScript(script, note.Position, QuoteNoteText(script, note));
      }
    }
    script.Notes.clear();
    if (ctx.engine.TakeStrictFailure()) return Status::Failed;
  }
  return Status::Ok;
}

}  // namespace

Status CountingPass(Engine& engine, ScriptBuffer& script, TableCounts& counts,
                    StatementCache* cache) {
  PassContext ctx(engine, script);
  counts = TableCounts{};
  ctx.counts = &counts;
  if (cache != nullptr) {
    *cache = StatementCache{};
    // About one statement for every 16 bytes of script: one growth at most for most scripts.
    cache->Records.reserve(script.Size() / 16);
  }
  ctx.cache_out = cache;
  return RunPass(ctx, kCounting);
}

Status DeclarationPass(Engine& engine, ScriptBuffer& script, const StatementCache* cache) {
  PassContext ctx(engine, script);
  ctx.cache_in = cache;
  engine.Tables().Defines.clear();
  // Room for every name at once: growing the set name by name costs more than filling it.
  ctx.names.Reserve(engine.Tables().Labels.size() + engine.Tables().Segments.size());
  // The defines are collected again: no view of an old one may stay.
  engine.Tables().DefineIndex = {};
  if (Failed(RunPass(ctx, kDeclaration))) return Status::Failed;
  return ResolveBanks(engine, script, engine.Tables());
}

Status SizingPass(Engine& engine, ScriptBuffer& script, IncludeLog& includes,
                  const StatementCache* cache) {
  PassContext ctx(engine, script);
  ctx.cache_in = cache;
  includes.Sizes.clear();
  ctx.sizes_out = &includes;
  return RunPass(ctx, kSizing);
}

Status CheckSegmentLimits(Engine& engine, const InjectorTables& tables) {
  for (size_t i = 0; i < tables.Segments.size(); ++i) {
    const Segment& seg = tables.Segments[i];
    if (seg.Size <= seg.Limit) continue;
    engine.Fail(Msg(MessageId::SegmentExceedsLimit, static_cast<int>(i)));
    engine.Fail(Msg(MessageId::LimitMaxSize, seg.Limit));
    engine.Fail(Msg(MessageId::LimitTotalSize, seg.Size));
    engine.Fail(Msg(MessageId::LimitDestAddr, seg.Dest));
    PlaceAtSegment(engine, tables, static_cast<uint32_t>(i));
    return Status::Failed;
  }
  return Status::Ok;
}

void ResolveLabels(InjectorTables& tables) {
  for (LabelEntry& label : tables.Labels) {
    if (label.Segment == kNoSegment || label.Segment >= tables.Segments.size()) continue;
    label.Address += tables.Segments[label.Segment].Dest;
    for (const TranslateEntry& translation : tables.Translations) {
      if (translation.Start <= label.Address && label.Address < translation.End) {
        label.Address += translation.Delta;
        break;
      }
    }
  }
}

Status EmissionPass(Engine& engine, ScriptBuffer& script, const IncludeLog& includes,
                    const StatementCache* cache) {
  PassContext ctx(engine, script);
  ctx.cache_in = cache;
  ctx.sizes_in = &includes;
  bool failed = Failed(RunPass(ctx, kEmission)) || Failed(SegmentComplete(ctx));
  if (failed) ResetInjector(engine.Tables());
  return StatusOf(!failed);
}

}  // namespace varnoke
