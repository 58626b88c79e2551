#include "engine/injector_passes.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/byte_order.h"
#include "engine/expression.h"
#include "engine/host.h"
#include "engine/messages.h"
#include "engine/output.h"
#include "engine/scanner.h"

namespace varnoke {
namespace {

// Messages of the injector's own checks.
constexpr char kStartSegInsideSegment[] = "\"StartSeg\" instruction found inside of segment %u\n";
constexpr char kEndSegOutsideSegment[] = "\"EndSeg\" instruction found outside of segment\n";
constexpr char kOperandMissing[] = "\"%s\" instruction needs %u numbers, found %u\n";
constexpr char kOperandNotNumber[] = "\"%s\" instruction: \"%s\" is not a number\n";
constexpr char kNoOperand[] = "\"%s\" instruction has no operand\n";
constexpr char kExpressionCutOff[] =
    "\"%s\" instruction: the expression is cut off by the end of the inject script\n";
constexpr char kUnknownIncludeWord[] =
    "Unknown word \"%s\" after Include file \"%s\" (use Swap16 or Swap32)\n";
constexpr char kIncludeChanged[] = "Include file \"%s\" changed while the injector ran\n";
constexpr char kSizeExceedsMax64[] = "Size 0x%llX excedes max of 0x%llX\n";
constexpr char kPassesDisagree[] =
    "Segment %u data does not match the size counted for it; nothing was written\n";
constexpr char kTablesOutOfStep[] = "The inject script was read differently by two passes\n";

constexpr bool kFailed = true;
constexpr bool kOk = false;

enum PassId : uint8_t { kCounting, kDeclaration, kSizing, kEmission, kPassCount };

// Where the scan of a script stands, so that a stretch can be read twice.
struct Cursor {
  size_t Position;
  uint8_t CurrentChar;
  bool LookAheadIsEnd;
};

Cursor Save(const ScriptBuffer& script) {
  return {script.Position, script.CurrentChar, script.LookAheadIsEnd};
}

void Restore(ScriptBuffer& script, const Cursor& cursor) {
  script.Position = cursor.Position;
  script.CurrentChar = cursor.CurrentChar;
  script.LookAheadIsEnd = cursor.LookAheadIsEnd;
}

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
  Cursor ExpressionStart{};
};

struct PassContext {
  Host& host;
  InjectorTables& tables;
  ScriptBuffer& script;
  std::string keyword;
  IncludeLog* sizes_out = nullptr;       // sizing: the included files' lengths
  const IncludeLog* sizes_in = nullptr;  // emission: the lengths the sizing pass saw
  size_t next_include = 0;
};

bool IsBlank(uint8_t c) {
  return c == ' ' || c == '\t';
}

// Passes over blanks; true when another token of the same statement follows.
bool HasOperand(ScriptBuffer& script) {
  while (!AtEnd(script) && IsBlank(script.CurrentChar)) Advance(script);
  if (AtEnd(script)) return false;
  uint8_t c = script.CurrentChar;
  return c != '\r' && c != '\n' && c != ',' && c != ';';
}

// Reads one operand token of the statement; false when the statement has none left.
bool NextOperand(ScriptBuffer& script, std::string& token) {
  if (!HasOperand(script)) return false;
  return ScanToken(script, token) != TokenKind::EndOfInput;
}

// Reads an expression's tokens the way the evaluator does, without evaluating. False when the
// script ends where an operand is due.
bool WalkExpression(ScriptBuffer& script) {
  std::string token;
  for (;;) {
    TokenKind kind = ScanToken(script, token);
    if (kind == TokenKind::EndOfInput) return false;
    if (kind != TokenKind::OperatorFollows) return true;
    Advance(script);
  }
}

void SkipRest(ScriptBuffer& script) {
  std::string token;
  while (HasOperand(script)) {
    if (ScanToken(script, token) == TokenKind::EndOfInput) return;
  }
}

void ReadStatement(ScriptBuffer& script, const Shape& shape, Statement& st) {
  st.Tokens.clear();
  st.HasExpression = false;
  st.ExpressionCutOff = false;
  std::string token;
  while (st.Tokens.size() < shape.Tokens && NextOperand(script, token)) {
    st.Tokens.push_back(token);
  }
  if (shape.Expression && st.Tokens.size() == shape.Tokens && HasOperand(script)) {
    st.HasExpression = true;
    st.ExpressionStart = Save(script);
    st.ExpressionCutOff = !WalkExpression(script);
  }
  if (shape.SkipsRest) SkipRest(script);
}

// Evaluates the statement's expression and leaves the scan where the statement ended.
uint32_t Evaluate(PassContext& ctx, const Statement& st) {
  Cursor end = Save(ctx.script);
  Restore(ctx.script, st.ExpressionStart);
  Evaluation result = EvaluateExpression(ctx.host, ctx.tables, ctx.script);
  Restore(ctx.script, end);
  return result.Value;
}

bool Fail(PassContext& ctx, const std::string& text) {
  OutputLine(ctx.host, text);
  return kFailed;
}

bool InsideSegment(const InjectorTables& tables) {
  return (tables.SegmentCursor & 1u) != 0;
}
uint32_t CurrentSegment(const InjectorTables& tables) {
  return tables.SegmentCursor / 2;
}

// The next record of a table the counting pass sized; false when it has none left (the
// passes disagree, which the shared statement reader is there to prevent).
template <typename T>
bool HasRoom(PassContext& ctx, const std::vector<T>& table, uint32_t filled) {
  if (filled < table.size()) return true;
  OutputLine(ctx.host, kTablesOutOfStep);
  return false;
}

// --- Counting pass ---

bool CountDefine(PassContext& ctx, const Statement&) {
  ++ctx.tables.DefineCount;
  return kOk;
}
bool CountTranslate(PassContext& ctx, const Statement&) {
  ++ctx.tables.TranslateCount;
  return kOk;
}
bool CountDispose(PassContext& ctx, const Statement&) {
  ++ctx.tables.DisposeCount;
  return kOk;
}
bool CountMaxSize(PassContext& ctx, const Statement& st) {
  uint32_t value;
  if (!st.Tokens.empty() && ParseNumber(st.Tokens[0], value)) ctx.tables.FileSizeLimit = value;
  return kOk;
}
bool CountLabel(PassContext& ctx, const Statement&) {
  ++ctx.tables.LabelCount;
  return kOk;
}
bool CountStartSeg(PassContext& ctx, const Statement&) {
  InjectorTables& t = ctx.tables;
  if (InsideSegment(t)) return Fail(ctx, Format(kStartSegInsideSegment, CurrentSegment(t)));
  ++t.SegmentCount;
  ++t.LabelCount;  // the segment's automatic label
  ++t.SegmentCursor;
  return kOk;
}
bool CountEndSeg(PassContext& ctx, const Statement&) {
  if (!InsideSegment(ctx.tables)) return Fail(ctx, kEndSegOutsideSegment);
  ++ctx.tables.SegmentCursor;
  return kOk;
}

// --- Declaration pass ---

bool DeclareDefine(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  if (st.Tokens.empty()) return Fail(ctx, msg::kDefineNoParameters);
  if (!st.HasExpression) return Fail(ctx, msg::kDefineNoValue);
  if (st.ExpressionCutOff) return Fail(ctx, Format(kExpressionCutOff, ctx.keyword.c_str()));
  if (!HasRoom(ctx, t.Defines, t.DefinesFilled)) return kFailed;
  DefineEntry& define = t.Defines[t.DefinesFilled];
  define.Name = st.Tokens[0];
  // Evaluated before the define is counted as filled: it can't see itself, nor any label.
  uint32_t value = Evaluate(ctx, st);
  define.Value = Format("%d", static_cast<int>(static_cast<int32_t>(value)));
  ++t.DefinesFilled;
  return kOk;
}

// Reads the numbers of a "Translate" or "Dispose" statement; every one must be there.
bool ReadNumbers(PassContext& ctx, const Statement& st, std::span<uint32_t> values) {
  if (st.Tokens.size() < values.size()) {
    return !Fail(ctx,
                 Format(kOperandMissing, ctx.keyword.c_str(), static_cast<unsigned>(values.size()),
                        static_cast<unsigned>(st.Tokens.size())));
  }
  for (size_t i = 0; i < values.size(); ++i) {
    if (!ParseNumber(st.Tokens[i], values[i])) {
      return !Fail(ctx, Format(kOperandNotNumber, ctx.keyword.c_str(), st.Tokens[i].c_str()));
    }
  }
  return true;
}

bool DeclareTranslate(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  uint32_t values[3];
  if (!ReadNumbers(ctx, st, values)) return kFailed;
  if (!HasRoom(ctx, t.Translations, t.TranslatesFilled)) return kFailed;
  TranslateEntry& entry = t.Translations[t.TranslatesFilled++];
  entry.Start = values[0];
  entry.End = values[1];
  entry.Delta = values[2] - values[0];
  return kOk;
}

bool DeclareDispose(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  uint32_t values[2];
  if (!ReadNumbers(ctx, st, values)) return kFailed;
  if (!HasRoom(ctx, t.DisposeRanges, t.DisposesFilled)) return kFailed;
  DisposeRange& range = t.DisposeRanges[t.DisposesFilled++];
  range.Start = values[0];
  range.End = values[1];
  return kOk;
}

bool DeclareLabel(PassContext& ctx, const Statement&) {
  InjectorTables& t = ctx.tables;
  if (!HasRoom(ctx, t.Labels, t.LabelsFilled)) return kFailed;
  LabelEntry& label = t.Labels[t.LabelsFilled++];
  label.Address = 0;
  if (InsideSegment(t)) {
    label.Name = ctx.keyword.substr(0, ctx.keyword.size() - 1);
    label.Segment = CurrentSegment(t);
  } else {
    label.Name.clear();
    label.Segment = kNoSegment;
    OutputLine(ctx.host, Format(msg::kIgnoringLabel, ctx.keyword.c_str()));
  }
  return kOk;
}

bool DeclareStartSeg(PassContext& ctx, const Statement& st) {
  InjectorTables& t = ctx.tables;
  uint32_t index = CurrentSegment(t);
  if (!HasRoom(ctx, t.Segments, index) || !HasRoom(ctx, t.Labels, t.LabelsFilled)) {
    return kFailed;
  }
  Segment& seg = t.Segments[index];
  seg = Segment{};
  for (const std::string& word : st.Tokens) {
    uint32_t value;
    if (ParseNumber(word, value)) {
      // The first number is the destination, any later one the size limit.
      if (seg.Dest == kFloating) {
        seg.Dest = value;
      } else {
        seg.Limit = value;
      }
    } else if (word == "Big_Endian") {
      seg.LittleEndian = 0;
    } else if (word == "Little_Endian") {
      seg.LittleEndian = 1;
    } else if (seg.Name.empty()) {
      seg.Name = word;
    }
  }
  LabelEntry& automatic = t.Labels[t.LabelsFilled++];
  automatic.Name = seg.Name;
  automatic.Segment = index;
  automatic.Address = 0;
  ++t.SegmentCursor;
  return kOk;
}

bool PassSegmentMarker(PassContext& ctx, const Statement&) {
  ++ctx.tables.SegmentCursor;
  return kOk;
}

// --- Sizing pass ---

// Adds bytes to the current segment; a segment can't grow past 4 GiB.
bool Grow(PassContext& ctx, uint64_t bytes) {
  Segment& seg = ctx.tables.Segments[CurrentSegment(ctx.tables)];
  uint64_t total = uint64_t{seg.Size} + bytes;
  if (total > 0xFFFFFFFFu) {
    ReportUnableToFit(ctx.host, total, 0xFFFFFFFFu);
    return kFailed;
  }
  seg.Size = static_cast<uint32_t>(total);
  return kOk;
}

// The checks every data statement passes in the sizing pass, before it is measured.
bool CheckDataStatement(PassContext& ctx, const Statement& st, const char* outside,
                        bool expression) {
  if (!InsideSegment(ctx.tables) || CurrentSegment(ctx.tables) >= ctx.tables.Segments.size()) {
    return Fail(ctx, outside);
  }
  bool has_operand = expression ? st.HasExpression : !st.Tokens.empty();
  if (!has_operand) return Fail(ctx, Format(kNoOperand, ctx.keyword.c_str()));
  if (expression && st.ExpressionCutOff) {
    return Fail(ctx, Format(kExpressionCutOff, ctx.keyword.c_str()));
  }
  return kOk;
}

bool SizeInclude(PassContext& ctx, const Statement& st) {
  if (CheckDataStatement(ctx, st, msg::kIncludeOutsideSegment, false)) return kFailed;
  const std::string& name = st.Tokens[0];
  // The file is looked for first: a missing file is the fault whatever word follows it.
  std::unique_ptr<InputFile> file = ctx.host.OpenInput(name);
  if (!file) return Fail(ctx, Format(msg::kCantFindIncludeFile, name.c_str()));
  if (st.Tokens.size() > 1 && OrderWordGroup(st.Tokens[1]) == 0) {
    return Fail(ctx, Format(kUnknownIncludeWord, st.Tokens[1].c_str(), name.c_str()));
  }
  uint64_t size = file->Size();
  if (ctx.sizes_out != nullptr) ctx.sizes_out->Sizes.push_back(size);
  return Grow(ctx, size);
}

template <uint32_t Bytes>
bool SizeNumber(PassContext& ctx, const Statement& st) {
  static constexpr const char* kOutside[] = {nullptr, msg::kByteOutsideSegment,
                                             msg::kWordOutsideSegment, nullptr,
                                             msg::kDwordOutsideSegment};
  if (CheckDataStatement(ctx, st, kOutside[Bytes], true)) return kFailed;
  return Grow(ctx, Bytes);
}

bool SizeString(PassContext& ctx, const Statement& st) {
  if (CheckDataStatement(ctx, st, msg::kStringOutsideSegment, false)) return kFailed;
  return Grow(ctx, st.Tokens[0].size());
}

bool SizeLabel(PassContext& ctx, const Statement&) {
  InjectorTables& t = ctx.tables;
  if (!HasRoom(ctx, t.Labels, t.LabelsFilled)) return kFailed;
  LabelEntry& label = t.Labels[t.LabelsFilled++];
  if (InsideSegment(t) && label.Segment != kNoSegment) {
    label.Address = t.Segments[CurrentSegment(t)].Size;
  }
  return kOk;
}

bool SizeStartSeg(PassContext& ctx, const Statement&) {
  ++ctx.tables.LabelsFilled;  // the automatic label keeps offset 0
  ++ctx.tables.SegmentCursor;
  return kOk;
}

// --- Emission pass ---

// Sets at to the next n bytes of the current segment; false (after a message) when they would
// go beyond its Size. With n = 0 at may be null: a segment without bytes has no buffer.
bool Reserve(PassContext& ctx, uint64_t n, uint8_t*& at) {
  Segment& seg = ctx.tables.Segments[CurrentSegment(ctx.tables)];
  if (uint64_t{ctx.tables.WritePosition} + n > seg.Size) {
    OutputLine(ctx.host, Format(kPassesDisagree, CurrentSegment(ctx.tables)));
    return false;
  }
  at = seg.Data.data() + ctx.tables.WritePosition;
  ctx.tables.WritePosition += static_cast<uint32_t>(n);
  return true;
}

// True when the current segment's bytes have all been written.
bool SegmentComplete(PassContext& ctx) {
  if (!InsideSegment(ctx.tables)) return true;
  uint32_t index = CurrentSegment(ctx.tables);
  if (ctx.tables.WritePosition == ctx.tables.Segments[index].Size) return true;
  OutputLine(ctx.host, Format(kPassesDisagree, index));
  return false;
}

bool EmitStartSeg(PassContext& ctx, const Statement&) {
  InjectorTables& t = ctx.tables;
  Segment& seg = t.Segments[CurrentSegment(t)];
  seg.Data.assign(seg.Size, 0);
  t.WritePosition = 0;
  ++t.LabelsFilled;
  ++t.SegmentCursor;
  return kOk;
}

// Labels are only counted here, so that the pass can be checked against the others.
bool EmitLabel(PassContext& ctx, const Statement&) {
  ++ctx.tables.LabelsFilled;
  return kOk;
}

bool EmitEndSeg(PassContext& ctx, const Statement&) {
  if (!SegmentComplete(ctx)) return kFailed;
  ++ctx.tables.SegmentCursor;
  return kOk;
}

template <uint32_t Bytes>
bool EmitNumber(PassContext& ctx, const Statement& st) {
  uint32_t value = Evaluate(ctx, st);
  uint8_t* out;
  if (!Reserve(ctx, Bytes, out)) return kFailed;
  bool little = ctx.tables.Segments[CurrentSegment(ctx.tables)].LittleEndian != 0;
  for (uint32_t i = 0; i < Bytes; ++i) {
    uint32_t shift = 8 * (little ? i : Bytes - 1 - i);
    out[i] = static_cast<uint8_t>(value >> shift);
  }
  return kOk;
}

bool EmitString(PassContext& ctx, const Statement& st) {
  const std::string& text = st.Tokens[0];
  uint8_t* out;
  if (!Reserve(ctx, text.size(), out)) return kFailed;
  if (!text.empty()) std::copy(text.begin(), text.end(), out);
  return kOk;
}

bool EmitInclude(PassContext& ctx, const Statement& st) {
  const std::string& name = st.Tokens[0];
  const std::string modifier = st.Tokens.size() > 1 ? st.Tokens[1] : std::string();
  size_t index = ctx.next_include++;
  std::unique_ptr<InputFile> file = ctx.host.OpenInput(name);
  if (!file || ctx.sizes_in == nullptr || index >= ctx.sizes_in->Sizes.size() ||
      file->Size() != ctx.sizes_in->Sizes[index]) {
    return Fail(ctx, Format(kIncludeChanged, name.c_str()));
  }
  uint64_t size = file->Size();
  if (modifier == "Swap16" && size % 2 != 0) {
    OutputLine(ctx.host, Format(msg::kSwap16On, name.c_str()));
    return Fail(ctx, msg::kNotDivisibleBy2);
  }
  if (modifier == "Swap32" && size % 4 != 0) {
    OutputLine(ctx.host, Format(msg::kSwap32On, name.c_str()));
    return Fail(ctx, msg::kNotDivisibleBy4);
  }
  uint8_t* out;
  if (!Reserve(ctx, size, out)) return kFailed;
  if (size == 0) return kOk;
  // One read straight into the segment, then the groups are turned around in place.
  if (!file->ReadAt(0, std::span<uint8_t>(out, static_cast<size_t>(size)))) {
    return Fail(ctx, Format(kIncludeChanged, name.c_str()));
  }
  SwapGroups(std::span<uint8_t>(out, static_cast<size_t>(size)), OrderWordGroup(modifier));
  return kOk;
}

// --- The statement table ---

using Handler = bool (*)(PassContext& ctx, const Statement& st);

bool Nothing(PassContext&, const Statement&) {
  return kOk;
}

struct StatementEntry {
  const char* Keyword;  // null: the label entry, which matches any token ending in ':'
  Shape Read;
  Handler Passes[kPassCount];  // counting, declaration, sizing, emission
};

// In the order of the language. A label takes nothing and skips nothing: a statement may
// follow it on the same line.
constexpr StatementEntry kStatements[] = {
    {"Define", {1, true, true}, {CountDefine, DeclareDefine, Nothing, Nothing}},
    {"Translate", {3, false, true}, {CountTranslate, DeclareTranslate, Nothing, Nothing}},
    {"Dispose", {2, false, true}, {CountDispose, DeclareDispose, Nothing, Nothing}},
    {"MaxSize", {1, false, true}, {CountMaxSize, Nothing, Nothing, Nothing}},
    {nullptr, {0, false, false}, {CountLabel, DeclareLabel, SizeLabel, EmitLabel}},
    {"StartSeg",
     {kAllTokens, false, true},
     {CountStartSeg, DeclareStartSeg, SizeStartSeg, EmitStartSeg}},
    {"EndSeg", {0, false, true}, {CountEndSeg, PassSegmentMarker, PassSegmentMarker, EmitEndSeg}},
    {"include", {2, false, true}, {Nothing, Nothing, SizeInclude, EmitInclude}},
    {"BYTE", {0, true, true}, {Nothing, Nothing, SizeNumber<1>, EmitNumber<1>}},
    {"WORD", {0, true, true}, {Nothing, Nothing, SizeNumber<2>, EmitNumber<2>}},
    {"DWORD", {0, true, true}, {Nothing, Nothing, SizeNumber<4>, EmitNumber<4>}},
    {"String", {1, false, true}, {Nothing, Nothing, SizeString, EmitString}},
    {"opcode", {0, false, true}, {Nothing, Nothing, Nothing, Nothing}},
};

const StatementEntry* FindStatement(const std::string& keyword) {
  bool label = !keyword.empty() && keyword.back() == ':';
  for (const StatementEntry& entry : kStatements) {
    if (entry.Keyword == nullptr ? label : keyword == entry.Keyword) return &entry;
  }
  return nullptr;
}

// Reads raw text of the script for the context lines of an invalid instruction: blanks,
// quotes and operators stay as they are. Empty when nothing was left.
std::string ReadRawItem(ScriptBuffer& script) {
  std::string text;
  for (;;) {
    if (AtEnd(script)) return text;
    uint8_t c = script.CurrentChar;
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      Advance(script);
    } else if (c == ';') {
      while (!AtEnd(script) && script.CurrentChar != '\r' && script.CurrentChar != '\n') {
        Advance(script);
      }
      if (AtEnd(script)) return text;
      Advance(script);
    } else {
      break;
    }
  }
  text.push_back(static_cast<char>(script.CurrentChar));
  Advance(script);
  for (;;) {
    if (AtEnd(script)) return text;
    uint8_t c = script.CurrentChar;
    if (c == '\r' || c == '\n' || c == ',') return text;
    if (c == ';') {
      while (!AtEnd(script) && script.CurrentChar != '\r' && script.CurrentChar != '\n') {
        Advance(script);
      }
      return text;
    }
    text.push_back(static_cast<char>(c));
    Advance(script);
  }
}

