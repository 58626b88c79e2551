// The POSIX backend of the platform. Every path handed to the OS has its
// backslashes turned into slashes, so scripts written on Windows work unchanged. Only portable
// POSIX calls here: what differs between systems goes through system_calls.h.
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/aligned_block.h"
#include "engine/paths.h"
#include "platform/native_platform.h"
#include "platform/posix/constants.h"
#include "platform/posix/controlled_command.h"
#include "platform/posix/system_calls.h"
#include "platform/posix/unique_fd.h"

extern char** environ;

namespace varnoke {
namespace {

std::string Native(const std::string& path) {
  return ToSlashes(path);
}

// What ReadAtOffset gives when the file ends before the bytes asked for.
constexpr int kEndedEarly = -1;

// Reads exactly length bytes from offset: 0, the system's error number, or kEndedEarly.
int ReadAtOffset(int fd, uint8_t* data, size_t length, uint64_t offset) {
  while (length > 0) {
    ssize_t got = pread(fd, data, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return kEndedEarly;
    data += got;
    length -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return 0;
}

bool ReadFully(int fd, uint8_t* data, size_t length, uint64_t offset) {
  return ReadAtOffset(fd, data, length, offset) == 0;
}

bool WriteFully(int fd, const uint8_t* data, size_t length) {
  while (length > 0) {
    ssize_t put = write(fd, data, length);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    length -= static_cast<size_t>(put);
  }
  return true;
}

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(UniqueFd fd, const struct stat& st) : fd_(std::move(fd)), stat_(st) {}
  uint64_t Size() const override { return static_cast<uint64_t>(stat_.st_size); }
  Status ReadAt(uint64_t offset, std::span<uint8_t> out) override {
    int outcome = ReadAtOffset(fd_.get(), out.data(), out.size(), offset);
    NoteRead(outcome);
    return StatusOf(outcome == 0);
  }
  PlatformReason ReadError() const override {
    int error = read_error_.load();
    return error > 0 ? SystemReason(error) : PlatformReason{};
  }
  // Takes the outcome of a read of the file (ReadAtOffset's), also one made by a copy.
  void NoteRead(int outcome) { read_error_ = outcome; }
  // A change that keeps the size and puts the modification time back (cp -p, touch -d) still
  // moves the change time. So does a new link or the last name going (another file renamed
  // over this one, as Varnoke's own outputs do): that changes no byte, and is let pass.
  bool Unchanged() override {
    struct stat now;
    if (fstat(fd_.get(), &now) != 0) return false;
    if (now.st_size != stat_.st_size || !SameTime(ModificationTime(now), ModificationTime(stat_))) {
      return false;
    }
    if (SameTime(ChangeTime(now), ChangeTime(stat_))) return true;
    if (now.st_nlink == stat_.st_nlink) return false;
    stat_ = now;
    return true;
  }
  FileIdentity Identity() const override {
    return {static_cast<uint64_t>(stat_.st_dev), static_cast<uint64_t>(stat_.st_ino)};
  }
  int fd() const { return fd_.get(); }

 private:
  static bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }

  UniqueFd fd_;
  struct stat stat_;
  std::atomic<int> read_error_{0};  // the last read's outcome, as ReadAtOffset gives it
};

// A new name beside the target: ".varnoke-" and six letters or digits, different on every call.
std::string TempSuffix() {
  static std::atomic<uint64_t> counter{0};
  static const uint64_t pid = static_cast<uint64_t>(getpid());
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  uint64_t value = (pid << 24) ^ (counter++ * 0x9E3779B97F4A7C15ull);
  std::string suffix = kTempMark;
  for (int i = 0; i < kTempLetters; ++i) {
    suffix.push_back(kDigits[value % 62]);
    value /= 62;
  }
  return suffix;
}

// A new name beside target for its new file. When the target's name is too long for the
// suffix, the new file gets the suffix alone as its name: it still fits whenever the target's
// name fits.
std::string TempPath(const std::string& target) {
  std::string suffix = TempSuffix();
  size_t slash = target.rfind('/');
  size_t name_length = slash == std::string::npos ? target.size() : target.size() - slash - 1;
  if (name_length + suffix.size() <= kMaxNameBytes) return target + suffix;
  return target.substr(0, slash == std::string::npos ? 0 : slash + 1) + suffix;
}

// The folder a path's file is in.
std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

class PosixOutputFile : public OutputFile {
 public:
  // temp: the new file's name beside the target, or empty for a file that has no name yet
  // (it vanishes with its descriptor unless it is linked in). replacing: a file is at the
  // target, so the new bytes reach the disk before they replace it.
  PosixOutputFile(UniqueFd fd, std::string temp, std::string target, bool replacing)
      : fd_(std::move(fd)),
        temp_(std::move(temp)),
        target_(std::move(target)),
        replacing_(replacing) {}
  // An output that is dropped removes nothing but its own new file: a file that has no name
  // goes with its descriptor, and nothing is ever removed by the target's name.
  ~PosixOutputFile() override {
    fd_.reset();
    if (!committed_ && !temp_.empty()) unlink(temp_.c_str());
  }
  Status Write(std::span<const uint8_t> bytes) override {
    if (failed_) return Status::Failed;
    failed_ = !WriteFully(fd_.get(), bytes.data(), bytes.size());
    return StatusOf(!failed_);
  }
  Status CopyFrom(InputFile& source, uint64_t offset, uint64_t length) override {
    if (failed_) return Status::Failed;
    if (auto* posix = dynamic_cast<PosixInputFile*>(&source)) {
      failed_ = !KernelCopy(*posix, offset, length);
    } else {
      failed_ = !BufferCopy(source, offset, length);
    }
    return StatusOf(!failed_);
  }
  Status ReadBack(uint64_t offset, std::span<uint8_t> out) override {
    if (failed_ || !fd_.valid()) return Status::Failed;
    return StatusOf(ReadFully(fd_.get(), out.data(), out.size(), offset));
  }
  // A new file takes the target's name only while no file has it; one that another program
  // put there meanwhile is replaced like any existing file (flushed, then renamed over it), so
  // that the last output to commit wins, as with a rename.
  Status Commit() override {
    if (failed_ || !fd_.valid()) return Status::Failed;
    bool put = temp_.empty() ? CommitUnnamed() : CommitNamed();
    fd_.reset();
    if (!put) return Status::Failed;
    committed_ = true;
    if (replacing_) SyncFolderOf(target_);
    return Status::Ok;
  }

