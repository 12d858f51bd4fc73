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

constexpr int kHighestNumber = 255;

bool IsBlank(std::string_view name) { return name.find_first_not_of(' ') == std::string_view::npos; }

// The checks every open makes of its number and name before it looks at the host.
void CheckFreeNumber(const Dos& dos, std::string_view name, int number) {
  if (number < 1 || number > kHighestNumber) Raise(err::kBadFileName);
  if (dos.IsOpen(number)) Raise(err::kBadFileMode);
  if (IsBlank(name)) Raise(err::kBadFileName);
}

}  // namespace

void Dos::State::AddOpened(int number, std::unique_ptr<OpenFile> file) {
  std::optional<HostFileId>& opened = openedOn[static_cast<std::size_t>(number)];
  opened.reset();
  struct stat st;
  if (!file->printer && ::fstat(file->fd, &st) == 0) opened = HostFileId{st.st_dev, st.st_ino};
  files[static_cast<std::size_t>(number)] = std::move(file);
}

void Dos::OpenForReading(std::string_view name, int number) {
  CheckFreeNumber(*this, name, number);
  if (IsDeviceName(name)) Raise(err::kBadFileMode);
  const ResolvedPath resolved = state_->Resolve(name);
  if (!resolved.exists) Raise(err::kFileNotFound);
  if (resolved.kind != EntryKind::File) Raise(err::kPathFileAccessError);
  state_->Check(HostOp::OpenFile, resolved.hostPath);
  auto file = std::make_unique<OpenFile>();
  file->mode = OpenMode::Binary;
  file->hostPath = resolved.hostPath;
  file->writeRefusal = err::kPathFileAccessError;
  // Non-blocking, so that a pipe put in the file's place cannot hang the open.
  file->fd = ::open(file->hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (file->fd < 0) RaiseErrno(errno, HostOp::OpenFile);
  struct stat st;
  if (::fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) Raise(err::kPathFileAccessError);
  file->cache = state_->CacheOf(file->fd, file->hostPath);
  state_->AddOpened(number, std::move(file));
}

void Dos::CreateNew(std::string_view name, int number) {
  CheckFreeNumber(*this, name, number);
  if (IsDeviceName(name)) Raise(err::kFileAlreadyExists);
  const ResolvedPath resolved = state_->Resolve(name);
  if (resolved.exists) Raise(resolved.kind == EntryKind::File ? err::kFileAlreadyExists : err::kPathFileAccessError);
  state_->Check(HostOp::CreateFile, resolved.hostPath);
  auto file = std::make_unique<OpenFile>();
  file->mode = OpenMode::Output;
  file->hostPath = resolved.hostPath;
  // O_EXCL: a file that another program made under this name since the lookup stays whole.
  file->fd = ::open(file->hostPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (file->fd < 0) RaiseErrno(errno, HostOp::CreateFile);
  file->cache = state_->CacheOf(file->fd, file->hostPath);
  file->writable = true;
  state_->AddOpened(number, std::move(file));
}

bool Dos::NamesFileOpenedAs(std::string_view name, int number) const {
  if (number < 1 || number > kHighestNumber) return false;
  const std::optional<HostFileId>& opened = state_->openedOn[static_cast<std::size_t>(number)];
  if (!opened || IsDeviceName(name) || IsBlank(name)) return false;
  try {
    const ResolvedPath resolved = state_->Resolve(name);
    struct stat st;
    return resolved.exists && resolved.kind == EntryKind::File && ::stat(resolved.hostPath.c_str(), &st) == 0 &&
           HostFileId{st.st_dev, st.st_ino} == *opened;
  } catch (const RuntimeError& error) {
    if (error.number() == err::kPathNotFound) return false;  // its folder has gone
    throw;
  }
}

bool Dos::SameFileOpenedAs(int a, int b) const {
  const auto opened = [this](int number) -> const std::optional<HostFileId>* {
    if (number < 1 || number > kHighestNumber) return nullptr;
    return &state_->openedOn[static_cast<std::size_t>(number)];
  };
  const std::optional<HostFileId>* first = opened(a);
  const std::optional<HostFileId>* second = opened(b);
  return first && second && first->has_value() && *first == *second;
}

}  // namespace platform
