// DOS over host folders: drive letters mapped to host folders, 8.3 upper-case names with
// VFAT-style aliases, file numbers with DOS's open modes, the line reading of sequential
// files, the "LPT1" device, and the date-and-time call of interrupt 21h. Nothing but this
// layer touches host paths. Every failure is a RuntimeError with the DOS number.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/code_page.h"
#include "platform/base/errors.h"
#include "platform/base/registers.h"

namespace platform {

// The host settings this layer reads (see the README): the drive table, the printer, the
// layer's own state folder and the code page.
struct DosSettings {
  std::array<std::string, 26> driveFolders;  // "" = no such drive
  std::string lpt1;                          // a host file (appended to) or "|command"
  // How long the printer may take no byte, or its command run after the job, before it is
  // not ready (Device timeout).
  std::chrono::milliseconds lpt1Timeout{30000};
  std::string stateFolder;                   // the alias memory; "" = none
  CodePage codePage;                         // of the screen, the names and the keyboard
  // LUMAVEX_CODEPAGE when it names no code page (437 stands in): both executables refuse
  // to start with it.
  std::optional<std::string> unknownCodePage;
  static DosSettings FromEnvironment();
};

// DOS attribute bits.
namespace attr {
inline constexpr int kReadOnly = 0x01;
inline constexpr int kHidden = 0x02;
inline constexpr int kSystem = 0x04;
inline constexpr int kDirectory = 0x10;
inline constexpr int kArchive = 0x20;
}  // namespace attr

struct DirEntry {
  std::string dosName;   // 8.3, upper case: the host name itself or its alias
  std::string hostName;  // the name in the host folder
  int attributes = 0;
};

enum class OpenMode { Input, Output, Binary };

// Tests make the host fail where it cannot fail for real (a full or write-protected disk):
// asked before each host operation, it answers an errno to fail with, or nothing.
class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  virtual std::optional<int> Fault(HostOp op, const std::string& hostPath) = 0;
};

// Asks the injector, when there is one, about op on hostPath and raises the fault it answers.
void CheckFault(FaultInjector* injector, HostOp op, const std::string& hostPath);

class Dos {
 public:
  explicit Dos(DosSettings settings);
  ~Dos();
  Dos(const Dos&) = delete;
  Dos& operator=(const Dos&) = delete;
  // The state stays where it is; the moved-from layer holds nothing.
  Dos(Dos&&) noexcept;

  // --- drives and directories ---
  // Takes the current drive and directory from the host's current directory (the drive
  // whose folder is its longest prefix); false when no drive holds it.
  bool AdoptHostCurrentDirectory();
  // 0 when the host lets the current directory be listed, else the host's errno.
  int CurrentDirectoryReadError() const;
  char currentDrive() const;
  // "C:\DOCS"; "C:\" at the root.
  std::string CurrentDirectory() const;
  std::string CurrentDirectory(char drive) const;
  // Makes the directory (and its drive) the current ones; the host's too.
  void ChangeDirectory(std::string_view dosPath);
  // The host path of a DOS path: every existing component resolved case-insensitively
  // (aliases included); a last component that does not exist is given its upper-case DOS
  // name. Errors 68, 71, 76, 64 as DOS gives them.
  std::string HostPath(std::string_view dosPath) const;

  // --- names ---
  // The entries of a folder matching a DOS pattern ("" = "*.*"), chosen by the mask as DOS's
  // directory search chooses them: files that are not hidden always (read-only and archive
  // ones too), hidden files with kHidden, folders with kDirectory ("." and ".." never). The
  // read-only bit costs a host lookup per file, so entries carry it only when the mask has
  // kReadOnly; a caller that takes read-only files like the others leaves it out. The order
  // is the folder's, unsorted.
  std::vector<DirEntry> List(std::string_view dosFolder, std::string_view pattern,
                             int attributeMask) const;
  // A normal file (not hidden, not system, not a directory) by name or pattern in the
  // current directory or the path given: its DOS name (the first in name order for a
  // pattern), or an empty text, also when the folder does not exist.
  std::string FindNormalFile(std::string_view dosName) const;
  // Deletes every normal file matching the pattern; 53 when none matches, 75 for a
  // read-only one.
  void Kill(std::string_view pattern);
  // Renames on one drive (74 across letters); never replaces an existing file (58).
  void Rename(std::string_view oldName, std::string_view newName);
  // Delete and Rename of the one file that `number` was last opened on (NamesFileOpenedAs):
  // the act itself proves the file it reaches, so a name that changes owner on the way never
  // makes it reach another file; 53 then, with every file whole. As Kill and Rename
  // otherwise (75 for a read-only file, 58 for an existing new name, ...).
  void KillOpenedAs(std::string_view name, int number);
  void RenameOpenedAs(std::string_view oldName, std::string_view newName, int number);
  // Upper case by the code page, as names are upper-cased.
  std::string UCase(std::string_view text) const;
  // Whether two DOS paths name one existing file, by identity (device and inode of the
  // resolved host paths), whatever their spelling; false when either does not exist.
  bool SameFile(std::string_view a, std::string_view b) const;

