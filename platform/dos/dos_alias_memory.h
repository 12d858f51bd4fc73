// The memory of the aliases host folders gave, so that an alias never moves to another file
// (as FAT stores its short names): one file per host folder in the state folder's "aliases"
// folder, named by a hash of the folder's resolved path and holding that path and the
// folder's remembered (DOS name, host name) pairs. Every process shares it: readers take a
// whole file (a new one is renamed over the old), writers hold one lock for the read, the
// choice and the write. A folder whose names needed no choice has no file; a memory that
// cannot be read or written leaves the aliases as the folder alone gives them.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/dos_names.h"

namespace platform {

// What one folder remembers, as read at one moment.
class RememberedFolder {
 public:
  RememberedFolder() = default;
  RememberedFolder(std::string key, std::string path, std::string bytes);

  // False when a memory exists that cannot be read (or belongs to another folder): the
  // folder's aliases then come from its names alone and nothing is written.
  bool usable() const { return usable_; }
  const std::string& key() const { return key_; }    // the folder's resolved path
  const std::string& path() const { return path_; }  // the memory file
  const dosnames::RememberedAliases& byHost() const { return byHost_; }
  // The host name a DOS name was given to, and the DOS name of a host name.
  std::optional<std::string_view> HostOf(std::string_view dosName) const;
  std::optional<std::string_view> DosNameOf(std::string_view hostName) const;
  // The file's first bytes, its stamp included.
  std::string_view head() const;
  bool SameAs(const RememberedFolder& other) const {
    return usable_ == other.usable_ && key_ == other.key_ && bytes_ == other.bytes_;
  }

  // The bytes of a memory file for a folder: what `names` says to remember of `hostNames`.
  static std::string Encode(const std::string& key, const std::vector<std::string>& hostNames,
                            const dosnames::ShortNames& names);

 private:
  bool usable_ = true;
  std::string key_;
  std::string path_;
  std::string bytes_;
  dosnames::RememberedAliases byHost_;
  tsl::robin_map<std::string_view, std::string_view> byDos_;
};

class AliasMemory {
 public:
  explicit AliasMemory(std::string stateFolder);  // "" = no memory
  ~AliasMemory();
  AliasMemory(const AliasMemory&) = delete;
  AliasMemory& operator=(const AliasMemory&) = delete;

  // The DOS names of a folder's host names, index for index (dosnames::AssignShortNames
  // over what the folder remembers), recording the choices they add and forgetting names
  // that are gone.
  std::vector<std::string> Assign(const std::string& hostFolder, const std::vector<std::string>& hostNames);
  // What a folder remembers now (nothing when it has no memory).
  std::shared_ptr<const RememberedFolder> Recall(const std::string& hostFolder);

 private:
  struct Cached {
    dev_t device;
    ino_t inode;
    off_t size;
    std::shared_ptr<const RememberedFolder> folder;
  };

  std::string MemoryFolder() const { return stateFolder_ + "/aliases"; }
  void Save(const RememberedFolder& folder, const std::vector<std::string>& hostNames, const dosnames::ShortNames& names);
  void ForgetGoneFolders(const std::string& keep);

  std::string stateFolder_;
  std::unordered_map<std::string, Cached> cache_;  // by memory file
  bool prunedGoneFolders_ = false;
};

}  // namespace platform
