#include "engine/injector_tables.h"

namespace varnoke {

void ResetInjector(InjectorTables& tables) {
  tables.FileSizeLimit = kNoLimit;
  tables.Translations = {};
  tables.TranslateCount = tables.TranslatesFilled = 0;
  tables.DisposeRanges = {};
  tables.DisposeCount = tables.DisposesFilled = 0;
  tables.Defines = {};
  tables.DefineCount = tables.DefinesFilled = 0;
  tables.Labels = {};
  tables.LabelCount = tables.LabelsFilled = 0;
  tables.Segments = {};
  tables.SegmentCount = tables.SegmentCursor = 0;
}

void AllocateTables(InjectorTables& tables) {
  tables.Defines.assign(tables.DefineCount, DefineEntry{});
  tables.Translations.assign(tables.TranslateCount, TranslateEntry{});
  tables.DisposeRanges.assign(tables.DisposeCount, DisposeRange{});
  tables.Labels.assign(tables.LabelCount, LabelEntry{});
  tables.Segments.assign(tables.SegmentCount, Segment{});
  tables.DefinesFilled = tables.TranslatesFilled = tables.DisposesFilled = 0;
  tables.LabelsFilled = tables.SegmentCursor = 0;
}

int FindLabel(const InjectorTables& tables, std::string_view name) {
  if (tables.DefinesFilled != tables.DefineCount) return -1;
  for (size_t i = 0; i < tables.Labels.size(); ++i) {
    const LabelEntry& label = tables.Labels[i];
    // An ignored label (outside every segment) takes part in nothing.
    if (label.Segment != kNoSegment && label.Name == name) return static_cast<int>(i);
  }
  return -1;
}

int FindDefine(const InjectorTables& tables, std::string_view name) {
  for (size_t i = 0; i < tables.DefinesFilled && i < tables.Defines.size(); ++i) {
    if (tables.Defines[i].Name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace varnoke
