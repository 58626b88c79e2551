#include "engine/worker_threads.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace varnoke {

unsigned WorkerCount(unsigned most) {
  unsigned there = std::thread::hardware_concurrency();  // 0 when not known
  return std::max(1u, std::min(most, there));
}

void RunOnWorkers(unsigned count, const std::function<void(unsigned)>& work) {
  std::vector<std::thread> threads;
  threads.reserve(count > 0 ? count - 1 : 0);
  for (unsigned i = 1; i < count; ++i) {
    try {
      threads.emplace_back(work, i);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those started, and the caller's, do the work
    }
  }
  if (count > 0) work(0);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace varnoke
