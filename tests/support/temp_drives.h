// Temporary host folders as DOS drives for tests: each letter given gets a fresh empty
// folder, the printer goes to a file beside them, and everything is removed (and the host's
// current directory put back) when the fixture goes.
//   TempDrives drives({'A', 'C'});
//   platform::Dos dos(drives.settings());
//   drives.Write('C', "DOCS/readme.txt", "text");
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/dos/dos.h"
#include "support/scratch_folder.h"

namespace testing_support {

class TempDrives {
 public:
  explicit TempDrives(std::initializer_list<char> letters = {'C'});
  ~TempDrives();
  TempDrives(const TempDrives&) = delete;
  TempDrives& operator=(const TempDrives&) = delete;

  // Drive folders for the letters given, no other drive; LPT1 = printerFile(); the state
  // folder stateFolder().
  platform::DosSettings settings() const { return settings_; }
  std::string folder(char letter) const;
  // A host path inside a drive's folder: relative uses '/' and host names as they are.
  std::string Path(char letter, std::string_view relative) const;
  std::string printerFile() const { return root_.Host("lpt1.prn"); }
  // The alias memory's folder, beside the drives (made when first written).
  std::string stateFolder() const { return root_.Host("state"); }
  // A folder beside the drives that belongs to no drive.
  std::string outside() const { return root_.Host("outside"); }

  // Host files by drive and relative path (parent folders made as needed).
  void Write(char letter, std::string_view relative, std::string_view bytes) const;
  std::string Read(char letter, std::string_view relative) const;
  bool Exists(char letter, std::string_view relative) const;
  void MakeFolder(char letter, std::string_view relative) const;
  void SetReadOnly(char letter, std::string_view relative, bool readOnly = true) const;

  // The same by host path.
  static void WriteHostFile(const std::string& hostPath, std::string_view bytes);
  static std::string ReadHostFile(const std::string& hostPath);
  static bool HostExists(const std::string& hostPath);

 private:
  ScratchFolder root_{"lumavex-drives"};
  int previousDirectory_ = -1;
  platform::DosSettings settings_;
};

}  // namespace testing_support
