// Expressions over any bytes, with a few defines and labels to look up: every evaluation ends
// and the scan always moves on.
#include "engine/engine.h"
#include "engine/inject/expression.h"
#include "engine/inject/injector_tables.h"
#include "engine/script/script_buffer.h"
#include "fuzz_host.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnoke::fuzzing::FuzzHost host;
  varnoke::Engine engine(host.front, host.platform);
  varnoke::InjectorTables tables;
  varnoke::ScriptBuffer script;
  script.Data.assign(data, data + size);

  varnoke::StartReading(script);
  size_t steps = 0;
  while (!varnoke::AtEnd(script)) {
    varnoke::Evaluation value = varnoke::EvaluateExpression(engine, tables, script);
    FuzzCheck(++steps <= size + 1, "EvaluateExpression does not move on");
    if (!value.Complete) break;
  }
  return 0;
}