 private:
  // Without the flush a power cut soon after the rename can leave the target empty on some
  // file systems; a brand-new file has no old contents to lose.
  bool Flush(int fd) {
    if (!flushed_) flushed_ = fsync(fd) == 0;
    return flushed_;
  }

  bool CommitUnnamed() {
    if (!replacing_) {
      if (LinkOpenFile(fd_.get(), target_)) return true;
      if (errno != EEXIST) return false;
      replacing_ = true;
    }
    if (!Flush(fd_.get())) return false;
    // No call links a file over another: it gets a name beside the target for the rename.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      temp_ = TempPath(target_);
      if (LinkOpenFile(fd_.get(), temp_)) return CommitNamed();
      if (errno != EEXIST) break;
    }
    temp_.clear();
    return false;
  }

  // The new file is closed before it takes the target's place: some file systems report a
  // failed write only then.
  bool CommitNamed() {
    if (replacing_ && !Flush(fd_.get())) return false;
    if (fd_.reset() != 0) return false;
    if (!replacing_) {
      if (RenameNoReplace(temp_, target_)) return true;
      if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return false;
      // A file came meanwhile: it is replaced as any other. (A file system that can't tell
      // has the rename alone.)
      if (errno == EEXIST) {
        replacing_ = true;
        UniqueFd again(open(temp_.c_str(), O_RDONLY | O_CLOEXEC));
        bool flushed = again.valid() && Flush(again.get());
        again.reset();
        if (!flushed) return false;
      }
    }
    return rename(temp_.c_str(), target_.c_str()) == 0;
  }

  // The kernel's copy fails alike for either file (EIO), and some file systems copy nothing
  // (0) where they can't: the rest then goes through memory, which also tells a failed read
  // of the source (noted on it) from a failed write.
  bool KernelCopy(PosixInputFile& in, uint64_t offset, uint64_t length) {
    in.NoteRead(0);
    uint64_t in_offset = offset;
    while (length > 0) {
      size_t chunk = length > kMaxKernelCopy ? kMaxKernelCopy : static_cast<size_t>(length);
      ssize_t done = CopyFileRange(in.fd(), in_offset, fd_.get(), chunk);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) return BufferCopyFd(in, in_offset, length);
      length -= static_cast<uint64_t>(done);
    }
    return true;
  }
  bool BufferCopyFd(PosixInputFile& in, uint64_t offset, uint64_t length) {
    AlignedBlock block(std::min<uint64_t>(length, kCopyBlock));
    while (length > 0) {
      size_t chunk = std::min<uint64_t>(length, block.size());
      int read = ReadAtOffset(in.fd(), block.data(), chunk, offset);
      in.NoteRead(read);
      if (read != 0) return false;
      if (!WriteFully(fd_.get(), block.data(), chunk)) return false;
      offset += chunk;
      length -= chunk;
    }
    return true;
  }
  bool BufferCopy(InputFile& source, uint64_t offset, uint64_t length) {
    AlignedBlock block(std::min<uint64_t>(length, kCopyBlock));
    while (length > 0) {
      size_t chunk = std::min<uint64_t>(length, block.size());
      if (Failed(source.ReadAt(offset, std::span<uint8_t>(block.data(), chunk)))) return false;
      if (!WriteFully(fd_.get(), block.data(), chunk)) return false;
      offset += chunk;
      length -= chunk;
    }
    return true;
  }

