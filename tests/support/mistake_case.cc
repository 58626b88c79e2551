#include "support/mistake_case.h"

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "support/memory_platform.h"
#include "support/test_front_end.h"

namespace varnoke::testing {

void RunMistake(const MistakeCase& c) {
  for (bool strict : {false, true}) {
    SCOPED_TRACE(strict ? "strict" : "not strict");
    MemoryPlatform platform("/mod");
    for (const auto& [name, bytes] : c.Files) platform.AddFile("/mod/" + name, bytes);
    TestFrontEnd front;
    Engine engine(front, platform);
    engine.options().Strict = strict;
    engine.options().Map = c.Map;
    int status = engine.RunBatchFile("batch.txt");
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
