// Finding a program file to run in place of the program. The split of failures: a name
// ending in .COM or .EXE that the host may not execute is 75 (access); any other name runs
// only when the host may execute it, else it is 54, as is a device or a folder.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_state.h"

namespace platform {

std::string Dos::ProgramHostPath(std::string_view dosName) const {
  if (IsDeviceName(dosName)) Raise(err::kBadFileMode);
  if (dosName.find_first_not_of(' ') == std::string_view::npos) Raise(err::kBadFileName);
  const ResolvedPath resolved = state_->paths.Resolve(dosName);
  if (!resolved.exists) Raise(err::kFileNotFound);
  if (resolved.kind != EntryKind::File) Raise(err::kBadFileMode);
  const std::string& name = resolved.dosParts.back();
  const std::size_t dot = name.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  const bool programName = ext == "COM" || ext == "EXE";
  const bool executable = ::faccessat(AT_FDCWD, resolved.hostPath.c_str(), X_OK, AT_EACCESS) == 0;
  if (!executable) Raise(programName ? err::kPathFileAccessError : err::kBadFileMode);
  return resolved.hostPath;
}

}  // namespace platform
