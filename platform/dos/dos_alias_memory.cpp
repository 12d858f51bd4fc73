// The alias memory (see dos_alias_memory.h). A memory file is
//   "LUMAVEX-ALIASES 1" NUL  stamp  resolved-folder-path NUL  { dos-name NUL host-name NUL }
// with the pairs in the order the folder listed them (neither kind of name can hold a NUL); the
// stamp, 32 hex digits new with every file written, tells a reader whether the file it
// read before is still the one there, where a reused inode and a coarse clock could not.
#include "platform/dos/dos_alias_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>


namespace platform {

namespace {

constexpr std::string_view kHeader{"LUMAVEX-ALIASES 1\0", 18};
constexpr std::size_t kStampSize = 32;
constexpr std::size_t kHeadSize = kHeader.size() + kStampSize;

// The low `digits` hex digits of a value, leading zeros kept.
std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return text;
}

// Unique among the files any process writes: the writer, the time, and a count.
std::string NewStamp() {
  static std::uint32_t count = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::uint64_t nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
  return Hex(static_cast<std::uint32_t>(::getpid()), 8) + Hex(nanoseconds, 16) + Hex(++count, 8);
}

// The memory file of a folder: FNV-1a of its resolved path, which the file also holds.
std::string MemoryName(const std::string& key) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return Hex(hash, 16);
}

std::optional<std::string> Resolved(const std::string& folder) {
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return std::nullopt;
  return std::string(real);
}

// The resolved path a memory file names, from its first bytes.
std::optional<std::string_view> KeyOf(std::string_view bytes) {
  if (bytes.size() < kHeadSize || bytes.substr(0, kHeader.size()) != kHeader) return std::nullopt;
  bytes.remove_prefix(kHeadSize);
  const std::size_t end = bytes.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  return bytes.substr(0, end);
}

