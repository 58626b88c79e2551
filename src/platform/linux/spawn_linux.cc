// The C library's extensions of posix_spawn: the child's folder (posix_spawn_file_actions_addchdir
// in the newest POSIX only) and its own session.
#include <spawn.h>

#include "platform/posix/system_calls.h"

namespace varnoke {

void SpawnInFolder(posix_spawn_file_actions_t& actions, const char* folder) {
  posix_spawn_file_actions_addchdir_np(&actions, folder);
}

void SpawnInNewSession(posix_spawnattr_t& attributes) {
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
}

}  // namespace varnoke
