// The calls in which POSIX systems differ, behind neutral names. The POSIX backend (posix/)
// uses only portable POSIX calls and these; each system's folder (linux/) defines them, one
// file per call or small group, and the build picks the folder of the system it builds for.
//
// A port to another POSIX system writes its own folder with every function below. Where the
// system has no such call, the fallbacks are part of each contract: CopyFileRange copies
// nothing (0), CanLinkOpenFiles says false (OpenUnnamedFile and LinkOpenFile are then never
// called), RenameNoReplace fails with ENOSYS. ModificationTime and ChangeTime, MakePipe,
// OwnProgramPath, SpawnInFolder and SpawnInNewSession have no fallback and must be written.
#pragma once

#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>

#include "platform/posix/unique_fd.h"

namespace varnoke {

// Copies up to length bytes from in at in_offset to out at its file position, inside the
// kernel; in_offset moves on by what was copied. How many bytes were copied, 0 where nothing
// could be, or -1 with errno set (EINTR: try again). On 0 or a failure the caller copies the
// rest through memory.
ssize_t CopyFileRange(int in, uint64_t& in_offset, int out, size_t length);

// True when a file that has no name can be given one by its descriptor.
bool CanLinkOpenFiles();
// A new file that has no name, in folder, open for reading and writing and closed on exec, with
// mode less the umask; none where the system or the file system can't make one (the caller
// then makes a file with a name).
UniqueFd OpenUnnamedFile(const std::string& folder, mode_t mode);
// Gives the file open as fd the name path: a new name, an existing file is never replaced.
// False with errno set when it can't (EEXIST: a file has that name).
bool LinkOpenFile(int fd, const std::string& path);

// Renames from to to, unless a file has the name to already. False with errno set: EEXIST when
// a file has it, EINVAL or ENOSYS where the system or the file system can't tell (the caller
// then renames the plain way).
bool RenameNoReplace(const std::string& from, const std::string& to);

// The modification time and the change time of a file, to the nanosecond where the file system
// keeps them.
struct timespec ModificationTime(const struct stat& st);
struct timespec ChangeTime(const struct stat& st);

// A pipe whose two ends are closed on exec from the start, so that no command another thread
// starts meanwhile inherits them. False with errno set when it can't be made.
bool MakePipe(UniqueFd& read_end, UniqueFd& write_end);

// The full path of this program's own file; empty when the system does not tell it.
std::string OwnProgramPath();

// The spawned program starts in folder (the caller's own current directory stays as it is);
// the caller keeps folder until the spawn.
void SpawnInFolder(posix_spawn_file_actions_t& actions, const char* folder);
// The spawned program gets a session of its own.
void SpawnInNewSession(posix_spawnattr_t& attributes);

}  // namespace varnoke