  // The rename is written to disk with the folder; a failure here changes nothing any more.
  static void SyncFolderOf(const std::string& path) {
    UniqueFd dir(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid()) return;
    [[maybe_unused]] int synced = fsync(dir.get());  // the file itself is in place already
  }

  UniqueFd fd_;
  std::string temp_;
  std::string target_;
  bool replacing_;
  bool failed_ = false;
  bool flushed_ = false;
  bool committed_ = false;
};

// The process's umask, read once: reading it means setting it, twice.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    mode_t value = umask(0);
    umask(value);
    return value;
  }();
  return mask;
}

// What stands at a path that holds no regular file.
PlatformReason NotRegular(mode_t mode) {
  PlatformReason reason = ReasonOf(ReasonCode::NotRegular);
  reason.Kind = S_ISDIR(mode)    ? FileKind::Folder
                : S_ISFIFO(mode) ? FileKind::Fifo
                : S_ISCHR(mode)  ? FileKind::CharacterDevice
                : S_ISBLK(mode)  ? FileKind::BlockDevice
                : S_ISSOCK(mode) ? FileKind::Socket
                                 : FileKind::Special;
  return reason;
}

// Follows symbolic links from path to the name that is no link (it may not exist: a link that
// points nowhere names the file it points to). False when the links loop, or go on too long.
// exists and st tell what stands at the last name: its lstat, taken on the way.
bool FollowLinks(std::string& path, bool& exists, struct stat& st) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    exists = lstat(path.c_str(), &st) == 0;
    if (!exists || !S_ISLNK(st.st_mode)) return true;
    std::vector<char> text((st.st_size > 0 ? static_cast<size_t>(st.st_size) : kPathRoom) + 1);
    ssize_t length = readlink(path.c_str(), text.data(), text.size());
    if (length < 0) {
      exists = lstat(path.c_str(), &st) == 0;  // gone or changed between the two looks
      return true;
    }
    std::string points(text.data(), static_cast<size_t>(length));
    if (points.empty()) return true;
    if (points[0] != '/') {
      size_t slash = path.rfind('/');
      points = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + points;
    }
    path = points;
  }
  return false;
}

}  // namespace

// ELOOP stays System: the system says it also of links that merely go on too long, and where a
// loop matters FollowLinks finds it itself.
PlatformReason SystemReason(int64_t error) {
  ReasonCode code = ReasonCode::System;
  switch (static_cast<int>(error)) {
    case ENOENT:
    case ENOTDIR:
      code = ReasonCode::NoSuchFile;
      break;
    case EACCES:
    case EPERM:
    case EROFS:
      code = ReasonCode::Permission;
      break;
    case EIO:
      code = ReasonCode::IoError;
      break;
    case ENOSPC:
    case EDQUOT:
      code = ReasonCode::DiskFull;
      break;
    default:
      break;
  }
  return ReasonOf(code, std::strerror(static_cast<int>(error)), error);
}

PathStyle NativePlatform::Style() const {
  return PathStyle::Posix;
}

std::string NativePlatform::CurrentDirectory() {
  std::vector<char> buffer(kPathRoom);
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    if (errno != ERANGE) return ".";
    buffer.resize(buffer.size() * 2);
  }
}

