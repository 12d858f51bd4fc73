// Entries moved aside before an act on them (see dos_hidden_moves.h). Every step goes
// through descriptors of the folders, so a folder renamed or a link planted meanwhile
// cannot send an entry elsewhere; the hidden folder is used only when it is ours and no one
// else may write it.
#include "platform/dos/dos_hidden_moves.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <string_view>

#include "platform/dos/dos_host_io.h"

namespace platform {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The hidden folder of a folder, opened when it is a folder of ours that no one else may
// write; -1 with errno otherwise.
int OpenHiddenFolder(int folderFd) {
  const int fd = ::openat(folderFd, kAsideFolder, kFolderFlags);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    errno = EACCES;
    return -1;
  }
  return fd;
}

// The pid a move's sub-folder is named by ("PID-N"), or 0 for a name that is not a move's.
pid_t MoverOf(std::string_view name) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return 0;
  return pid;
}

bool StillMoving(pid_t mover) {
  // This process moves nothing while a folder is listed.
  if (mover == ::getpid()) return false;
  return ::kill(mover, 0) == 0 || errno == EPERM;
}

// Calls `each` with the name of every entry of a folder open as `fd` but "." and "..".
template <typename Each>
void ForEachEntry(int fd, Each each) {
  const int own = ::dup(fd);
  if (own < 0) return;
  DIR* dir = ::fdopendir(own);
  if (dir == nullptr) {
    ::close(own);
    return;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") each(entry->d_name);
  }
  ::closedir(dir);
}

}  // namespace

HiddenMove::~HiddenMove() {
  if (moveFd_ >= 0) ::close(moveFd_);
  if (hiddenFd_ >= 0) {
    // Each is removed only when empty: an entry that stays aside keeps its folders.
    if (!moveName_.empty()) ::unlinkat(hiddenFd_, moveName_.c_str(), AT_REMOVEDIR);
    ::close(hiddenFd_);
    ::unlinkat(folderFd_, kAsideFolder, AT_REMOVEDIR);
  }
}

int HiddenMove::MoveAside(int folderFd, const std::string& name) {
  static std::atomic<unsigned> made{0};
  folderFd_ = folderFd;
  name_ = name;
  // Another mover may remove the shared hidden folder between its making and our use of it.
  for (int attempt = 0; moveFd_ < 0; ++attempt) {
    if (attempt == 8) return EAGAIN;
    if (::mkdirat(folderFd, kAsideFolder, 0700) != 0 && errno != EEXIST) return errno;
    hiddenFd_ = OpenHiddenFolder(folderFd);
    if (hiddenFd_ < 0) {
      if (errno == ENOENT) continue;
      return errno;
    }
    moveName_ = std::to_string(::getpid()) + "-" + std::to_string(made++);
    if (::mkdirat(hiddenFd_, moveName_.c_str(), 0700) == 0) {
      moveFd_ = ::openat(hiddenFd_, moveName_.c_str(), kFolderFlags);
      if (moveFd_ >= 0) break;
    }
    const int error = errno;
    ::close(hiddenFd_);
    hiddenFd_ = -1;
    moveName_.clear();
    if (error != ENOENT && error != EEXIST) return error;
  }
  const int error = RenameNoReplace(folderFd, name.c_str(), moveFd_, name.c_str());
  aside_ = error == 0;
  return error;
}

int HiddenMove::Stat(struct stat& st) const {
  if (::fstatat(moveFd_, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISLNK(st.st_mode)) return 0;
  // A relative link leads from the folder the entry belongs to.
  char target[PATH_MAX];
  const ssize_t size = ::readlinkat(moveFd_, name_.c_str(), target, sizeof target - 1);
  if (size < 0) return errno;
  target[size] = '\0';
  return ::fstatat(folderFd_, target, &st, 0) == 0 ? 0 : errno;
}

int HiddenMove::Remove() {
  if (::unlinkat(moveFd_, name_.c_str(), 0) != 0) return errno;
  aside_ = false;
  return 0;
}

int HiddenMove::RenameTo(int toFd, const std::string& toName) {
  const int error = RenameNoReplace(moveFd_, name_.c_str(), toFd, toName.c_str());
  if (error == 0) aside_ = false;
  return error;
}

int HiddenMove::PutBack() { return RenameTo(folderFd_, name_); }

std::string HiddenMove::AsidePath(const std::string& folderPath) const {
  return folderPath + "/" + kAsideFolder + "/" + moveName_ + "/" + name_;
}

void PutBackHiddenMoves(const std::string& hostFolder) {
  const std::string hidden = hostFolder + "/" + kAsideFolder;
  struct stat st;
  if (::fstatat(AT_FDCWD, hidden.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return;  // the usual case
  const int folderFd = ::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) return;
  const int hiddenFd = OpenHiddenFolder(folderFd);
  if (hiddenFd >= 0) {
    ForEachEntry(hiddenFd, [&](const char* move) {
      const pid_t mover = MoverOf(move);
      if (mover == 0 || StillMoving(mover)) return;
      const int moveFd = ::openat(hiddenFd, move, kFolderFlags);
      if (moveFd < 0) return;
      ForEachEntry(moveFd, [&](const char* name) { RenameNoReplace(moveFd, name, folderFd, name); });
      ::close(moveFd);
      ::unlinkat(hiddenFd, move, AT_REMOVEDIR);
    });
    ::close(hiddenFd);
    ::unlinkat(folderFd, kAsideFolder, AT_REMOVEDIR);
  }
  ::close(folderFd);
}

}  // namespace platform
