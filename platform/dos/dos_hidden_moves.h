// Acting on a folder entry only while it is the file it is meant to be. The host has no
// unlink or rename by identity, and a name may change owner between a look and the act, so
// the entry is first renamed into a hidden folder of ours inside its own folder (a rename
// moves whatever the name holds at that instant, and nothing can take it from there), proven
// there, and only then removed or renamed on; an entry that proves another file goes back
// under its name. An entry that could not go back (its name was given to another file
// meanwhile), or that a killed program left there, is put back by the folder's next listing,
// under its own name where that is free. Nothing is ever lost on the way.
//
// The hidden folder is `.lumavex-aside` in the entry's folder, with one sub-folder per move
// named by its mover's pid, so a listing knows which moves are still going on.
#pragma once

#include <sys/stat.h>

#include <string>

namespace platform {

inline constexpr char kAsideFolder[] = ".lumavex-aside";

// One entry moved aside. Each call answers 0 or the errno of the step that failed; the
// entry stays aside when a step fails, and the destructor removes the hidden folders that
// are empty then.
class HiddenMove {
 public:
  HiddenMove() = default;
  HiddenMove(const HiddenMove&) = delete;
  HiddenMove& operator=(const HiddenMove&) = delete;
  ~HiddenMove();

  // Moves the entry `name` of the folder open as `folderFd` (kept by the caller) aside.
  int MoveAside(int folderFd, const std::string& name);
  // The file the moved entry names now, as its own folder would resolve it: a link is
  // followed from there, not from the hidden folder.
  int Stat(struct stat& st) const;
  // Removes the entry.
  int Remove();
  // Renames it to `toName` in the folder open as `toFd`, never over an existing entry.
  int RenameTo(int toFd, const std::string& toName);
  // Renames it back under its own name, never over an entry that has taken it meanwhile.
  int PutBack();
  // The entry's host path while it is aside, for the fault seam.
  std::string AsidePath(const std::string& folderPath) const;

 private:
  int folderFd_ = -1;  // not ours
  int hiddenFd_ = -1;  // kAsideFolder
  int moveFd_ = -1;    // this move's sub-folder
  std::string moveName_;
  std::string name_;
  bool aside_ = false;
};

// Puts back every entry of `hostFolder` that a move which has ended left aside, under its
// own name where that is free; the others stay aside for a later listing. Costs one failed
// lookup when nothing is aside.
void PutBackHiddenMoves(const std::string& hostFolder);

}  // namespace platform
