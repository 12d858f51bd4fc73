// Drives, folders and the resolution of DOS paths onto host paths. Every part of a path is
// looked up first in the folder's memory (an alias, or a host name that is its own DOS name
// and held it), and only when that misses by listing the folder with its aliases.
#include "platform/dos/dos_path_resolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_state.h"

namespace platform {

namespace {

std::string NormalFolder(std::string folder) {
  if (folder.empty()) return folder;
  if (folder.front() != '/') {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) != nullptr) folder = std::string(here) + "/" + folder;
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

EntryKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return EntryKind::File;
  if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
  return EntryKind::Other;
}

std::string Child(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// A host folder opened for reading while it lives.
struct OpenedFolder {
  explicit OpenedFolder(const std::string& hostFolder)
      : fd(::open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd < 0) RaiseErrno(errno, HostOp::ListFolder);
  }
  ~OpenedFolder() { ::close(fd); }
  OpenedFolder(const OpenedFolder&) = delete;
  OpenedFolder& operator=(const OpenedFolder&) = delete;
  const int fd;
};

// The entries of an opened folder, in its own order, with their kinds.
FolderListing ReadEntries(int folder) {
  const int listed = ::dup(folder);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (dir == nullptr) {
    const int error = errno;
    if (listed >= 0) ::close(listed);
    RaiseErrno(error, HostOp::ListFolder);
  }
  FolderListing listing;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    EntryKind kind = EntryKind::Other;
    switch (entry->d_type) {
      case DT_REG: kind = EntryKind::File; break;
      case DT_DIR: kind = EntryKind::Directory; break;
      case DT_LNK:
      case DT_UNKNOWN: {
        // Only here does the entry not say what it is.
        struct stat st;
        if (::fstatat(folder, entry->d_name, &st, 0) == 0) kind = KindOf(st);
        break;
      }
      default: break;
    }
    listing.hostNames.emplace_back(name);
    listing.kinds.push_back(kind);
  }
  const int readError = errno;
  ::closedir(dir);
  if (readError != 0) RaiseErrno(readError, HostOp::ListFolder);
  return listing;
}

}  // namespace

PathResolver::PathResolver(const DosSettings& settings, const HostSeam& seam)
    : seam_(seam), codePage_(settings.codePage), aliases_(settings.stateFolder, settings.codePage) {
  for (std::size_t i = 0; i < drives_.size(); ++i) drives_[i].folder = NormalFolder(settings.driveFolders[i]);
  if (drives_['C' - 'A'].folder.empty()) {
    for (std::size_t i = 0; i < drives_.size(); ++i) {
      if (!drives_[i].folder.empty()) {
        current_ = static_cast<char>('A' + i);
        break;
      }
    }
  }
}

void PathResolver::AdoptDirectory(char letter, std::vector<std::string> dosDir, std::vector<std::string> hostDir) {
  Drive& drive = drives_[static_cast<std::size_t>(letter - 'A')];
  drive.dosDir = std::move(dosDir);
  drive.hostDir = std::move(hostDir);
  current_ = letter;
}

void CheckFault(FaultInjector* injector, HostOp op, const std::string& hostPath) {
  if (injector == nullptr) return;
  if (const std::optional<int> fault = injector->Fault(op, hostPath)) RaiseErrno(*fault, op);
}


