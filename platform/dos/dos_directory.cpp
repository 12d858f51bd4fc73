// Folder operations: listing by attribute mask, the search for a normal file, deleting by
// pattern and renaming. Read-only (the owner write bit clear) is enforced here, not left to
// the host, so that it holds for root too. Hidden = a dot name; there are no system files.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {

bool IsHidden(const std::string& hostName) { return !hostName.empty() && hostName.front() == '.'; }

bool HasPatternCharacter(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The pattern of a listing as DOS matches it ("" is every name).
dosnames::Pattern PatternOf(std::string_view pattern, CodePage page) {
  if (pattern.empty()) return dosnames::Pattern("*.*");
  const dosnames::TypedName typed = dosnames::CanonicalName(pattern, page);
  if (typed.kind == dosnames::Typed::Bad) Raise(err::kBadFileName);
  return dosnames::Pattern(typed.name);
}

}  // namespace

std::vector<NormalFile> Dos::State::NormalFiles(const std::string& hostFolder, const std::string& pattern) const {
  const FolderListing listing = ReadFolder(hostFolder);
  const dosnames::Pattern mask(pattern);
  std::vector<NormalFile> matches;
  for (std::size_t i = 0; i < listing.hostNames.size(); ++i) {
    if (listing.kinds[i] != EntryKind::File || IsHidden(listing.hostNames[i])) continue;
    if (!mask.Matches(listing.dosNames[i])) continue;
    matches.push_back({listing.dosNames[i], Dos::State::Join(hostFolder, {listing.hostNames[i]})});
  }
  std::sort(matches.begin(), matches.end(),
            [](const NormalFile& a, const NormalFile& b) { return a.dosName < b.dosName; });
  return matches;
}

std::vector<NormalFile> Dos::State::NormalFilesNamed(std::string_view name) const {
  const ResolvedPath resolved = Resolve(name, true);
  if (!resolved.pattern.empty()) return NormalFiles(resolved.hostPath, resolved.pattern);
  if (!resolved.exists || resolved.kind != EntryKind::File || resolved.hostParts.empty() ||
      IsHidden(resolved.hostParts.back())) {
    return {};
  }
  return {{resolved.dosParts.back(), resolved.hostPath}};
}

std::vector<DirEntry> Dos::List(std::string_view dosFolder, std::string_view pattern, int attributeMask) const {
  const ResolvedPath folder = state_->Resolve(dosFolder);
  if (!folder.exists || folder.kind != EntryKind::Directory) Raise(err::kPathNotFound);
  const dosnames::Pattern mask = PatternOf(pattern, state_->settings.codePage);
  FolderListing listing = state_->ReadFolder(folder.hostPath);
  const bool readOnlyBit = (attributeMask & attr::kReadOnly) != 0;
  const int dirFd = readOnlyBit ? ::open(folder.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  std::vector<DirEntry> entries;
  entries.reserve(listing.hostNames.size());
  for (std::size_t i = 0; i < listing.hostNames.size(); ++i) {
    std::string& hostName = listing.hostNames[i];
    const EntryKind kind = listing.kinds[i];
    if (kind == EntryKind::Other) continue;  // devices, pipes, sockets, broken links
    const bool hidden = IsHidden(hostName);
    if (hidden && (attributeMask & attr::kHidden) == 0) continue;
    if (kind == EntryKind::Directory && (attributeMask & attr::kDirectory) == 0) continue;
    if (!mask.Matches(listing.dosNames[i])) continue;
    int attributes = hidden ? attr::kHidden : 0;
    if (kind == EntryKind::Directory) {
      attributes |= attr::kDirectory;
    } else {
      attributes |= attr::kArchive;
      struct stat st;
      if (dirFd >= 0 && ::fstatat(dirFd, hostName.c_str(), &st, 0) == 0 && (st.st_mode & S_IWUSR) == 0) {
        attributes |= attr::kReadOnly;
      }
    }
    entries.push_back({std::move(listing.dosNames[i]), std::move(listing.hostNames[i]), attributes});
  }
  if (dirFd >= 0) ::close(dirFd);
  return entries;
}

std::string Dos::FindNormalFile(std::string_view dosName) const {
  try {
    const std::vector<NormalFile> matches = state_->NormalFilesNamed(dosName);
    return matches.empty() ? std::string() : matches.front().dosName;
  } catch (const RuntimeError& error) {
    if (error.number() == err::kPathNotFound) return {};  // no such folder: no such file
    throw;
  }
}

void Dos::Kill(std::string_view pattern) {
  const std::vector<NormalFile> matches = state_->NormalFilesNamed(pattern);
  if (matches.empty()) Raise(err::kFileNotFound);
  // A read-only file among them stops the delete before anything is gone.
  for (const NormalFile& match : matches) {
    if (!OwnerWritable(match.hostPath)) Raise(err::kPathFileAccessError);
  }
  for (const NormalFile& match : matches) {
    state_->Check(HostOp::Remove, match.hostPath);
    if (::unlink(match.hostPath.c_str()) != 0) RaiseErrno(errno, HostOp::Remove);
  }
}

void Dos::Rename(std::string_view oldName, std::string_view newName) {
  if (HasPatternCharacter(oldName) || HasPatternCharacter(newName)) Raise(err::kBadFileName);
  if (newName.find_first_not_of(' ') == std::string_view::npos ||
      oldName.find_first_not_of(' ') == std::string_view::npos) {
    Raise(err::kBadFileName);
  }
  const auto driveLetter = [this](std::string_view name) {
    return name.size() >= 2 && name[1] == ':' ? dosnames::Upper(name[0], state_->settings.codePage) : state_->current;
  };
  if (driveLetter(oldName) != driveLetter(newName)) Raise(err::kRenameAcrossDisks);
  const ResolvedPath source = state_->Resolve(oldName);
  if (!source.exists || source.kind != EntryKind::File) Raise(err::kFileNotFound);
  const ResolvedPath target = state_->Resolve(newName);
  if (target.exists) Raise(err::kFileAlreadyExists);
  if (target.dosParts.empty()) Raise(err::kBadFileName);
  if (dosnames::NamesDevice(target.dosParts.back())) Raise(err::kFileAlreadyExists);  // a device, never a file
  state_->Check(HostOp::Rename, source.hostPath);
  const char* from = source.hostPath.c_str();
  const char* to = target.hostPath.c_str();
  // Never over an existing name, and without a window between a test and the rename.
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) RaiseErrno(errno, HostOp::Rename);
  // A file system without the flag: a second link cannot replace anything either.
  if (::link(from, to) != 0) RaiseErrno(errno, HostOp::Rename);
  if (::unlink(from) != 0) {
    const int error = errno;
    ::unlink(to);
    RaiseErrno(error, HostOp::Rename);
  }
}

bool Dos::SameFile(std::string_view a, std::string_view b) const {
  const auto identity = [this](std::string_view name) -> std::optional<std::pair<dev_t, ino_t>> {
    if (IsDeviceName(name)) return std::nullopt;
    try {
      const ResolvedPath resolved = state_->Resolve(name);
      struct stat st;
      if (!resolved.exists || ::stat(resolved.hostPath.c_str(), &st) != 0) return std::nullopt;
      return std::make_pair(st.st_dev, st.st_ino);
    } catch (const RuntimeError& error) {
      if (error.number() == err::kPathNotFound) return std::nullopt;
      throw;
    }
  };
  const auto first = identity(a);
  return first && first == identity(b);
}

}  // namespace platform