bool ReportInvalidInstruction(PassContext& ctx) {
  OutputLine(ctx.host, Format(msg::kInvalidInstruction, ctx.keyword.c_str()));
  for (int i = 0; i < 3; ++i) {
    std::string item = ReadRawItem(ctx.script);
    if (!item.empty()) OutputLine(ctx.host, item);
  }
  return kFailed;
}

// The statement loop every pass shares. The script's last token is handled like any other.
bool RunPass(PassContext& ctx, PassId pass) {
  ScriptBuffer& script = ctx.script;
  ctx.tables.SegmentCursor = 0;
  ctx.tables.LabelsFilled = 0;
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
      ReadStatement(script, entry->Read, st);
      if (entry->Passes[pass](ctx, st)) return kFailed;
      if (AtEnd(script) || script.CurrentChar != ',') break;
      Advance(script);
    }
  }
  return kOk;
}

}  // namespace

void ReportUnableToFit(Host& host, uint64_t end, uint64_t limit) {
  OutputLine(host, msg::kUnableToFit);
  OutputLine(host, Format(kSizeExceedsMax64, static_cast<unsigned long long>(end),
                          static_cast<unsigned long long>(limit)));
}

bool CountingPass(Host& host, InjectorTables& tables, ScriptBuffer& script) {
  PassContext ctx{host, tables, script, {}};
  return RunPass(ctx, kCounting);
}

