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

#include "platform/dos/dos_hidden_moves.h"
#include "platform/dos/dos_host_io.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {

// A leading dot is the whole test, so it needs no host call. The empty check keeps front() from
// being called on an empty string.
bool IsHidden(const std::string& hostName) { return !hostName.empty() && hostName.front() == '.'; }

bool HasPatternCharacter(std::string_view name) { return name.find_first_of("*?") != std::string_view::npos; }

// The pattern of a listing as DOS matches it ("" is every name).
dosnames::Pattern PatternOf(std::string_view pattern, CodePage page) {
  if (pattern.empty()) return dosnames::Pattern("*.*");
  const dosnames::TypedName typed = dosnames::CanonicalName(pattern, page);
  if (typed.kind == dosnames::Typed::Bad) Raise(err::kBadFileName);
  return dosnames::Pattern(typed.name);
}

// An entry that an act proves first (see dos_hidden_moves.h): its folder, open, and its
// host name there.
struct ActedEntry {
  ActedEntry(const ResolvedPath& resolved, HostOp op) {
    const std::size_t slash = resolved.hostPath.rfind('/');
    folderPath = slash == 0 ? "/" : resolved.hostPath.substr(0, slash);
    name = resolved.hostPath.substr(slash + 1);
    folderFd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) RaiseErrno(errno, op);
  }
  ~ActedEntry() { ::close(folderFd); }
  ActedEntry(const ActedEntry&) = delete;
  ActedEntry& operator=(const ActedEntry&) = delete;
  std::string Path() const { return folderPath == "/" ? "/" + name : folderPath + "/" + name; }

  int folderFd = -1;
  std::string folderPath;
  std::string name;
};

// Puts a moved entry back; when that fails (another file has its name now) it stays aside
// for the folder's next listing. The fault seam is asked first, as before every host call,
// and a fault it answers fails the way back.
void GiveBack(FaultInjector* injector, const ActedEntry& entry, HiddenMove& move) {
  if (injector != nullptr && injector->Fault(HostOp::Rename, entry.Path())) return;
  move.PutBack();
}

// Moves the entry aside and proves there that it is the host file `opened`, a regular file;
// `st` is its stat then. Any other file goes back, and it is 53.
void ProveAside(FaultInjector* injector, const ActedEntry& entry, const HostFileId& opened, HostOp op,
                HiddenMove& move, struct stat& st) {
  CheckFault(injector, op, entry.Path());
  if (const int error = move.MoveAside(entry.folderFd, entry.name)) RaiseErrno(error, op);
  if (move.Stat(st) == 0 && S_ISREG(st.st_mode) && HostFileId{st.st_dev, st.st_ino} == opened) return;
  GiveBack(injector, entry, move);
  Raise(err::kFileNotFound);
}

}  // namespace

std::vector<NormalFile> Dos::State::NormalFiles(const std::string& hostFolder, const std::string& pattern) {
  PutBackHiddenMoves(hostFolder);
  const FolderListing listing = paths.ReadFolder(hostFolder);
  const dosnames::Pattern mask(pattern);
  std::vector<NormalFile> matches;
  for (std::size_t i = 0; i < listing.hostNames.size(); ++i) {
    if (listing.kinds[i] != EntryKind::File || IsHidden(listing.hostNames[i]) || listing.dosNames[i].empty()) continue;
    if (!mask.Matches(listing.dosNames[i])) continue;
    matches.push_back({listing.dosNames[i], PathResolver::Join(hostFolder, {listing.hostNames[i]})});
  }
  std::sort(matches.begin(), matches.end(),
            [](const NormalFile& a, const NormalFile& b) { return a.dosName < b.dosName; });
  return matches;
}

std::vector<NormalFile> Dos::State::NormalFilesNamed(std::string_view name) {
  const ResolvedPath resolved = paths.Resolve(name, true);
  if (!resolved.pattern.empty()) return NormalFiles(resolved.hostPath, resolved.pattern);
  if (!resolved.exists || resolved.kind != EntryKind::File || resolved.hostParts.empty() ||
      IsHidden(resolved.hostParts.back())) {
    return {};
  }
  return {{resolved.dosParts.back(), resolved.hostPath}};
}

