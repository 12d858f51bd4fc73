// The platform's own state folder, used only as far as it can be trusted: links are followed
// up to the state folder itself (dotfile managers make it one), never inside it; the state
// folder and its "aliases" folder are made 0700 and used only while the effective user owns
// them and no one else may write them; files there are opened without following links or
// blocking, regular files of a bounded size only, and new ones are written under a hidden
// name made exclusively and renamed into place.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

class StateFolder {
 public:
  explicit StateFolder(std::string path);  // "" = no state folder
  ~StateFolder();
  StateFolder(const StateFolder&) = delete;
  StateFolder& operator=(const StateFolder&) = delete;

  // The aliases folder, opened; -1 when it is not there (and `create` is false) or is not to
  // be trusted. Once found untrusted it stays so for this process. The folder opened is kept;
  // for a write (`create`) it is opened anew when the path no longer leads to it.
  int Folder(bool create);
  bool untrusted() const { return untrusted_; }

  // A file of the aliases folder opened for reading, with what fstat said of it.
  struct Opened {
    int fd = -1;
    struct stat st {};
  };
  enum class Found { Missing, Opened, Unfit };  // Unfit: a link, not a regular file, too large
  Found Open(std::string_view name, std::size_t sizeLimit, Opened& opened);

  // Replaces a file whole (a reader sees the old bytes or the new); false when it could not.
  bool Write(std::string_view name, std::string_view bytes);
  void Remove(std::string_view name);

  // The one writers' lock of the folder, held while it lives. Another process holding it
  // (stopped by a signal or a debugger in its moment) is waited for a bounded time; after
  // that wait ran out, each later lock only tries, until a try succeeds.
  class Lock {
   public:
    explicit Lock(StateFolder& folder);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    bool held() const { return fd_ >= 0; }
    // Not held because another process holds it (rather than for want of a state folder).
    bool heldElsewhere() const { return heldElsewhere_; }

   private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
  };

 private:
  bool StillAtPath() const;

  std::string path_;
  int fd_ = -1;
  bool untrusted_ = false;
  bool lockWaitRanOut_ = false;
};

}  // namespace platform