  // --- file numbers ---
  int FreeFile() const;  // the lowest free number, from 1; 67 when none is left
  // 64 for a number outside 1 to 255 (and for any use of a number that is not open); 54
  // when it is open already, or for the printer in a mode other than Output. A read-only
  // file opens for Binary as reading only: a Put then is 75.
  void Open(std::string_view name, OpenMode mode, int number);
  bool IsOpen(int number) const;
  // A number that is not open is skipped. Closing writes what the file's cache holds; a
  // failure of that (61 for a full disk) is raised once the number is free.
  void Close(int number);
  void Close(std::initializer_list<int> numbers);
  void CloseAll();

  bool Eof(int number);
  // One line of a sequential input file by the line-reading rules; 62 at the end.
  std::string LineInput(int number);
  // The characters of the line at the current position from column `from` (1-based), at
  // most `count` of them, reading no further into the line than the last of them: where the
  // reading is left inside the line is not said, so a caller seeks before reading on.
  std::string LineColumns(int number, std::int64_t from, int count);
  // The line reading from the current position without the lines: the 1-based position at
  // which each line begins, into starts[0] onwards, until the text ends or `capacity` are
  // stored; returns how many. Eof then tells whether lines are left. 6 for a start that a
  // position cannot hold.
  int LineStarts(int number, std::int32_t* starts, int capacity);
  // The 1-based position of the next byte to be read or written.
  std::int32_t Position(int number) const;
  void Seek(int number, std::int32_t position);  // 63 at 0 or below

  void PrintLine(int number, std::string_view text);  // text, CR, LF
  void PrintNumberLine(int number, long value);       // " 6 ", CR, LF
  void PrintText(int number, std::string_view text);  // no line end
  std::string Get(int number, int count);             // binary: up to count bytes
  // The same read into a buffer the caller keeps, so a copy loop allocates nothing per piece.
  void Get(int number, int count, std::string& bytes);
  void Put(int number, std::string_view bytes);       // binary
  int Handle(int number) const;                       // the DOS handle of an open file

  // --- opens that guard a file ---
  // Binary for reading only: a missing file is 53 and is never created; a Put is 75.
  void OpenForReading(std::string_view name, int number);
  // Output to a new file only, as DOS's create-new: 58 when a file of that name exists (75
  // for a folder); nothing that exists is ever emptied.
  void CreateNew(std::string_view name, int number);
  // 58 when a new file could not be made under `name` once the file it names now were
  // deleted (both host spellings a create may take are other entries'), so that a file is
  // never deleted for a create that must fail.
  void RequireRoomToReplace(std::string_view name) const;
  // A number remembers the host file (device and inode) it was last opened on, after it is
  // closed too, until it is opened again. Whether `name` names that very file now: false
  // when another program has renamed, replaced or deleted it, or when the number never had a
  // host file (the printer has none).
  bool NamesFileOpenedAs(std::string_view name, int number) const;
  // Whether two numbers were last opened on one host file.
  bool SameFileOpenedAs(int a, int b) const;

  // --- DOS calls ---
  // Interrupt 21h: AX 5700h (get, BX handle: CX time, DX date) and 5701h (set from CX, DX).
  // A failing function sets the carry flag and AX to the DOS error code; it raises nothing
  // (the write of what the cache held that failed first is raised by the file's Close).
  void Interrupt21(RegisterBlock& regs);

  // --- programs ---
  // The host path of a program file to run in place; raises 53, 75, 54, 64, 67 first.
  std::string ProgramHostPath(std::string_view dosName) const;

  void SetFaultInjector(FaultInjector* injector);
  // The program is about to wait for input, during which another program may read or change
  // open files: every byte that waits in a cache goes to the host (a failure is kept for the
  // number that wrote the bytes, raised at its next call or close).
  void BeforeWait();
  // The program has waited: the next use of a cached file, and the next seek on a file read
  // line by line, ask the host once whether it changed, and drop the cached bytes of one
  // that did.
  void AfterWait();

 private:
  struct State;
  struct RenamePaths;
  RenamePaths CheckRename(std::string_view oldName, std::string_view newName) const;
  std::unique_ptr<State> state_;
};

}  // namespace platform
