#include "engine/inject/injector_tables.h"

#include "engine/engine.h"
#include "engine/messages.h"

namespace varnoke {

void ResetInjector(InjectorTables& tables) {
  tables = InjectorTables{};
}

void AllocateTables(InjectorTables& tables, const TableCounts& counts) {
  tables.LabelIndex = {};
  tables.DefineIndex = {};
  tables.Defines.clear();
  tables.Defines.reserve(counts.Defines);
  tables.DefinesDeclared = counts.Defines;
  tables.Translations.assign(counts.Translations, TranslateEntry{});
  tables.DisposeRanges.assign(counts.DisposeRanges, DisposeRange{});
  tables.Labels.assign(counts.Labels, LabelEntry{});
  tables.Segments.assign(counts.Segments, Segment{});
  tables.Banks.clear();
}

namespace {

// Brings index up to date with table (records that counts() tells to take part) and returns
// the first record of name, or -1.
template <typename Record, typename Takes>
int Find(NameIndex& index, const std::vector<Record>& table, std::string_view name, Takes takes) {
  if (index.Table != table.data() || index.Indexed > table.size()) {
    index.First.Clear();
    index.FirstBytes.reset();
    index.Indexed = 0;
    index.Table = table.data();
    index.First.Reserve(table.size());
  }
  for (; index.Indexed < table.size(); ++index.Indexed) {
    const Record& record = table[index.Indexed];
    // The first record of a name wins: a later one never replaces it.
    if (!takes(record)) continue;
    index.First.Insert(record.Name, static_cast<uint32_t>(index.Indexed));
    if (!record.Name.empty()) index.FirstBytes.set(static_cast<uint8_t>(record.Name[0]));
  }
  if (index.First.Size() == 0) return -1;
  // An empty name is looked up in full; any other only when a name starts like it.
  if (!name.empty() && !index.FirstBytes.test(static_cast<uint8_t>(name[0]))) return -1;
  return static_cast<int>(index.First.Find(name));
}

}  // namespace

int FindLabel(const InjectorTables& tables, std::string_view name) {
  if (tables.Defines.size() != tables.DefinesDeclared) return -1;
  // An ignored label (outside every segment) takes part in nothing.
  return Find(tables.LabelIndex, tables.Labels, name,
              [](const LabelEntry& label) { return label.Segment != kNoSegment; });
}

int FindDefine(const InjectorTables& tables, std::string_view name) {
  return Find(tables.DefineIndex, tables.Defines, name, [](const DefineEntry&) { return true; });
}

int FindBank(const InjectorTables& tables, std::string_view name) {
  for (size_t i = 0; i < tables.Banks.size(); ++i) {
    if (tables.Banks[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

void PlaceAtSegment(Engine& engine, const InjectorTables& tables, uint32_t index) {
  if (index >= tables.Segments.size()) return;
  const Segment& seg = tables.Segments[index];
  if (seg.Place == kNoPlace) return;
  engine.DiagnoseScript(engine.InjectScript(), seg.Place,
                        seg.Name.empty()
                            ? Msg(MessageId::DiagnosticUnnamedSegmentStartsHere, index)
                            : Msg(MessageId::DiagnosticSegmentStartsHere, index, seg.Name));
}

}  // namespace varnoke
