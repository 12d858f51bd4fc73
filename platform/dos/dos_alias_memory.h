// The memory of the names host folders gave, so that a name never moves to another file (as
// FAT stores its short names): one file per host folder in the state folder's "aliases"
// folder, holding the folder's remembered aliases (DOS name, host name) and the fingerprints
// of the host names that hold their plain names. A folder is known by what stays with it, its
// file system's id and its inode, with its birth time kept inside: a folder renamed keeps its
// memory, a bind mount is the same folder, one made anew at the old path starts afresh. A
// memory of the inode born at another time (an overlayfs copy-up gives a folder a new one) is
// the folder's once a listing shows one of its host names, which an inode used again for a new
// folder holds none of, and is then written with the new birth time. The path is kept only as a
// hint. The file's name is a hash of the file system's id and the inode, and the DOS code
// page's number: each code page's names are remembered apart, since one host name may have
// another DOS name under each. A code page's first memory of a folder starts from the one
// written last under another (the names both spell alike keep their holders); running under
// one never changes the memories of the others.
// Every process shares the memory: readers take a whole file (a new one is renamed over the
// old), writers hold one lock for the read, the choice and the write. A lock another process
// keeps (stopped in its moment) is waited for a bounded time once; until it is free, the names
// a listing deals stay in this process, given by its look-ups and offered first at its next
// save (another process may deal one of them meanwhile: one of the two then moves). Memories of folders not
// seen for a long time, or beyond a count, go; absence alone (an unmounted drive) never
// removes one. A memory that cannot be read is replaced at the next write; one that names
// another folder is left alone, and that folder's names come from its listing alone.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_names.h"
#include "platform/dos/dos_state_folder.h"

namespace platform {

// What one folder remembers, as read at one moment.
class RememberedFolder {
 public:
  enum class Kind {
    None,     // no state folder to trust, or a memory that names another folder: nothing is written
    Missing,  // nothing remembered yet, or nothing readable: the next write makes the memory
    Read,     // a memory of this folder
  };
  RememberedFolder() = default;
  // `key` is the folder's identity, `file` the memory file's name, `hint` the folder's path.
  RememberedFolder(Kind kind, std::string key, std::string file, std::string hint);
  // `bytes` hold names of `page`, or are no memory of this folder under it; read from
  // `earlierFile` when that is given, to be written anew under `file` and that one removed.
  static std::shared_ptr<RememberedFolder> FromBytes(std::string key, std::string file, std::string hint,
                                                     CodePage page, std::string bytes, std::string earlierFile = {});
  // A memory of the format before this one, keyed by the folder's resolved path; its DOS
  // names (code page 437's) are upper-cased by today's table, and it is written anew at the
  // next listing.
  static std::shared_ptr<RememberedFolder> FromOlder(std::string key, std::string file, std::string hint,
                                                     std::string olderFile, std::string_view resolvedPath,
                                                     std::string bytes);

  Kind kind() const { return kind_; }
  bool writable() const { return kind_ != Kind::None; }
  const std::string& key() const { return key_; }
  const std::string& file() const { return file_; }
  const std::string& hint() const { return hint_; }
  const std::string& olderFile() const { return olderFile_; }  // "" unless upgraded
  const dosnames::Remembered& remembered() const { return remembered_; }
  // A memory of the folder's file system and inode whose birth time is another (an overlayfs
  // copy-up, or an inode used again): it names nothing until a listing shows it is this
  // folder's.
  bool reborn() const { return reborn_; }
  // What a listing of `hostNames` deals over: a reborn memory is the folder's when one of its
  // remembered host names is listed, and nothing otherwise (`scratch` holds what is given
  // then); either way it is written again.
  const dosnames::Remembered& For(const std::vector<std::string>& hostNames, dosnames::Remembered& scratch) const;
  // The host name a DOS name was given to as an alias, and the alias of a host name.
  std::optional<std::string_view> HostOf(std::string_view dosName) const;
  std::optional<std::string_view> DosNameOf(std::string_view hostName) const;
  // Whether a host name that is its own DOS name may be taken as that name without a
  // listing: the memory says it held the name, or nothing is remembered of the folder.
  bool MayHoldPlainName(std::string_view hostName) const;
  // The file's first bytes, its stamp included.
  std::string_view head() const;
  bool SameAs(const RememberedFolder& other) const {
    return kind_ == other.kind_ && key_ == other.key_ && bytes_ == other.bytes_;
  }

