// The state folder (see dos_state_folder.h).
#include "platform/dos/dos_state_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/dos/dos_host_io.h"

namespace platform {

namespace {

constexpr const char* kAliases = "aliases";
constexpr const char* kLockName = ".lock";
// How long a lock another process holds is waited for (nanoseconds), and the longest pause
// between two tries.
constexpr long kLockWait = 1'000'000'000;
constexpr long kLockStepLimit = 20'000'000;

// A folder only its owner, the effective user, may change.
bool Trusted(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Each missing folder of a path, made private to the user; the path may pass through links.
void MakeFolders(const std::string& path) {
  for (std::size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
    ::mkdir(path.substr(0, cut).c_str(), 0700);
    if (cut == std::string::npos) break;
  }
}

// Opens a regular file of the folder without following a link or waiting on a FIFO, with
// what fstat said of it in `st`.
int OpenRegular(int folder, const char* name, int flags, struct stat& st, mode_t mode = 0) {
  const int fd = ::openat(folder, name, flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ELOOP;  // as a link is refused: not a file to use
    return -1;
  }
  return fd;
}

}  // namespace

StateFolder::StateFolder(std::string path) : path_(std::move(path)) {
  while (path_.size() > 1 && path_.back() == '/') path_.pop_back();
}

StateFolder::~StateFolder() {
  if (fd_ >= 0) ::close(fd_);
}

int StateFolder::Folder(bool create) {
  if (fd_ >= 0 && create && !StillAtPath()) {
    ::close(fd_);  // removed, moved or replaced: what is written goes where the path leads
    fd_ = -1;
  }
  if (fd_ >= 0 || untrusted_ || path_.empty()) return fd_;
  if (create) MakeFolders(path_);
  const int state = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (state < 0) return -1;
  if (!Trusted(state)) {
    untrusted_ = true;
    ::close(state);
    return -1;
  }
  if (create) ::mkdirat(state, kAliases, 0700);
  const int aliases = ::openat(state, kAliases, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  const int error = errno;
  ::close(state);
  if (aliases < 0) {
    if (error != ENOENT) untrusted_ = true;  // a link or a file in its place
    return -1;
  }
  if (!Trusted(aliases)) {
    untrusted_ = true;
    ::close(aliases);
    return -1;
  }
  fd_ = aliases;
  return fd_;
}

bool StateFolder::StillAtPath() const {
  struct stat kept;
  struct stat there;
  return ::fstat(fd_, &kept) == 0 && ::lstat((path_ + "/" + kAliases).c_str(), &there) == 0 &&
         kept.st_dev == there.st_dev && kept.st_ino == there.st_ino;
}

StateFolder::Found StateFolder::Open(std::string_view name, std::size_t sizeLimit, Opened& opened) {
  const int folder = Folder(false);
  if (folder < 0) return Found::Missing;
  opened.fd = OpenRegular(folder, std::string(name).c_str(), O_RDONLY, opened.st);
  if (opened.fd < 0) return errno == ENOENT ? Found::Missing : Found::Unfit;
  if (static_cast<std::size_t>(opened.st.st_size) > sizeLimit) {
    ::close(opened.fd);
    opened.fd = -1;
    return Found::Unfit;
  }
  return Found::Opened;
}

bool StateFolder::Write(std::string_view name, std::string_view bytes) {
  const int folder = Folder(true);
  if (folder < 0) return false;
  // Hidden, and made here or not at all: whatever bears the name already (a killed writer's
  // file, a link) is removed, never written through.
  const std::string temporary = ".new-" + std::to_string(::getpid());
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(folder, temporary.c_str(), flags, 0600);
  if (fd < 0 && errno == EEXIST && ::unlinkat(folder, temporary.c_str(), 0) == 0) {
    fd = ::openat(folder, temporary.c_str(), flags, 0600);
  }
  if (fd < 0) return false;
  const bool written = WriteWhole(fd, bytes);
  if (::close(fd) != 0 || !written || ::renameat(folder, temporary.c_str(), folder, std::string(name).c_str()) != 0) {
    ::unlinkat(folder, temporary.c_str(), 0);
    return false;
  }
  return true;
}

void StateFolder::Remove(std::string_view name) {
  const int folder = Folder(false);
  if (folder >= 0) ::unlinkat(folder, std::string(name).c_str(), 0);
}

StateFolder::Lock::Lock(StateFolder& folder) {
  const int dir = folder.Folder(true);
  if (dir < 0) return;
  struct stat st;
  fd_ = OpenRegular(dir, kLockName, O_RDWR | O_CREAT, st, 0600);
  // A link or anything else in the lock's place is taken away, never followed.
  if (fd_ < 0 && errno == ELOOP && ::unlinkat(dir, kLockName, 0) == 0) {
    fd_ = OpenRegular(dir, kLockName, O_RDWR | O_CREAT | O_EXCL, st, 0600);
  }
  if (fd_ < 0) return;
  // flock has no timeout of its own: tries, ever less often, until the wait is spent. The
  // wait starts again whenever the folder changes: holders that write are alive, and only one
  // that keeps the lock and does nothing (stopped, say) is given up on. Live instances listing
  // at once thus take turns, however busy the host.
  long waited = 0;
  timespec seen{};
  if (::fstat(dir, &st) == 0) seen = st.st_mtim;
  for (long step = 1'000'000;; step = std::min(2 * step, kLockStepLimit)) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      folder.lockWaitRanOut_ = false;
      return;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) break;
    if (::fstat(dir, &st) == 0 && (st.st_mtim.tv_sec != seen.tv_sec || st.st_mtim.tv_nsec != seen.tv_nsec)) {
      seen = st.st_mtim;
      waited = 0;
      step = 1'000'000;
    }
    if (folder.lockWaitRanOut_ || waited >= kLockWait) {
      folder.lockWaitRanOut_ = true;
      heldElsewhere_ = true;
      break;
    }
    const timespec pause{0, step};
    ::nanosleep(&pause, nullptr);
    waited += step;
  }
  ::close(fd_);
  fd_ = -1;
}

StateFolder::Lock::~Lock() {
  if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
}

}  // namespace platform
