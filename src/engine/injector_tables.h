// The tables of one injector run: defines, translations, dispose ranges, labels, segments.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnoke {

constexpr uint32_t kFloating = 0xFFFFFFFFu;   // Segment.Dest of a segment not yet placed
constexpr uint32_t kNoLimit = 0xFFFFFFFFu;    // Segment.Limit and FileSizeLimit: no limit
constexpr uint32_t kNoSegment = 0xFFFFFFFFu;  // LabelEntry.Segment of an ignored label

struct DefineEntry {
  std::string Name;
  std::string Value;  // the value as signed decimal text ("%d")
};

struct TranslateEntry {
  uint32_t Start = 0;
  uint32_t End = 0;    // first address after the range
  uint32_t Delta = 0;  // new start minus Start, modulo 2^32
};

struct DisposeRange {
  uint32_t Start = 0;  // first free byte
  uint32_t End = 0;    // first byte after the free stretch
};

struct LabelEntry {
  std::string Name;               // without the ':'; empty for an ignored or unnamed label
  uint32_t Segment = kNoSegment;  // the segment it stands in
  uint32_t Address = 0;           // offset in the segment, then the resolved address
};

struct Segment {
  std::string Name;
  uint32_t Dest = kFloating;
  uint32_t Size = 0;
  uint32_t Limit = kNoLimit;
  uint8_t LittleEndian = 0;   // byte order of WORD and DWORD data
  std::vector<uint8_t> Data;  // exactly Size bytes once emitted
};

struct InjectorTables {
  std::vector<DefineEntry> Defines;
  uint32_t DefineCount = 0;
  uint32_t DefinesFilled = 0;
  std::vector<TranslateEntry> Translations;
  uint32_t TranslateCount = 0;
  uint32_t TranslatesFilled = 0;
  std::vector<DisposeRange> DisposeRanges;
  uint32_t DisposeCount = 0;
  uint32_t DisposesFilled = 0;
  std::vector<LabelEntry> Labels;
  uint32_t LabelCount = 0;
  uint32_t LabelsFilled = 0;
  std::vector<Segment> Segments;
  uint32_t SegmentCount = 0;

  uint32_t FileSizeLimit = kNoLimit;  // largest allowed image size ("MaxSize")
  uint64_t FileEnd = 0;               // size of the target image during the run
  uint32_t SegmentCursor = 0;         // StartSeg and EndSeg statements met in this pass
  uint32_t WritePosition = 0;         // next byte of the current segment's Data
};

// Empties every table and sets FileSizeLimit to no limit.
void ResetInjector(InjectorTables& tables);
// Allocates every table with exactly its counted number of records.
void AllocateTables(InjectorTables& tables);
// The index of the first label of that name, or -1; no label is visible while the defines are
// being collected (DefinesFilled differs from DefineCount).
int FindLabel(const InjectorTables& tables, std::string_view name);
// The index of the first stored define of that name, or -1.
int FindDefine(const InjectorTables& tables, std::string_view name);

}  // namespace varnoke