// Up to `limit` bytes from the start of a file.
bool ReadAll(int fd, std::string& bytes, std::size_t limit) {
  bytes.resize(limit);
  std::size_t have = 0;
  while (have < limit) {
    const ssize_t got = ::read(fd, bytes.data() + have, limit - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  bytes.resize(have);
  return true;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Each missing folder of a path, made private to the user.
bool MakeFolders(const std::string& path) {
  for (std::size_t cut = path.find('/', 1);; cut = path.find('/', cut + 1)) {
    const std::string part = path.substr(0, cut);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (cut == std::string::npos) break;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The one lock of a state folder's memory, held while it lives.
class WriteLock {
 public:
  explicit WriteLock(const std::string& memoryFolder) {
    if (!MakeFolders(memoryFolder)) return;
    fd_ = ::open((memoryFolder + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd_);
        fd_ = -1;
        return;
      }
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace

RememberedFolder::RememberedFolder(std::string key, std::string path, std::string bytes)
    : key_(std::move(key)), path_(std::move(path)), bytes_(std::move(bytes)) {
  if (bytes_.empty()) return;  // no memory yet
  const std::optional<std::string_view> named = KeyOf(bytes_);
  usable_ = named.has_value() && *named == key_;
  if (!usable_) return;
  std::string_view rest = std::string_view(bytes_).substr(kHeadSize + named->size() + 1);
  const auto pairs = static_cast<std::size_t>(std::count(rest.begin(), rest.end(), '\0')) / 2;
  byHost_.reserve(pairs);
  byDos_.reserve(pairs);
  while (!rest.empty()) {
    const std::size_t dosEnd = rest.find('\0');
    const std::size_t hostEnd = dosEnd == std::string_view::npos ? dosEnd : rest.find('\0', dosEnd + 1);
    if (hostEnd == std::string_view::npos || !dosnames::IsShortName(rest.substr(0, dosEnd)) || hostEnd == dosEnd + 1) {
      usable_ = false;  // not a file this layer wrote: leave it alone, and trust none of it
      byHost_.clear();
      byDos_.clear();
      return;
    }
    const std::string_view dosName = rest.substr(0, dosEnd);
    const std::string_view hostName = rest.substr(dosEnd + 1, hostEnd - dosEnd - 1);
    if (!byDos_.contains(dosName) && byHost_.emplace(hostName, dosName).second) byDos_.emplace(dosName, hostName);
    rest.remove_prefix(hostEnd + 1);
  }
}

std::string_view RememberedFolder::head() const { return std::string_view(bytes_).substr(0, kHeadSize); }

std::optional<std::string_view> RememberedFolder::HostOf(std::string_view dosName) const {
  const auto it = byDos_.find(dosName);
  if (it == byDos_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string_view> RememberedFolder::DosNameOf(std::string_view hostName) const {
  const auto it = byHost_.find(hostName);
  if (it == byHost_.end()) return std::nullopt;
  return it->second;
}

std::string RememberedFolder::Encode(const std::string& key, const std::vector<std::string>& hostNames,
                                     const dosnames::ShortNames& names) {
  std::size_t size = kHeadSize + key.size() + 1;
  for (const std::size_t i : names.remember) size += hostNames[i].size() + names.dosNames[i].size() + 2;
  std::string bytes;
  bytes.reserve(size);
  bytes.append(kHeader);
  bytes.append(NewStamp());
  bytes.append(key).push_back('\0');
  for (const std::size_t i : names.remember) {
    bytes.append(names.dosNames[i]).push_back('\0');
    bytes.append(hostNames[i]).push_back('\0');
  }
  return bytes;
}

AliasMemory::AliasMemory(std::string stateFolder) : stateFolder_(std::move(stateFolder)) {
  while (stateFolder_.size() > 1 && stateFolder_.back() == '/') stateFolder_.pop_back();
}

AliasMemory::~AliasMemory() = default;

std::shared_ptr<const RememberedFolder> AliasMemory::Recall(const std::string& hostFolder) {
  static const auto kNothing = std::make_shared<const RememberedFolder>();
  static const auto kUnreadable = std::make_shared<const RememberedFolder>("", "", "?");
  if (stateFolder_.empty()) return kNothing;
  std::optional<std::string> key = Resolved(hostFolder);
  if (!key) return kUnreadable;
  std::string path = MemoryFolder() + "/" + MemoryName(*key);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    cache_.erase(path);
    // No memory file, or no state folder to hold one: nothing remembered.
    if (errno == ENOENT || errno == ENOTDIR) return std::make_shared<const RememberedFolder>(*key, path, "");
    return kUnreadable;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return kUnreadable;
  }
  // A memory is only ever replaced whole, by a new file with a new stamp: the same stamp
  // is the same memory.
  if (const auto it = cache_.find(path); it != cache_.end()) {
    const Cached& c = it->second;
    char head[kHeadSize];
    if (c.device == st.st_dev && c.inode == st.st_ino && c.size == st.st_size && c.folder->key() == *key &&
        ::pread(fd, head, kHeadSize, 0) == static_cast<ssize_t>(kHeadSize) &&
        c.folder->head() == std::string_view(head, kHeadSize)) {
      ::close(fd);
      return c.folder;
    }
  }
  std::string bytes;
  const bool read = ReadAll(fd, bytes, static_cast<std::size_t>(st.st_size) + 1);
  ::close(fd);
  if (!read) return kUnreadable;
  if (bytes.empty()) bytes.assign(1, '?');  // an empty file is no memory of ours
  auto folder = std::make_shared<const RememberedFolder>(std::move(*key), path, std::move(bytes));
  if (cache_.size() >= 8) cache_.clear();
  cache_[std::move(path)] = {st.st_dev, st.st_ino, st.st_size, folder};
  return folder;
}

std::vector<std::string> AliasMemory::Assign(const std::string& hostFolder, const std::vector<std::string>& hostNames) {
  std::shared_ptr<const RememberedFolder> folder = Recall(hostFolder);
  if (!folder->usable()) return dosnames::AssignShortNames(hostNames);
  dosnames::ShortNames names = dosnames::AssignShortNames(hostNames, folder->byHost());
  if (!names.changed || stateFolder_.empty()) return std::move(names.dosNames);
  const WriteLock lock(MemoryFolder());
  if (!lock.held()) return std::move(names.dosNames);
  // Another process may have chosen since the first reading: choose again over its choice.
  const std::shared_ptr<const RememberedFolder> fresh = Recall(hostFolder);
  if (fresh != folder && !fresh->SameAs(*folder)) {
    if (!fresh->usable()) return dosnames::AssignShortNames(hostNames);
    names = dosnames::AssignShortNames(hostNames, fresh->byHost());
  }
  // The listing was read before the lock: a file another process added meanwhile, and
  // remembered, is missing from it. A remembered name is forgotten only when its file is gone.
  std::vector<std::string> survivors;
  for (const std::string_view host : names.forgotten) {
    struct stat st;
    const std::string path = (hostFolder == "/" ? "/" : hostFolder + "/") + std::string(host);
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT) survivors.emplace_back(host);
  }
  if (!survivors.empty()) {
    std::vector<std::string> all = hostNames;
    all.insert(all.end(), survivors.begin(), survivors.end());
    dosnames::ShortNames withSurvivors = dosnames::AssignShortNames(all, fresh->byHost());
    if (withSurvivors.changed) Save(*fresh, all, withSurvivors);
    withSurvivors.dosNames.resize(hostNames.size());
    return std::move(withSurvivors.dosNames);
  }
  if (names.changed) Save(*fresh, hostNames, names);
  return std::move(names.dosNames);
}

// A memory that cannot be written whole is not written: the one before it stays, and the
// listing keeps the aliases it chose.
void AliasMemory::Save(const RememberedFolder& folder, const std::vector<std::string>& hostNames,
                       const dosnames::ShortNames& names) {
  if (!prunedGoneFolders_) {
    prunedGoneFolders_ = true;
    ForgetGoneFolders(folder.path());
  }
  cache_.erase(folder.path());
  if (names.remember.empty()) {
    ::unlink(folder.path().c_str());
    return;
  }
  const std::string bytes = RememberedFolder::Encode(folder.key(), hostNames, names);
  const std::string temporary = MemoryFolder() + "/.new-" + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const bool written = WriteAll(fd, bytes);
  if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), folder.path().c_str()) != 0) {
    ::unlink(temporary.c_str());
  }
}

// Memory files of folders that no longer exist go; a file this layer did not write stays.
// Called under the lock, where no other process is writing: a new memory left half written
// is a writer's that was killed, and goes too.
void AliasMemory::ForgetGoneFolders(const std::string& keep) {
  const std::string memoryFolder = MemoryFolder();
  DIR* dir = ::opendir(memoryFolder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(".new-")) ::unlink((memoryFolder + "/" + entry->d_name).c_str());
    if (name.front() == '.') continue;  // ".", "..", the lock, what was written half
    const std::string path = memoryFolder + "/" + entry->d_name;
    if (path == keep) continue;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    std::string head;
    const bool read = ReadAll(fd, head, kHeadSize + PATH_MAX + 1);
    ::close(fd);
    const std::optional<std::string_view> key = read ? KeyOf(head) : std::nullopt;
    if (!key) continue;
    struct stat st;
    if (::stat(std::string(*key).c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
      ::unlink(path.c_str());
    }
  }
  ::closedir(dir);
}

}  // namespace platform