const PathResolver::Drive& PathResolver::DriveOf(char letter) const {
  const char upper = dosnames::Upper(letter, codePage_);
  if (upper < 'A' || upper > 'Z') Raise(err::kDeviceUnavailable);
  const Drive& drive = drives_[static_cast<std::size_t>(upper - 'A')];
  if (drive.folder.empty()) Raise(err::kDeviceUnavailable);
  struct stat st;
  if (::stat(drive.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) Raise(err::kDiskNotReady);
  return drive;
}

PathResolver::Drive& PathResolver::DriveOf(char letter) {
  return const_cast<Drive&>(static_cast<const PathResolver&>(*this).DriveOf(letter));
}

std::string PathResolver::Join(const std::string& folder, const std::vector<std::string>& parts) {
  std::string path = folder;
  for (const std::string& part : parts) {
    if (path.empty() || path.back() != '/') path += '/';
    path += part;
  }
  return path;
}

// A listing reads the folder through one descriptor from its opening to the memory's write,
// so a folder put in its place meanwhile is never listed into the other's memory.
FolderListing PathResolver::ReadFolder(const std::string& hostFolder) {
  seam_.Check(HostOp::ListFolder, hostFolder);
  const OpenedFolder folder(hostFolder);
  FolderListing listing = ReadEntries(folder.fd);
  listing.dosNames = aliases_.Assign(folder.fd, hostFolder, listing.hostNames);
  return listing;
}

std::optional<std::pair<std::string, EntryKind>> PathResolver::FindEntry(const std::string& hostFolder,
                                                                       const std::string& dosName) {
  const auto kindOf = [&hostFolder](std::string_view hostName) -> std::optional<EntryKind> {
    const std::string path = Child(hostFolder, std::string(hostName));
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return KindOf(st);
    if (errno == ENOENT && ::lstat(path.c_str(), &st) == 0) return EntryKind::Other;
    return std::nullopt;
  };
  // A remembered alias names its host file while that is there.
  const std::shared_ptr<const RememberedFolder> remembered = aliases_.Recall(hostFolder);
  if (const std::optional<std::string_view> host = remembered->HostOf(dosName)) {
    if (const std::optional<EntryKind> kind = kindOf(*host)) return std::make_pair(std::string(*host), *kind);
  }
  // A host name that is the DOS name itself is that DOS name when it held it at the last
  // listing, or when nothing is remembered (no other name could take it from it then); a
  // newcomer of that name is the listing's to place.
  std::string direct = dosnames::HostNameOf(dosName, codePage_);
  if (!remembered->DosNameOf(direct) && remembered->MayHoldPlainName(direct)) {
    if (const std::optional<EntryKind> kind = kindOf(direct)) return std::make_pair(std::move(direct), *kind);
  }
  const FolderListing listing = ReadFolder(hostFolder);
  for (std::size_t i = 0; i < listing.dosNames.size(); ++i) {
    if (listing.dosNames[i] == dosName) return std::make_pair(listing.hostNames[i], listing.kinds[i]);
  }
  return std::nullopt;
}

std::string PathResolver::DosNameOf(const std::string& hostFolder, const std::string& hostName) {
  const std::shared_ptr<const RememberedFolder> remembered = aliases_.Recall(hostFolder);
  if (const std::optional<std::string_view> dosName = remembered->DosNameOf(hostName)) return std::string(*dosName);
  const std::optional<std::string> plain = dosnames::PlainName(hostName, codePage_);
  const bool read = remembered->kind() == RememberedFolder::Kind::Read;
  if (plain && remembered->MayHoldPlainName(hostName) && (read || dosnames::HostNameOf(*plain, codePage_) == hostName)) {
    return *plain;
  }
  const FolderListing listing = ReadFolder(hostFolder);
  for (std::size_t i = 0; i < listing.hostNames.size(); ++i) {
    if (listing.hostNames[i] == hostName) return listing.dosNames[i];
  }
  return dosnames::Upper(hostName, codePage_);
}

ResolvedPath PathResolver::Resolve(std::string_view dosPath, bool patternLast) {
  ResolvedPath resolved;
  std::string_view rest = dosPath;
  char letter = current_;
  if (rest.size() >= 2 && rest[1] == ':') {
    letter = dosnames::Upper(rest[0], codePage_);
    if (letter < 'A' || letter > 'Z') Raise(err::kBadFileName);
    rest.remove_prefix(2);
  }
  if (rest.find(':') != std::string_view::npos) Raise(err::kBadFileName);
  const Drive& drive = DriveOf(letter);
  resolved.drive = letter;
  const bool absolute = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  if (!absolute) {
    resolved.dosParts = drive.dosDir;
    resolved.hostParts = drive.hostDir;
  }
  // Separators: backslash or slash, as DOS takes both; a doubled one counts as one.
  std::vector<std::string_view> parts;
  while (!rest.empty()) {
    const std::size_t cut = rest.find_first_of("\\/");
    const std::string_view part = rest.substr(0, cut);
    if (!part.empty()) parts.push_back(part);
    if (cut == std::string_view::npos) break;
    rest.remove_prefix(cut + 1);
  }
  resolved.exists = true;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const bool last = i + 1 == parts.size();
    if (parts[i] == ".") continue;
    if (parts[i] == "..") {
      if (!resolved.dosParts.empty()) {
        resolved.dosParts.pop_back();
        resolved.hostParts.pop_back();
      }
      continue;
    }
    const dosnames::TypedName typed = dosnames::CanonicalName(parts[i], codePage_);
    if (typed.kind == dosnames::Typed::Bad) Raise(err::kBadFileName);
    if (typed.kind == dosnames::Typed::Pattern) {
      if (!last || !patternLast) Raise(err::kBadFileName);
      resolved.pattern = typed.name;
      break;
    }
    const auto found = FindEntry(Join(drive.folder, resolved.hostParts), typed.name);
    if (!last && (!found || found->second != EntryKind::Directory)) Raise(err::kPathNotFound);
    resolved.dosParts.push_back(typed.name);
    resolved.hostParts.push_back(found ? found->first : dosnames::HostNameOf(typed.name, codePage_));
    resolved.exists = found.has_value();
    resolved.kind = found ? found->second : EntryKind::File;
  }
  resolved.hostPath = Join(drive.folder, resolved.hostParts);
  if (resolved.exists && resolved.kind == EntryKind::Directory && resolved.pattern.empty()) {
    // "." and ".." lead to folders that were there when the current directory was set.
    struct stat st;
    if (::stat(resolved.hostPath.c_str(), &st) != 0) resolved.exists = false;
  }
  return resolved;
}

// In every code page only ASCII letters upper-case to these.
bool IsDeviceName(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  return upper == "LPT1" || upper == "LPT1:";
}

bool OwnerWritable(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) != 0 || (st.st_mode & S_IWUSR) != 0;
}

}  // namespace platform