  // What a process dealt without saving it (`dealt`, a memory of its own making) over what
  // the folder remembers now (`then`): the names dealt first, then the others, to be written
  // whatever the next listing deals.
  static std::shared_ptr<RememberedFolder> Merged(const RememberedFolder& dealt,
                                                  std::shared_ptr<const RememberedFolder> then, CodePage page);

  // The first memory of a folder under `page` (`missing` tells its identity), from this one
  // under another code page: every remembered name that `page` spells with the same characters
  // keeps its holder, an alias made only because this memory's code page lacked a letter of its
  // host name excepted, where `page` spells that host name itself. `hostNames` are listed now.
  std::shared_ptr<RememberedFolder> CarriedOver(CodePage from, const RememberedFolder& missing, CodePage page,
                                                const std::vector<std::string>& hostNames) const;
  // The write stamp's time, for telling which of two memories was written last.
  std::string_view writtenAt() const;

  // The bytes of a memory: what `names` says to remember of `hostNames`.
  static std::string Encode(const std::string& key, const std::string& hint, CodePage page,
                            const std::vector<std::string>& hostNames, const dosnames::ShortNames& names);

 private:
  bool Parse(std::string_view pairs, CodePage page, const std::vector<std::size_t>& upperCased = {});
  void MakeTables() const;

  Kind kind_ = Kind::None;
  bool reborn_ = false;
  std::string key_;
  std::string file_;
  std::string hint_;
  std::string olderFile_;
  std::string bytes_;
  dosnames::Remembered remembered_;
  std::shared_ptr<const RememberedFolder> under_;  // Merged: the memory whose names it holds too
  mutable std::once_flag tablesMade_;
  mutable dosnames::NameTable byHost_;
  mutable dosnames::NameTable byDos_;
};

class AliasMemory {
 public:
  // The names of one code page: the memories of another are left as they are.
  AliasMemory(std::string stateFolder, CodePage page);  // "" = no memory
  ~AliasMemory();
  AliasMemory(const AliasMemory&) = delete;
  AliasMemory& operator=(const AliasMemory&) = delete;

  // The DOS names of a folder's host names, index for index (dosnames::AssignShortNames
  // over what the folder remembers), recording the choices they add and forgetting names
  // that are gone. `folderFd` is the folder the names were read from, opened: everything
  // else is looked up through it, never by its path again.
  std::vector<std::string> Assign(int folderFd, const std::string& hostFolder, const std::vector<std::string>& hostNames);
  // What a folder remembers now, the folder taken by its path.
  std::shared_ptr<const RememberedFolder> Recall(const std::string& hostFolder);

 private:
  struct Cached {
    dev_t device;
    ino_t inode;
    off_t size;
    std::shared_ptr<const RememberedFolder> folder;
  };

  // `at` is the folder opened, or AT_FDCWD for its path.
  std::shared_ptr<const RememberedFolder> RecallAt(int at, const std::string& hostFolder);
  std::shared_ptr<const RememberedFolder> RecallEarlier(int at, const std::string& hostFolder, std::string key,
                                                        std::string file);
  std::shared_ptr<const RememberedFolder> RecallOlder(int at, const std::string& hostFolder, std::string key,
                                                      std::string file);
  std::shared_ptr<const RememberedFolder> RecallStored(int at, const std::string& hostFolder);
  void Save(const RememberedFolder& folder, const std::vector<std::string>& hostNames, const dosnames::ShortNames& names);
  std::shared_ptr<const RememberedFolder> FromAnotherCodePage(const RememberedFolder& missing,
                                                              const std::vector<std::string>& hostNames);
  void KeepUnsaved(const RememberedFolder& folder, const std::vector<std::string>& hostNames,
                   const dosnames::ShortNames& names);
  void ForgetOldMemories(const std::string& keep);

  StateFolder state_;
  CodePage page_;
  // Names dealt while another process held the lock, by memory file: what this process
  // showed, which it goes on giving and offers first at the folder's next save.
  struct Unsaved {
    std::shared_ptr<const RememberedFolder> dealt;
    std::shared_ptr<const RememberedFolder> over;    // the memory read last
    std::shared_ptr<const RememberedFolder> merged;  // dealt over it
  };

  std::unordered_map<std::string, Cached> cache_;  // by memory file
  std::unordered_map<std::string, Unsaved> unsaved_;
  bool prunedOldMemories_ = false;
};

}  // namespace platform
