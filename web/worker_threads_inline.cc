// The workers of engine/worker_threads.h for a build without threads (the web page): each
// runs in turn on the caller's thread.
#include "engine/worker_threads.h"

namespace varnoke {

unsigned WorkerCount(unsigned) {
  return 1;
}

void RunOnWorkers(unsigned count, const std::function<void(unsigned)>& work) {
  for (unsigned i = 0; i < count; ++i) work(i);
}

}  // namespace varnoke
