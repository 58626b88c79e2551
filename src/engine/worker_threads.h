// Work spread over threads of its own: a pass that reads through gigabytes goes as fast as the
// memory lets only when several processors copy and sum its bytes at once.
#pragma once

#include <functional>

namespace varnoke {

// The workers worth starting: the processors there are, at most most, at least 1; 1 in a build
// without threads.
unsigned WorkerCount(unsigned most);

// Runs work(0) on the caller's thread and work(1) to work(count - 1) each on a thread of its
// own, and returns once all of them have returned. When the system gives fewer threads, the
// later ones are not run; a build without threads runs them in turn on the caller's thread,
// work(0) first. Work that shares its items out through a counter gets them all done either way.
void RunOnWorkers(unsigned count, const std::function<void(unsigned)>& work);

}  // namespace varnoke
