// The tables of one injector run: defines, translations, dispose ranges, labels, segments.
// Only results live here; where each pass stands in them is the pass's own.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/inject/image_piece.h"
#include "engine/injector_limits.h"
#include "engine/script/name_map.h"
#include "engine/text/table_file.h"

namespace varnoke {

class Engine;

struct DefineEntry {
  std::string Name;
  std::string Value;  // the value as signed decimal text ("%d")
};

struct TranslateEntry {
  uint32_t Start = 0;
  uint32_t End = 0;    // first address after the range
  uint32_t Delta = 0;  // new start minus Start, modulo 2^32
};

// Where a record's statement stands in the inject script, for the messages about it; none for
// a record made without a script.
constexpr size_t kNoPlace = SIZE_MAX;

// No bank: a free range or segment that belongs to no group of windows.
constexpr uint32_t kNoBank = UINT32_MAX;

struct DisposeRange {
  uint32_t Start = 0;       // first free byte
  uint32_t End = 0;         // first byte after the free stretch
  size_t Place = kNoPlace;  // its Dispose statement (of joined ranges, the first one's)
  uint32_t Bank = kNoBank;  // the bank whose window holds it, once ranges are cut at windows
};

// One "Bank" statement: the addresses [Start, End) belong to its bank.
struct BankWindow {
  uint32_t Start = 0;
  uint32_t End = 0;  // first address after the window
  size_t Place = kNoPlace;
};

// A bank: a named group of windows; only its segments are placed into its free bytes first.
struct Bank {
  std::string Name;
  std::vector<BankWindow> Windows;  // in script order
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
  uint8_t LittleEndian = 0;     // byte order of WORD and DWORD data
  size_t Place = kNoPlace;      // its StartSeg statement
  std::string BankName;         // its "InBank" name; empty when it has none
  uint32_t Bank = kNoBank;      // that bank's index, once every Bank statement is known
  size_t BankPlace = kNoPlace;  // its InBank statement
  // Exactly Size bytes once emitted: bytes in memory and stretches of include files.
  std::vector<Piece> Data;
};

// How many records of each table the counting pass found in the script.
struct TableCounts {
  uint32_t Defines = 0;
  uint32_t Translations = 0;
  uint32_t DisposeRanges = 0;
  uint32_t Labels = 0;
  uint32_t Segments = 0;
};

// The first record of each name in a table, so that a name is found without a search. Kept up
// to date from the table itself: built again whenever the table was reallocated or shrank,
// and grown with the records added since it was last used. It holds views of the records'
// names, which stay where they are until the table is reallocated.
struct NameIndex {
  NameMap First;
  // The first bytes of the names held: most tokens looked up (numbers) start with none of them.
  std::bitset<256> FirstBytes;
  const void* Table = nullptr;  // the table's records when the index was last brought up to date
  size_t Indexed = 0;           // how many records of the table it holds
};

struct InjectorTables {
  std::vector<DefineEntry> Defines;  // the defines stored so far, in script order
  uint32_t DefinesDeclared = 0;      // Define statements in the script
  std::vector<TranslateEntry> Translations;
  std::vector<DisposeRange> DisposeRanges;
  std::vector<LabelEntry> Labels;
  std::vector<Segment> Segments;
  std::vector<Bank> Banks;  // in the order of each name's first Bank statement

  uint32_t FileSizeLimit = kNoLimit;  // largest allowed image size ("MaxSize")
  uint64_t FileEnd = 0;               // size of the target image during the run

  // The table files the script's Table statements name, each read once a run.
  TableFileSet TextTables;

  // The lookups' indexes of the labels and the defines (see FindLabel, FindDefine). Label
  // names only change while labels are hidden from lookups (the declaration pass).
  mutable NameIndex LabelIndex;
  mutable NameIndex DefineIndex;
};

// Empties every table and sets FileSizeLimit to no limit.
void ResetInjector(InjectorTables& tables);
// Allocates every table for exactly its counted number of records: the translations, dispose
// ranges, labels and segments as blank records, the defines as room to store them in.
void AllocateTables(InjectorTables& tables, const TableCounts& counts);
// The index of the first label of that name, or -1; no label is visible while the defines are
// being collected (fewer are stored than the script declares).
int FindLabel(const InjectorTables& tables, std::string_view name);
// The index of the first stored define of that name, or -1.
int FindDefine(const InjectorTables& tables, std::string_view name);
// The index of the bank of that name, or -1. A run has a handful of banks: no index is kept.
int FindBank(const InjectorTables& tables, std::string_view name);

// Gives the failure being reported the place of a segment's StartSeg in the engine's inject
// script, naming the segment as the report does ("segment 00B "name" starts here"); nothing
// when the segment was made without a script.
void PlaceAtSegment(Engine& engine, const InjectorTables& tables, uint32_t index);

}  // namespace varnoke
