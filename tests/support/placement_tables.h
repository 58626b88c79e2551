// Tables and a working folder for the planner and report tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/inject/injector_tables.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"

namespace varnoke::testing {

// One segment of a test table: its name, its fixed address (or kFloating) and its size.
struct SegmentSpec {
  std::string Name;
  uint32_t Dest;
  uint32_t Size;
};

// Tables as the declaration and sizing passes leave them for placement.
inline InjectorTables MakeTables(const std::vector<SegmentSpec>& segments,
                                 const std::vector<DisposeRange>& ranges,
                                 const std::vector<LabelEntry>& labels, uint64_t file_end,
                                 uint32_t limit) {
  InjectorTables tables;
  for (const SegmentSpec& s : segments) {
    Segment segment;
    segment.Name = s.Name;
    segment.Dest = s.Dest;
    segment.Size = s.Size;
    tables.Segments.push_back(segment);
  }
  tables.DisposeRanges = ranges;
  tables.Labels = labels;
  tables.FileEnd = file_end;
  tables.FileSizeLimit = limit;
  return tables;
}

// The same without labels.
inline InjectorTables MakeTables(const std::vector<SegmentSpec>& segments,
                                 const std::vector<DisposeRange>& ranges, uint64_t file_end,
                                 uint32_t limit) {
  return MakeTables(segments, ranges, {}, file_end, limit);
}

// Runs each test with an engine whose working folder, where the report is written, is a
// folder of a platform in memory.
class InWorkingFolder : public ::testing::Test {
 protected:
  MemoryPlatform platform_{"/work"};
  MemoryDir dir_{platform_, "/work"};
  TestFrontEnd host_;
  Engine engine_{host_, platform_};
};

}  // namespace varnoke::testing
