// Opens that guard a user's file: which host file each number was opened on, so that an
// operation on a name can tell whether the name still means that file; opening for reading
// only, which never creates a missing file; and the create-new, which never empties one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos_state.h"

namespace platform {

namespace {

bool IsBlank(std::string_view name) { return name.find_first_not_of(' ') == std::string_view::npos; }

// The checks every open makes of its number and name before it looks at the host.
void CheckFreeNumber(const Dos& dos, std::string_view name, int number) {
  if (number < 1 || number > kHighestFileNumber) Raise(err::kBadFileName);
  if (dos.IsOpen(number)) Raise(err::kBadFileMode);
  if (IsBlank(name)) Raise(err::kBadFileName);
}

}  // namespace

int Dos::State::OpenRegularForReading(const std::string& hostPath, HostOp op, struct stat& st) const {
  seam.Check(op, hostPath);
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) RaiseErrno(errno, op);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    Raise(err::kPathFileAccessError);
  }
  return fd;
}

void Dos::OpenForReading(std::string_view name, int number) {
  CheckFreeNumber(*this, name, number);
  if (IsDeviceName(name)) Raise(err::kBadFileMode);
  const ResolvedPath resolved = state_->paths.Resolve(name);
  if (!resolved.exists) Raise(err::kFileNotFound);
  if (resolved.kind != EntryKind::File) Raise(err::kPathFileAccessError);
  auto file = std::make_unique<OpenFile>();
  file->mode = OpenMode::Binary;
  file->hostPath = resolved.hostPath;
  file->writeRefusal = err::kPathFileAccessError;
  struct stat st;
  file->fd = state_->OpenRegularForReading(file->hostPath, HostOp::OpenFile, st);
  file->cache = state_->files.CacheOf(st, file->hostPath);
  state_->files.Add(number, std::move(file));
}

void Dos::CreateNew(std::string_view name, int number) {
  CheckFreeNumber(*this, name, number);
  if (IsDeviceName(name)) Raise(err::kFileAlreadyExists);
  const ResolvedPath resolved = state_->paths.Resolve(name);
  if (resolved.exists) Raise(resolved.kind == EntryKind::File ? err::kFileAlreadyExists : err::kPathFileAccessError);
  state_->seam.Check(HostOp::CreateFile, resolved.hostPath);
  auto file = std::make_unique<OpenFile>();
  file->mode = OpenMode::Output;
  file->hostPath = resolved.hostPath;
  for (std::string& spelling : State::CreateSpellings(resolved)) {
    // O_EXCL: a file that another program made under this name since the lookup stays whole.
    file->fd = ::open(spelling.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (file->fd >= 0) {
      file->hostPath = std::move(spelling);
      break;
    }
    if (errno != EEXIST) RaiseErrno(errno, HostOp::CreateFile);
    // A spelling another entry bears under another alias leaves the next one; a file that
    // the name now names is one that exists.
    if (state_->paths.Resolve(name).exists) Raise(err::kFileAlreadyExists);
  }
  if (file->fd < 0) Raise(err::kFileAlreadyExists);
  file->cache = state_->files.CacheOf(file->fd, file->hostPath);
  file->writable = true;
  state_->files.Add(number, std::move(file));
}

void Dos::RequireRoomToReplace(std::string_view name) const {
  if (IsDeviceName(name)) return;
  if (!state_->HasRoomFor(state_->paths.Resolve(name))) Raise(err::kFileAlreadyExists);
}

bool Dos::NamesFileOpenedAs(std::string_view name, int number) const {
  const std::optional<HostFileId> opened = state_->files.OpenedOn(number);
  if (!opened || IsDeviceName(name) || IsBlank(name)) return false;
  try {
    const ResolvedPath resolved = state_->paths.Resolve(name);
    struct stat st;
    return resolved.exists && resolved.kind == EntryKind::File && ::stat(resolved.hostPath.c_str(), &st) == 0 &&
           HostFileId{st.st_dev, st.st_ino} == *opened;
  } catch (const RuntimeError& error) {
    if (error.number() == err::kPathNotFound) return false;  // its folder has gone
    throw;
  }
}

bool Dos::SameFileOpenedAs(int a, int b) const {
  const std::optional<HostFileId> first = state_->files.OpenedOn(a);
  return first.has_value() && first == state_->files.OpenedOn(b);
}

}  // namespace platform