bool DeclarationPass(Host& host, InjectorTables& tables, ScriptBuffer& script) {
  PassContext ctx{host, tables, script, {}};
  tables.DefinesFilled = tables.TranslatesFilled = tables.DisposesFilled = 0;
  return RunPass(ctx, kDeclaration);
}

bool SizingPass(Host& host, InjectorTables& tables, ScriptBuffer& script, IncludeLog& includes) {
  PassContext ctx{host, tables, script, {}};
  includes.Sizes.clear();
  ctx.sizes_out = &includes;
  return RunPass(ctx, kSizing);
}

bool CheckSegmentLimits(Host& host, const InjectorTables& tables) {
  for (size_t i = 0; i < tables.Segments.size(); ++i) {
    const Segment& seg = tables.Segments[i];
    if (seg.Size <= seg.Limit) continue;
    OutputLine(host, Format(msg::kSegmentExceedsLimit, static_cast<int>(i)));
    OutputLine(host, Format(msg::kLimitMaxSize, seg.Limit));
    OutputLine(host, Format(msg::kLimitTotalSize, seg.Size));
    OutputLine(host, Format(msg::kLimitDestAddr, seg.Dest));
    return kFailed;
  }
  return kOk;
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

bool EmissionPass(Host& host, InjectorTables& tables, ScriptBuffer& script,
                  const IncludeLog& includes) {
  PassContext ctx{host, tables, script, {}};
  ctx.sizes_in = &includes;
  tables.WritePosition = 0;
  bool failed = RunPass(ctx, kEmission) || !SegmentComplete(ctx);
  if (failed) ResetInjector(tables);
  return failed;
}

}  // namespace varnoke