std::optional<std::string> NativePlatform::ExistingFolder(const std::string& path) {
  char* real = realpath(Native(path).c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string full(real);
  std::free(real);
  if (!IsDirectory(full)) return std::nullopt;
  return full;
}

Status NativePlatform::MakeDirectory(const std::string& path, PlatformReason* why) {
  std::string native = Native(path);
  if (mkdir(native.c_str(), 0777) == 0) return Status::Ok;
  int error = errno;
  if (error == EEXIST && IsDirectory(native)) return Status::Ok;
  if (why != nullptr) *why = SystemReason(error);
  return Status::Failed;
}

PlatformReason NativePlatform::Explain(const std::string& path) {
  std::string native = Native(path);
  struct stat st;
  if (stat(native.c_str(), &st) != 0) {
    PlatformReason failed = SystemReason(errno);
    // Said as it is, not in the system's words ("No such file or directory").
    return failed.Code == ReasonCode::NoSuchFile ? ReasonOf(ReasonCode::NoSuchFile) : failed;
  }
  if (S_ISDIR(st.st_mode)) return ReasonOf(ReasonCode::Folder);
  if (!S_ISREG(st.st_mode)) return NotRegular(st.st_mode);
  if (access(native.c_str(), R_OK) != 0) {
    int error = errno;
    return ReasonOf(ReasonCode::Unreadable, std::strerror(error), error);
  }
  if (st.st_size == 0) return ReasonOf(ReasonCode::Empty);
  PlatformReason file = ReasonOf(ReasonCode::RegularFile);
  file.Size = static_cast<uint64_t>(st.st_size);
  return file;
}

int NativePlatform::RunCommand(const std::string& command_line, const std::string& folder,
                               const CommandOutputSink* capture, CommandControl* control) {
  if (capture != nullptr && control != nullptr) {
    return RunControlledCommand(command_line, Native(folder), *capture, *control);
  }
  std::fflush(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string native_folder = Native(folder);
  SpawnInFolder(actions, native_folder.c_str());
  UniqueFd read_end;
  UniqueFd write_end;
  if (capture != nullptr) {
    if (!MakePipe(read_end, write_end)) {
      posix_spawn_file_actions_destroy(&actions);
      return -1;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 1);
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), 2);
  }
  const char* argv[] = {"/bin/sh", "-c", command_line.c_str(), nullptr};
  pid_t pid;
  int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (capture != nullptr) {
    write_end.reset();  // the child holds its own copies
    if (spawned == 0) {
      char block[kPipeBlock];
      for (;;) {
        ssize_t got = read(read_end.get(), block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        (*capture)(std::string_view(block, static_cast<size_t>(got)));
      }
    }
    read_end.reset();  // before the wait: a child still writing then ends rather than blocks
  }
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return ShellResult(status);
}

std::string NativePlatform::QuoteArgument(const std::string& argument) const {
  bool plain = !argument.empty();
  for (char c : argument) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                std::strchr("_./-:+,@%=", c) != nullptr;
    if (!safe) plain = false;
  }
  if (plain) return argument;
  std::string quoted = "'";
  for (char c : argument) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted.push_back(c);
    }
  }
  quoted.push_back('\'');
  return quoted;
}

std::unique_ptr<InputFile> NativePlatform::OpenInput(const std::string& path) {
  std::string native = Native(path);
  // A FIFO would block the open until a writer comes, a device may act on being opened: only
  // a regular file is opened, and without waiting, in case another took its place meanwhile.
  struct stat st;
  if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  UniqueFd fd(open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) return nullptr;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<PosixInputFile>(std::move(fd), st);
}

std::optional<uint64_t> NativePlatform::FreeSpace(const std::string& path) {
  std::string target = Native(path);
  struct stat st;
  bool exists = false;
  if (!FollowLinks(target, exists, st)) return std::nullopt;
  struct statvfs fs;
  if (statvfs(FolderOf(target).c_str(), &fs) != 0) return std::nullopt;
  return uint64_t{fs.f_bavail} * fs.f_frsize;
}

