/*
 * Runs one table row on a fresh in-memory platform, first without strict mode and then with it, so
 * neither pass sees what the other left. A dry-run row puts a wrapper between engine and platform,
 * then compares the platform with copies taken before the run. Status and diagnostics are checked
 * next, and last the output: its bytes without strict mode, its absence after a strict stop.
 */
#include "support/mistake_case.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/dry_run_platform.h"
#include "engine/engine.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"

namespace varnoke::testing {

// A failed ASSERT returns from this function, so one in the non-strict pass also skips the strict
// pass; a failed EXPECT lets the checks go on.
void RunMistake(const MistakeCase& c) {
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    MemoryPlatform platform("/mod");
    for (const auto& [name, bytes] : c.Files) platform.AddFile("/mod/" + name, bytes);
    TestFrontEnd front;
    platform.AddFolder("/scratch");
    // Copied after /scratch is added, so that folder counts as already there. The folder sets must
    // later match exactly, even below /scratch.
    std::map<std::string, std::string> files_before = platform.files;
    std::set<std::string> folders_before = platform.folders;
    DryRunPlatform dry(platform, "/scratch");
    Engine engine(front, c.DryRun ? static_cast<Platform&>(dry) : platform);
    engine.options().Strict = strict;
    engine.options().Map = c.Map;
    int status = engine.RunBatchFile("batch.txt");
    if (c.DryRun) {
      // Only the scratch folder may have changed.
      for (const auto& [path, bytes] : platform.files) {
        // The closing slash matters: /scratch/a is passed over, while /scratchpad would still be
        // compared.
        if (path.rfind("/scratch/", 0) == 0) continue;
        auto before = files_before.find(path);
        EXPECT_TRUE(before != files_before.end() && before->second == bytes)
            << path << " was written by a dry run";
      }
      for (const auto& [path, bytes] : files_before) {
        EXPECT_TRUE(platform.files.count(path) != 0) << path << " went in a dry run";
      }
      EXPECT_EQ(platform.folders, folders_before);
      EXPECT_TRUE(platform.commands.empty()) << "a dry run ran " << platform.commands[0].Line;
    }
    EXPECT_EQ(status, strict ? c.StrictStatus : c.Status) << "output:\n"
                                                          << front.output << "diagnostics:\n"
                                                          << front.diagnostics;
    if (!c.Stderr.empty()) {
      EXPECT_NE(front.diagnostics.find(c.Stderr), std::string::npos) << "diagnostics:\n"
                                                                     << front.diagnostics;
    }
    if (c.Id != MessageId::Plain) {
      const Diagnostic* first = nullptr;
      for (const Diagnostic& d : front.records) {
        if (d.Level != Severity::Note) {
          first = &d;
          break;
        }
      }
      ASSERT_NE(first, nullptr) << "no warning or error was reported";
      EXPECT_EQ(MessageName(first->Id()), std::string(MessageName(c.Id)));
    }
    if (c.Output.empty()) continue;
    std::optional<std::string> written = platform.File("/mod/" + c.Output);
    if (c.DryRun) {
      // The platform holds at most the row's original file after a dry run, so the bytes come from
      // the recorded writes; the last matching one that can be read supplies them.
      written.reset();
      for (const DryRunPlatform::Action& action : dry.Actions()) {
        std::vector<uint8_t> bytes;
        if (action.What != DryRunPlatform::Action::WriteFile ||
            platform.Normal(action.Path) != "/mod/" + c.Output ||
            Failed(dry.ReadWholeFile(action.Path, bytes))) {
          continue;
        }
        written = std::string(bytes.begin(), bytes.end());
      }
    }
    // A file supplied by the row exists before the run, so finding it after a strict stop proves
    // nothing.
    bool kept_from_before = false;
    for (const auto& [name, bytes] : c.Files) kept_from_before |= name == c.Output;
    if (!strict) {
      if (c.Bytes) {
        ASSERT_TRUE(written) << c.Output << " was not written";
        EXPECT_EQ(*written, *c.Bytes);
      }
    } else if (c.StrictStatus != 0 && !kept_from_before) {
      EXPECT_FALSE(written) << c.Output << " was written though strict mode stopped the run";
    }
  }
}

}  // namespace varnoke::testing
