// Tables and a working folder for the planner and report tests.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/injector_tables.h"
#include "support/temp_dir.h"
#include "support/test_host.h"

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
  tables.SegmentCount = static_cast<uint32_t>(segments.size());
  tables.DisposeRanges = ranges;
  tables.DisposeCount = tables.DisposesFilled = static_cast<uint32_t>(ranges.size());
  tables.Labels = labels;
  tables.LabelCount = tables.LabelsFilled = static_cast<uint32_t>(labels.size());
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

// Runs each test inside a fresh working directory, where the report is written.
class InWorkingDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
  }
  void TearDown() override { std::filesystem::current_path(previous_); }

  TempDir dir_;
  TestHost host_;

 private:
  std::filesystem::path previous_;
};

}  // namespace varnoke::testing
