// Files replaced whole (see dos_whole_file.h).
#include "platform/dos/dos_whole_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <string>

#include "platform/dos/dos_host_io.h"

namespace platform {

namespace {

// ".TEXT.BAT.lumavex-PID-N": hidden, as DOS sees it, and known by its writer.
std::string TemporaryPrefix(std::string_view name) {
  std::string prefix(".");
  prefix.append(name).append(".lumavex-");
  return prefix;
}

// The pid in a temporary's name after its prefix, or 0 when the name is not one of ours.
pid_t WriterOf(std::string_view rest) {
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
  if (error != std::errc() || pid <= 0 || end == rest.data() + rest.size() || *end != '-') return 0;
  std::string_view count = rest.substr(static_cast<std::size_t>(end - rest.data()) + 1);
  if (count.empty() || count.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return pid;
}

std::string FolderOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

}  // namespace

int CreateTemporary(const std::string& target, std::string_view name, std::string& temporary) {
  static std::atomic<unsigned> made{0};
  const std::string prefix = FolderOf(target) + "/" + TemporaryPrefix(name) + std::to_string(::getpid()) + "-";
  for (;;) {
    temporary = prefix + std::to_string(made++);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    // The file it replaces keeps its mode (a private one stays private).
    struct stat st;
    if (fd >= 0 && ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd, st.st_mode & 07777);
    return fd;
  }
}

int PutInPlace(const std::string& temporary, const std::string& target, bool replace) {
  const char* from = temporary.c_str();
  const char* to = target.c_str();
  if (replace) return ::rename(from, to) == 0 ? 0 : errno;
  return RenameNoReplace(AT_FDCWD, from, AT_FDCWD, to);
}

void RemoveLeftoverTemporaries(const std::string& target, std::string_view name) {
  const std::string folder = FolderOf(target);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = TemporaryPrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view entryName = entry->d_name;
    if (!entryName.starts_with(prefix)) continue;
    const pid_t writer = WriterOf(entryName.substr(prefix.size()));
    if (writer != 0 && ::kill(writer, 0) != 0 && errno == ESRCH) ::unlink((folder + "/" + entry->d_name).c_str());
  }
  ::closedir(dir);
}

int WriteWholeFile(const std::string& target, std::string_view name, std::string_view bytes, bool replace) {
  std::string temporary;
  const int fd = CreateTemporary(target, name, temporary);
  if (fd < 0) return errno;
  int error = WriteWhole(fd, bytes) ? 0 : errno;
  // On the disk before it is in place: after a host crash the old file or the new one.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0) error = PutInPlace(temporary, target, replace);
  if (error != 0) ::unlink(temporary.c_str());
  RemoveLeftoverTemporaries(target, name);
  return error;
}

}  // namespace platform