std::optional<FileIdentity> NativePlatform::IdentityOf(const std::string& path) {
  struct stat st;
  if (stat(Native(path).c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
}

std::unique_ptr<OutputFile> NativePlatform::CreateOutput(const std::string& path, uint64_t,
                                                         PlatformReason* why) {
  std::string target = Native(path);
  auto refuse = [why](PlatformReason reason) {
    if (why != nullptr) *why = std::move(reason);
    return nullptr;
  };
  // Writing through a symbolic link replaces the file it points to, not the link; a link that
  // points nowhere makes the file it names.
  struct stat existing;
  bool exists = false;
  if (!FollowLinks(target, exists, existing)) {
    return refuse(ReasonOf(ReasonCode::LinkLoop));
  }
  // A FIFO or a device node must not be swapped for a regular file (think of /dev/null).
  if (exists && !S_ISREG(existing.st_mode)) {
    return refuse(NotRegular(existing.st_mode));
  }
  // The rename would replace a write-protected file too; it must stay as it is instead. The
  // mode bits decide: for root the system's own check always says yes.
  if (exists && ((existing.st_mode & 0222) == 0 ||
                 faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)) {
    return refuse(ReasonOf(ReasonCode::WriteProtected));
  }
  mode_t mask = ProcessUmask();
  mode_t mode = exists ? (existing.st_mode & 07777) : (0666 & ~mask);
  // The new file has no name until it is complete: nothing is seen at the target before the
  // commit, and a failure, a stop or a kill leaves nothing behind. Where the file system can't
  // make such a file it gets a name beside the target. Either way it has its final mode at once.
  std::string temp;
  UniqueFd fd;
  if (UnnamedFiles && CanLinkOpenFiles()) {
    fd = OpenUnnamedFile(FolderOf(target), mode & 0777);
  }
  // A name taken already is tried again.
  for (int attempt = 0; attempt < kNameAttempts && !fd.valid(); ++attempt) {
    temp = TempPath(target);
    fd.reset(open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode & 0777));
    if (!fd.valid() && errno != EEXIST) return refuse(SystemReason(errno));
  }
  if (!fd.valid()) return refuse(SystemReason(EEXIST));
  // Keep the owner and group of a file that existed where the system lets us (failures are
  // harmless: the file then belongs to whoever wrote it). The owner goes first: changing it
  // clears the set-user and set-group bits, which the mode then sets again.
  if (exists && (existing.st_uid != geteuid() || existing.st_gid != getegid())) {
    [[maybe_unused]] int owned = fchown(fd.get(), existing.st_uid, existing.st_gid);
  }
  // open took the umask's bits and the special bits off the mode: it is set in full.
  if (exists || (mode & ~mask) != mode) fchmod(fd.get(), mode);
  return std::make_unique<PosixOutputFile>(std::move(fd), temp, target, exists);
}

std::string NativePlatform::ScriptFileName(std::string_view bytes) const {
  return std::string(bytes);  // file names are bytes here
}

std::vector<std::string> NativePlatform::MatchesIgnoringCase(const std::string& path) {
  std::string native = Native(path);
  if (native.empty() || native[0] != '/') return {};
  // Walk the path a step at a time; a step that stands as written is taken, any other is
  // looked for among the folder's entries without regard to case.
  // Each candidate with whether a step of it was matched without regard to case.
  std::vector<std::pair<std::string, bool>> found = {{"", false}};
  size_t start = 1;
  while (start <= native.size() && !found.empty()) {
    size_t end = std::min(native.find('/', start), native.size());
    std::string step = native.substr(start, end - start);
    start = end + 1;
    if (step.empty()) continue;
    std::vector<std::pair<std::string, bool>> next;
    for (const auto& [folder, other_case] : found) {
      std::string exact = folder + "/" + step;
      struct stat st;
      if (step == "." || step == ".." || lstat(exact.c_str(), &st) == 0) {
        next.emplace_back(exact, other_case);
        continue;
      }
      DIR* dir = opendir(folder.empty() ? "/" : folder.c_str());
      if (dir == nullptr) continue;
      std::string wanted = FoldedCase(step);
      while (dirent* entry = readdir(dir)) {
        if (FoldedCase(entry->d_name) == wanted)
          next.emplace_back(folder + "/" + entry->d_name, true);
      }
      closedir(dir);
    }
    found = std::move(next);
  }
  // The path as written is no match of its own.
  std::vector<std::string> matches;
  for (const auto& [match, other_case] : found) {
    if (other_case) matches.push_back(match);
  }
  return matches;
}

std::vector<std::string> NativePlatform::FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(Native(folder).c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      names.emplace_back(entry->d_name);
    }
  }
  closedir(dir);
  return names;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(Native(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool StartProgramDetached(const std::string& name) {
  std::string beside;
  std::string exe = OwnProgramPath();
  size_t slash = exe.rfind('/');
  if (slash != std::string::npos) beside = exe.substr(0, slash + 1) + name;
  std::fflush(nullptr);
  // The program inherits none of our standard streams (a pipe we write to would otherwise stay
  // open as long as it runs) and gets a session of its own, so it outlives the terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  SpawnInNewSession(attributes);
  char* argv[] = {const_cast<char*>(name.c_str()), nullptr};
  pid_t pid;
  bool started = !beside.empty() && access(beside.c_str(), X_OK) == 0 &&
                 posix_spawn(&pid, beside.c_str(), &actions, &attributes, argv, environ) == 0;
  if (!started) {
    started = posix_spawnp(&pid, name.c_str(), &actions, &attributes, argv, environ) == 0;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return started;
}

}  // namespace varnoke