std::vector<DirEntry> Dos::List(std::string_view dosFolder, std::string_view pattern, int attributeMask) const {
  const ResolvedPath folder = state_->paths.Resolve(dosFolder);
  if (!folder.exists || folder.kind != EntryKind::Directory) Raise(err::kPathNotFound);
  const dosnames::Pattern mask = PatternOf(pattern, state_->settings.codePage);
  PutBackHiddenMoves(folder.hostPath);
  FolderListing listing = state_->paths.ReadFolder(folder.hostPath);
  const bool readOnlyBit = (attributeMask & attr::kReadOnly) != 0;
  const int dirFd = readOnlyBit ? ::open(folder.hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
  std::vector<DirEntry> entries;
  entries.reserve(listing.hostNames.size());
  for (std::size_t i = 0; i < listing.hostNames.size(); ++i) {
    std::string& hostName = listing.hostNames[i];
    const EntryKind kind = listing.kinds[i];
    if (kind == EntryKind::Other) continue;  // devices, pipes, sockets, broken links
    if (listing.dosNames[i].empty()) continue;  // no DOS name left for it
    const bool hidden = IsHidden(hostName);
    if (hidden && (attributeMask & attr::kHidden) == 0) continue;
    if (hidden && hostName == kAsideFolder) continue;  // the platform's own, never the user's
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
    state_->seam.Check(HostOp::Remove, match.hostPath);
    if (::unlink(match.hostPath.c_str()) != 0) RaiseErrno(errno, HostOp::Remove);
  }
}

// The source and target of a rename, after the refusals that come before any host act.
struct Dos::RenamePaths {
  ResolvedPath source;
  ResolvedPath target;
};

Dos::RenamePaths Dos::CheckRename(std::string_view oldName, std::string_view newName) const {
  if (HasPatternCharacter(oldName) || HasPatternCharacter(newName)) Raise(err::kBadFileName);
  if (newName.find_first_not_of(' ') == std::string_view::npos ||
      oldName.find_first_not_of(' ') == std::string_view::npos) {
    Raise(err::kBadFileName);
  }
  const auto driveLetter = [this](std::string_view name) {
    return name.size() >= 2 && name[1] == ':' ? dosnames::Upper(name[0], state_->settings.codePage) : state_->paths.current();
  };
  if (driveLetter(oldName) != driveLetter(newName)) Raise(err::kRenameAcrossDisks);
  RenamePaths paths{state_->paths.Resolve(oldName), {}};
  if (!paths.source.exists || paths.source.kind != EntryKind::File) Raise(err::kFileNotFound);
  paths.target = state_->paths.Resolve(newName);
  if (paths.target.exists) Raise(err::kFileAlreadyExists);
  if (paths.target.dosParts.empty()) Raise(err::kBadFileName);
  if (dosnames::NamesDevice(paths.target.dosParts.back())) Raise(err::kFileAlreadyExists);  // a device, never a file
  return paths;
}

void Dos::Rename(std::string_view oldName, std::string_view newName) {
  const RenamePaths paths = CheckRename(oldName, newName);
  state_->seam.Check(HostOp::Rename, paths.source.hostPath);
  const char* from = paths.source.hostPath.c_str();
  int error = EEXIST;
  for (const std::string& spelling : State::CreateSpellings(paths.target)) {
    error = RenameNoReplace(AT_FDCWD, from, AT_FDCWD, spelling.c_str());
    if (error != EEXIST) break;
  }
  if (error != 0) RaiseErrno(error, HostOp::Rename);
}

void Dos::KillOpenedAs(std::string_view name, int number) {
  if (!NamesFileOpenedAs(name, number)) Raise(err::kFileNotFound);
  const ResolvedPath resolved = state_->paths.Resolve(name);
  if (!resolved.exists || resolved.kind != EntryKind::File || IsHidden(resolved.hostParts.back())) {
    Raise(err::kFileNotFound);
  }
  const ActedEntry entry(resolved, HostOp::Remove);
  HiddenMove move;
  struct stat st;
  ProveAside(state_->seam.injector(), entry, *state_->files.OpenedOn(number), HostOp::Remove, move, st);
  try {
    if ((st.st_mode & S_IWUSR) == 0) Raise(err::kPathFileAccessError);
    state_->seam.Check(HostOp::Remove, move.AsidePath(entry.folderPath));
    if (const int error = move.Remove()) RaiseErrno(error, HostOp::Remove);
  } catch (const RuntimeError&) {
    GiveBack(state_->seam.injector(), entry, move);
    throw;
  }
}

void Dos::RenameOpenedAs(std::string_view oldName, std::string_view newName, int number) {
  if (!NamesFileOpenedAs(oldName, number)) Raise(err::kFileNotFound);
  const RenamePaths paths = CheckRename(oldName, newName);
  const ActedEntry from(paths.source, HostOp::Rename);
  const ActedEntry to(paths.target, HostOp::Rename);
  HiddenMove move;
  struct stat st;
  ProveAside(state_->seam.injector(), from, *state_->files.OpenedOn(number), HostOp::Rename, move, st);
  try {
    state_->seam.Check(HostOp::Rename, move.AsidePath(from.folderPath));
    int error = EEXIST;
    for (const std::string& spelling : State::CreateSpellings(paths.target)) {
      error = move.RenameTo(to.folderFd, spelling.substr(spelling.rfind('/') + 1));
      if (error != EEXIST) break;
    }
    if (error != 0) RaiseErrno(error, HostOp::Rename);
  } catch (const RuntimeError&) {
    GiveBack(state_->seam.injector(), from, move);
    throw;
  }
}

bool Dos::SameFile(std::string_view a, std::string_view b) const {
  const auto identity = [this](std::string_view name) -> std::optional<std::pair<dev_t, ino_t>> {
    if (IsDeviceName(name)) return std::nullopt;
    try {
      const ResolvedPath resolved = state_->paths.Resolve(name);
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
