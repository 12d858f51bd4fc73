// The current drive and the current directory of each drive. A drive starts at its root;
// the current directory is kept as DOS names and as host names, so its text needs no lookup.
#include <dirent.h>
#include <climits>
#include <cstdlib>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_state.h"

namespace platform {

Dos::Dos(DosSettings settings) : state_(std::make_unique<State>(std::move(settings))) { CatchFileSizeSignal(); }

Dos::~Dos() = default;

Dos::State::State(DosSettings s) : settings(std::move(s)) {}

Dos::State::~State() { files.CloseQuietly(); }

// The state pointer moves to the new object and leaves the old one null. Nearly every member here
// follows that pointer unchecked, so a moved-from Dos may only be destroyed.
Dos::Dos(Dos&&) noexcept = default;

void Dos::SetFaultInjector(FaultInjector* injector) { state_->seam.SetInjector(injector); }

// Opens "." itself, so the answer is about the process's own directory and not the one recorded
// for a drive. 0 means it could be opened, otherwise the result is the host's errno.
int Dos::CurrentDirectoryReadError() const {
  DIR* folder = ::opendir(".");
  if (folder == nullptr) return errno;
  ::closedir(folder);
  return 0;
}

void Dos::BeforeWait() { state_->files.BeforeWait(); }

void Dos::AfterWait() { state_->seam.AfterWait(); }

// Picks the drive whose folder holds the process's directory, then turns the rest of the path into
// DOS names one part at a time. Each false return comes before AdoptDirectory, so a failure leaves
// the recorded directories as they were.
bool Dos::AdoptHostCurrentDirectory() {
  char here[PATH_MAX];
  if (::getcwd(here, sizeof here) == nullptr) return false;
  const std::string cwd = here;
  int best = -1;
  std::size_t bestLength = 0;
  for (std::size_t i = 0; i < state_->paths.drives().size(); ++i) {
    const std::string& folder = state_->paths.drives()[i].folder;
    if (folder.empty()) continue;
    char real[PATH_MAX];
    // getcwd gives a path free of symbolic links, so the drive's folder must be resolved too
    // before the two are compared.
    if (::realpath(folder.c_str(), real) == nullptr) continue;
    const std::string root = real;
    // The added slash keeps /srv/c from holding /srv/cd. A root of "/" is tested apart, since
    // adding a slash would make "//".
    const bool holds = root == "/" || cwd == root || cwd.compare(0, root.size() + 1, root + "/") == 0;
    // The deepest root wins when drives nest, and on equal lengths the earlier letter stays.
    if (holds && (best < 0 || root.size() > bestLength)) {
      best = static_cast<int>(i);
      bestLength = root.size();
    }
  }
  if (best < 0) return false;
  const PathResolver::Drive& drive = state_->paths.drives()[static_cast<std::size_t>(best)];
  std::vector<std::string> hostDir;
  std::vector<std::string> dosDir;
  // With root /srv/c and directory /srv/c/GAMES, "/GAMES" is left, and the empty part before its
  // slash is skipped below.
  std::string_view rest = std::string_view(cwd).substr(bestLength == 1 ? 0 : bestLength);
  try {
    while (!rest.empty()) {
      const std::size_t cut = rest.find('/');
      const std::string part(rest.substr(0, cut));
      rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
      if (part.empty()) continue;
      // The lookup needs the parent folder, so hostDir must not yet contain this part.
      std::string dosName = state_->paths.DosNameOf(PathResolver::Join(drive.folder, hostDir), part);
      hostDir.push_back(part);
      dosDir.push_back(std::move(dosName));
    }
  } catch (const RuntimeError&) {
    return false;
  }
  state_->paths.AdoptDirectory(static_cast<char>('A' + best), std::move(dosDir), std::move(hostDir));
  return true;
}

char Dos::currentDrive() const { return state_->paths.current(); }

std::string Dos::CurrentDirectory() const { return CurrentDirectory(state_->paths.current()); }

std::string Dos::CurrentDirectory(char drive) const {
  const char letter = dosnames::Upper(drive, state_->settings.codePage);
  if (letter < 'A' || letter > 'Z') Raise(err::kDeviceUnavailable);
  const PathResolver::Drive& entry = state_->paths.drives()[static_cast<std::size_t>(letter - 'A')];
  // An empty folder marks a letter with no drive behind it.
  if (entry.folder.empty()) Raise(err::kDeviceUnavailable);
  std::string text = std::string(1, letter) + ":\\";
  for (std::size_t i = 0; i < entry.dosDir.size(); ++i) {
    if (i > 0) text += '\\';
    text += entry.dosDir[i];
  }
  return text;
}

// The host directory changes first, so a refused chdir leaves the drive's record alone. Afterwards
// the path's drive is also the current one.
void Dos::ChangeDirectory(std::string_view dosPath) {
  const ResolvedPath resolved = state_->paths.Resolve(dosPath);
  if (!resolved.exists || resolved.kind != EntryKind::Directory) Raise(err::kPathNotFound);
  if (::chdir(resolved.hostPath.c_str()) != 0) RaiseErrno(errno, HostOp::ListFolder);
  PathResolver::Drive& drive = state_->paths.DriveOf(resolved.drive);
  drive.dosDir = resolved.dosParts;
  drive.hostDir = resolved.hostParts;
  state_->paths.SetCurrent(resolved.drive);
}

std::string Dos::HostPath(std::string_view dosPath) const { return state_->paths.Resolve(dosPath).hostPath; }

std::string Dos::UCase(std::string_view text) const { return dosnames::Upper(text, state_->settings.codePage); }

}  // namespace platform
