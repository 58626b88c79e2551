/*
 * Resets and sizes the tables of an injector run and looks up names by linear search, so that the
 * first match wins.
 */
#include "engine/injector_tables.h"

namespace varnoke {

void ResetInjector(InjectorTables& tables) {
  tables = InjectorTables{};
}

void AllocateTables(InjectorTables& tables, const TableCounts& counts) {
  tables.Defines.clear();
  // Only reserved, as the number of defines stored so far tells FindLabel whether collecting is
  // over; the other tables get their blank records at once.
  tables.Defines.reserve(counts.Defines);
  tables.DefinesDeclared = counts.Defines;
  tables.Translations.assign(counts.Translations, TranslateEntry{});
  tables.DisposeRanges.assign(counts.DisposeRanges, DisposeRange{});
  tables.Labels.assign(counts.Labels, LabelEntry{});
  tables.Segments.assign(counts.Segments, Segment{});
}

int FindLabel(const InjectorTables& tables, std::string_view name) {
  // With 3 defines declared and 2 stored, every name gives -1.
  if (tables.Defines.size() != tables.DefinesDeclared) return -1;
  for (size_t i = 0; i < tables.Labels.size(); ++i) {
    const LabelEntry& label = tables.Labels[i];
    // An ignored label (outside every segment) takes part in nothing.
    if (label.Segment != kNoSegment && label.Name == name) return static_cast<int>(i);
  }
  return -1;
}

int FindDefine(const InjectorTables& tables, std::string_view name) {
  for (size_t i = 0; i < tables.Defines.size(); ++i) {
    if (tables.Defines[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace varnoke
