// The alias memory (see dos_alias_memory.h). A memory file is
//   "LUMAVEX-ALIASES 2" NUL  stamp  code-page NUL  identity NUL  path-hint NUL
//   holder-count  { holder-fingerprint }  { dos-name NUL host-name NUL }
// with the count as 16 hex digits, each fingerprint as 8 bytes, and the pairs in the order the
// folder listed them (neither kind of name can hold a NUL). The stamp, 32 hex digits new with
// every file written, tells a reader whether the file it read before is still the one there,
// where a reused inode and a coarse clock could not. A memory is named by a hash of the
// identity without its birth time, and the code page; one named by a hash of the whole
// identity, as memories were before, is taken up and written anew under today's name. The
// format before it,
//   "LUMAVEX-ALIASES 1" NUL  stamp  resolved-folder-path NUL  { dos-name NUL host-name NUL }
// in a file named by a hash of the path alone, is taken up once and then removed.
#include "platform/dos/dos_alias_memory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

constexpr std::string_view kHeader{"LUMAVEX-ALIASES 2\0", 18};
constexpr std::string_view kOlderHeader{"LUMAVEX-ALIASES 1\0", 18};
constexpr std::string_view kHeaderStart = "LUMAVEX-ALIASES ";
constexpr std::size_t kStampSize = 32;
constexpr std::size_t kHeadSize = kHeader.size() + kStampSize;
constexpr std::size_t kCountSize = 16;
// The format before this one held code page 437's names.
constexpr int kOlderCodePage = 437;
// Far above the memory of any real folder (a million long names), far below what would
// exhaust memory.
constexpr std::size_t kMemoryLimit = std::size_t{256} << 20;
// Memories of folders not listed for this long go, and beyond this many the oldest.
constexpr std::time_t kForgetAfter = 400 * 24 * 3600;
constexpr std::size_t kMostMemories = 10'000;
// A memory read is marked as seen at most this often.
constexpr std::time_t kSeenStep = 24 * 3600;

// The low `digits` hex digits of a value, leading zeros kept.
std::string Hex(std::uint64_t value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  return text;
}

std::optional<std::uint64_t> FromHex(std::string_view text) {
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// Unique among the files any process writes: the writer, the time, and a count.
std::string NewStamp() {
  static std::uint32_t count = 0;
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::uint64_t nanoseconds = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
  return Hex(static_cast<std::uint32_t>(::getpid()), 8) + Hex(nanoseconds, 16) + Hex(++count, 8);
}

std::uint64_t Fnv(std::string_view text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The identity without its birth time: the folder's file system and inode.
std::string_view FolderOf(std::string_view identity) { return identity.substr(0, identity.find(" born ")); }

// The memory file of a folder under a code page, named by its file system and inode alone
// (an overlayfs copy-up gives a folder a new birth time, nothing else): each code page's
// names are remembered apart, since one host name may have another DOS name under each.
std::string MemoryName(std::string_view identity, CodePage page) {
  return Hex(Fnv(FolderOf(identity)), 16) + "-" + std::to_string(page.number());
}

// The name the memory had before, by the whole identity, birth time included.
std::string EarlierMemoryName(std::string_view identity, CodePage page) {
  return Hex(Fnv(identity), 16) + "-" + std::to_string(page.number());
}

// What stays with a folder while it lives: its file system's id (which, unlike the device
// number, survives a remount), its inode, and its birth time where the file system keeps one
// (so an inode used again is another folder). `at` is the folder opened, or AT_FDCWD to take
// it by its path.
std::optional<std::string> IdentityOf(int at, const std::string& folder) {
  const bool opened = at != AT_FDCWD;
  struct statx sx;
  if (::statx(at, opened ? "" : folder.c_str(), opened ? AT_EMPTY_PATH : 0, STATX_INO | STATX_BTIME, &sx) != 0) {
    return std::nullopt;
  }
  struct statfs sf;
  if ((opened ? ::fstatfs(at, &sf) : ::statfs(folder.c_str(), &sf)) != 0) return std::nullopt;
  std::uint64_t fs = 0;
  std::memcpy(&fs, &sf.f_fsid, std::min(sizeof fs, sizeof sf.f_fsid));
  std::string key = fs != 0 ? "fs " + Hex(fs, 16) : "dev " + Hex(sx.stx_dev_major, 8) + Hex(sx.stx_dev_minor, 8);
  key += " inode " + Hex(sx.stx_ino, 16);
  if ((sx.stx_mask & STATX_BTIME) != 0) {
    key += " born " + Hex(static_cast<std::uint64_t>(sx.stx_btime.tv_sec), 16) + "." + Hex(sx.stx_btime.tv_nsec, 8);
  }
  return key;
}

// The resolved path of a folder; with `at` open, only while that path still leads to it.
std::optional<std::string> Resolved(int at, const std::string& folder) {
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return std::nullopt;
  struct stat there;
  struct stat opened;
  if (at != AT_FDCWD && (::stat(real, &there) != 0 || ::fstat(at, &opened) != 0 || there.st_dev != opened.st_dev ||
                         there.st_ino != opened.st_ino)) {
    return std::nullopt;
  }
  return std::string(real);
}

// An opened memory file read (up to a byte past the size fstat gave), and closed.
bool ReadAll(const StateFolder::Opened& opened, std::string& bytes) {
  const std::size_t limit = static_cast<std::size_t>(opened.st.st_size) + 1;
  bytes.resize(limit);
  std::size_t have = 0;
  bool read = true;
  while (have < limit) {
    const ssize_t got = ::read(opened.fd, bytes.data() + have, limit - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) read = false;
    if (got <= 0) break;
    have += static_cast<std::size_t>(got);
  }
  ::close(opened.fd);
  bytes.resize(have);
  return read;
}

// The next NUL-ended field of `rest`, taken off it.
std::optional<std::string_view> Field(std::string_view& rest) {
  const std::size_t end = rest.find('\0');
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end + 1);
  return field;
}

// A name of one entry of a folder, nothing that leads elsewhere.
bool IsPlainHostName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace

RememberedFolder::RememberedFolder(Kind kind, std::string key, std::string file, std::string hint)
    : kind_(kind), key_(std::move(key)), file_(std::move(file)), hint_(std::move(hint)) {}

std::shared_ptr<RememberedFolder> RememberedFolder::FromBytes(std::string key, std::string file, std::string hint,
                                                              CodePage page, std::string bytes, std::string earlierFile) {
  auto folder = std::make_shared<RememberedFolder>(Kind::Missing, std::move(key), std::move(file), std::move(hint));
  folder->bytes_ = std::move(bytes);
  std::string_view rest = folder->bytes_;
  if (!rest.starts_with(kHeader)) {
    // A newer program's memory is left to it; anything else is damaged and written anew.
    const std::string_view first = rest.substr(0, rest.find('\0'));
    const std::string_view version = first.substr(std::min(first.size(), kHeaderStart.size()));
    const bool newer = rest.starts_with(kHeaderStart) && !version.empty() && version.size() < 10 &&
                       std::all_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                       std::strtoul(std::string(version).c_str(), nullptr, 10) > 2;
    if (newer) folder->kind_ = Kind::None;
    return folder;
  }
  if (rest.size() < kHeadSize) return folder;
  rest.remove_prefix(kHeadSize);
  const std::optional<std::string_view> codePage = Field(rest);
  const std::optional<std::string_view> identity = Field(rest);
  const std::optional<std::string_view> pathHint = Field(rest);
  if (!codePage || !identity || !pathHint || *codePage != std::to_string(page.number())) return folder;
  if (FolderOf(*identity) != FolderOf(folder->key_)) {
    folder->kind_ = Kind::None;  // another folder's whose identity hashed alike
    return folder;
  }
  folder->reborn_ = *identity != folder->key_;
  const std::optional<std::uint64_t> holders = rest.size() >= kCountSize ? FromHex(rest.substr(0, kCountSize)) : std::nullopt;
  if (!holders || *holders > (rest.size() - kCountSize) / 8) return folder;
  rest.remove_prefix(kCountSize);
  std::vector<std::uint64_t>& fingerprints = folder->remembered_.holders;
  fingerprints.resize(static_cast<std::size_t>(*holders));
  if (!fingerprints.empty()) std::memcpy(fingerprints.data(), rest.data(), fingerprints.size() * 8);
  // The format keeps them in any order; a look-up is a binary search.
  if (!std::is_sorted(fingerprints.begin(), fingerprints.end())) std::sort(fingerprints.begin(), fingerprints.end());
  rest.remove_prefix(fingerprints.size() * 8);
  if (!folder->Parse(rest, page)) {
    fingerprints.clear();
    return folder;
  }
  folder->kind_ = Kind::Read;
  if (!earlierFile.empty()) {
    folder->olderFile_ = std::move(earlierFile);
    folder->remembered_.rewrite = true;
  }
  return folder;
}

std::shared_ptr<RememberedFolder> RememberedFolder::FromOlder(std::string key, std::string file, std::string hint,
                                                              std::string olderFile, std::string_view resolvedPath,
                                                              std::string bytes) {
  auto folder = std::make_shared<RememberedFolder>(Kind::Missing, std::move(key), std::move(file), std::move(hint));
  folder->bytes_ = std::move(bytes);
  std::string_view rest = folder->bytes_;
  if (!rest.starts_with(kOlderHeader) || rest.size() < kHeadSize) return folder;
  rest.remove_prefix(kHeadSize);
  const std::optional<std::string_view> path = Field(rest);
  if (!path || *path != resolvedPath) return folder;  // another folder's: not this one to take up
  // The DOS names are upper-cased in place by today's table, the upgrade's one change of a
  // remembered name; where they are, by their offsets, is kept.
  const CodePage page = *CodePage::OfNumber(kOlderCodePage);
  std::string& text = folder->bytes_;
  const std::size_t at = static_cast<std::size_t>(rest.data() - text.data());
  std::vector<std::size_t> upperCased;
  for (std::size_t i = at; i < text.size();) {
    const std::size_t dosEnd = text.find('\0', i);
    const std::size_t hostEnd = dosEnd == std::string::npos ? dosEnd : text.find('\0', dosEnd + 1);
    if (hostEnd == std::string::npos) return folder;
    bool changed = false;
    for (std::size_t k = i; k < dosEnd; ++k) {
      const char upper = dosnames::Upper(text[k], page);
      changed = changed || upper != text[k];
      text[k] = upper;
    }
    if (changed) upperCased.push_back(i);
    i = hostEnd + 1;
  }
  if (!folder->Parse(std::string_view(text).substr(at), page, upperCased)) return folder;
  folder->olderFile_ = std::move(olderFile);
  folder->remembered_.rewrite = true;
  folder->kind_ = Kind::Read;
  return folder;
}

// The pairs of a memory: false when they are not what this layer writes. Of two pairs of one
// DOS name the first counts, and a name the upgrade upper-cased (at an offset of
// `upperCased`) comes after every other, yielding to them and to the holder of its plain name.
bool RememberedFolder::Parse(std::string_view pairs, CodePage page, const std::vector<std::size_t>& upperCased) {
  std::vector<std::pair<std::string_view, std::string_view>>& aliases = remembered_.aliases;
  aliases.reserve(static_cast<std::size_t>(std::count(pairs.begin(), pairs.end(), '\0')) / 2);
  std::vector<std::pair<std::string_view, std::string_view>> upgraded;
  for (std::string_view rest = pairs; !rest.empty();) {
    const std::optional<std::string_view> dosName = Field(rest);
    const std::optional<std::string_view> hostName = dosName ? Field(rest) : std::nullopt;
    // A DOS name this layer gives: upper case, of bytes the code page defines, no device's.
    if (!hostName || !dosnames::IsShortName(*dosName) || dosnames::NamesDevice(*dosName) ||
        !std::all_of(dosName->begin(), dosName->end(),
                     [page](char c) {
                       return dosnames::Upper(c, page) == c && page.Character(static_cast<std::uint8_t>(c)) != U'\uFFFD';
                     }) ||
        !IsPlainHostName(*hostName)) {
      aliases.clear();
      return false;
    }
    const auto offset = static_cast<std::size_t>(dosName->data() - bytes_.data());
    if (std::binary_search(upperCased.begin(), upperCased.end(), offset)) {
      upgraded.emplace_back(*hostName, *dosName);
    } else {
      aliases.emplace_back(*hostName, *dosName);
    }
  }
  for (const auto& pair : upgraded) {
    aliases.push_back(pair);
    remembered_.yielding.insert(pair.first);
  }
  return true;
}

// The tables of the aliases both ways, made at the first look-up: a listing needs neither.
// An alias taken up from the format before that yields to other names is the listing's to
// place, so a look-up of it lists the folder.
void RememberedFolder::MakeTables() const {
  std::call_once(tablesMade_, [this] {
    byHost_.reserve(remembered_.aliases.size());
    byDos_.reserve(remembered_.aliases.size());
    for (const auto& [host, dos] : remembered_.aliases) {
      if (remembered_.yielding.contains(host)) continue;
      // Of two pairs of one name the first, as the listing takes them.
      if (byDos_.contains(dos) || !byHost_.try_emplace(host, dos).second) continue;
      byDos_.emplace(dos, host);
    }
  });
}

std::string_view RememberedFolder::head() const { return std::string_view(bytes_).substr(0, kHeadSize); }

std::optional<std::string_view> RememberedFolder::HostOf(std::string_view dosName) const {
  if (reborn_) return std::nullopt;
  MakeTables();
  const auto it = byDos_.find(dosName);
  if (it == byDos_.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string_view> RememberedFolder::DosNameOf(std::string_view hostName) const {
  if (reborn_) return std::nullopt;
  MakeTables();
  const auto it = byHost_.find(hostName);
  if (it == byHost_.end()) return std::nullopt;
  return it->second;
}

bool RememberedFolder::MayHoldPlainName(std::string_view hostName) const {
  if (kind_ != Kind::Read) return true;
  if (reborn_) return false;
  const std::vector<std::uint64_t>& holders = remembered_.holders;
  return std::binary_search(holders.begin(), holders.end(), dosnames::NameFingerprint(hostName));
}

const dosnames::Remembered& RememberedFolder::For(const std::vector<std::string>& hostNames,
                                                 dosnames::Remembered& scratch) const {
  if (!reborn_) return remembered_;
  MakeTables();
  const std::vector<std::uint64_t>& holders = remembered_.holders;
  const bool listed = std::any_of(hostNames.begin(), hostNames.end(), [&](const std::string& name) {
    return byHost_.contains(name) || std::binary_search(holders.begin(), holders.end(), dosnames::NameFingerprint(name));
  });
  scratch = listed ? remembered_ : dosnames::Remembered{};
  scratch.rewrite = true;  // the memory is written again with the folder's birth time
  return scratch;
}

namespace {

// A memory up to its pairs, with room for `pairBytes` more.
std::string EncodeHead(const std::string& key, const std::string& hint, CodePage page,
                       const std::vector<std::uint64_t>& holders, std::size_t pairBytes) {
  const std::string codePage = std::to_string(page.number());
  std::string bytes;
  bytes.reserve(kHeadSize + codePage.size() + key.size() + hint.size() + 3 + kCountSize + holders.size() * 8 + pairBytes);
  bytes.append(kHeader);
  bytes.append(NewStamp());
  bytes.append(codePage).push_back('\0');
  bytes.append(key).push_back('\0');
  bytes.append(hint).push_back('\0');
  bytes.append(Hex(holders.size(), static_cast<int>(kCountSize)));
  if (!holders.empty()) bytes.append(reinterpret_cast<const char*>(holders.data()), holders.size() * 8);
  return bytes;
}

void AppendPair(std::string& bytes, std::string_view dosName, std::string_view hostName) {
  bytes.append(dosName).push_back('\0');
  bytes.append(hostName).push_back('\0');
}

}  // namespace

std::string RememberedFolder::Encode(const std::string& key, const std::string& hint, CodePage page,
                                     const std::vector<std::string>& hostNames, const dosnames::ShortNames& names) {
  std::size_t pairBytes = 0;
  for (const std::size_t i : names.remember) pairBytes += hostNames[i].size() + names.dosNames[i].size() + 2;
  std::string bytes = EncodeHead(key, hint, page, names.holders, pairBytes);
  for (const std::size_t i : names.remember) AppendPair(bytes, names.dosNames[i], hostNames[i]);
  return bytes;
}

namespace {

// A DOS name's characters in another code page's bytes, where that one holds them all.
std::optional<std::string> SpelledIn(std::string_view name, CodePage from, CodePage to) {
  std::string spelled(name);
  for (char& c : spelled) {
    const std::optional<std::uint8_t> byte = to.Byte(from.Character(static_cast<std::uint8_t>(c)));
    if (!byte) return std::nullopt;
    c = static_cast<char>(*byte);
  }
  return spelled;
}

}  // namespace

std::string_view RememberedFolder::writtenAt() const { return head().substr(kHeader.size() + 8); }

std::shared_ptr<RememberedFolder> RememberedFolder::CarriedOver(CodePage from, const RememberedFolder& missing,
                                                                CodePage page,
                                                                const std::vector<std::string>& hostNames) const {
  dosnames::Remembered scratch;
  const dosnames::Remembered& remembered = For(hostNames, scratch);
  // Whether a host name's plain name is the same under both code pages (none in both counts).
  const auto samePlainName = [&](std::string_view host) {
    const std::optional<std::string> before = dosnames::PlainName(host, from);
    const std::optional<std::string> now = dosnames::PlainName(host, page);
    if (!before || !now) return !before && !now;
    return SpelledIn(*before, from, page) == now;
  };
  std::vector<std::uint64_t> holders;
  for (const std::string& host : hostNames) {
    const std::uint64_t fingerprint = dosnames::NameFingerprint(host);
    if (std::binary_search(remembered.holders.begin(), remembered.holders.end(), fingerprint) &&
        dosnames::PlainName(host, page) && samePlainName(host)) {
      holders.push_back(fingerprint);
    }
  }
  std::sort(holders.begin(), holders.end());
  std::string bytes = EncodeHead(missing.key_, missing.hint_, page, holders, bytes_.size());
  for (const auto& [host, dos] : remembered.aliases) {
    const std::optional<std::string> spelled = SpelledIn(dos, from, page);
    if (!spelled || !dosnames::IsShortName(*spelled) || dosnames::Upper(*spelled, page) != *spelled) continue;
    if (dosnames::PlainName(host, page) && !samePlainName(host)) continue;
    AppendPair(bytes, *spelled, host);
  }
  std::shared_ptr<RememberedFolder> carried = FromBytes(missing.key_, missing.file_, missing.hint_, page, std::move(bytes));
  carried->remembered_.rewrite = true;
  return carried;
}

std::shared_ptr<RememberedFolder> RememberedFolder::Merged(const RememberedFolder& dealt,
                                                           std::shared_ptr<const RememberedFolder> then, CodePage page) {
  // A memory not yet confirmed as the folder's was dealt over already, where it was.
  const bool both = then->kind_ == Kind::Read && !then->reborn_;
  std::vector<std::uint64_t> holders = dealt.remembered_.holders;
  std::size_t pairBytes = dealt.bytes_.size();
  if (both) {
    holders.insert(holders.end(), then->remembered_.holders.begin(), then->remembered_.holders.end());
    std::sort(holders.begin(), holders.end());
    holders.erase(std::unique(holders.begin(), holders.end()), holders.end());
    pairBytes += then->bytes_.size();
  }
  std::string bytes = EncodeHead(then->key_, then->hint_, page, holders, pairBytes);
  for (const auto& [host, dos] : dealt.remembered_.aliases) AppendPair(bytes, dos, host);
  if (both) {
    for (const auto& [host, dos] : then->remembered_.aliases) AppendPair(bytes, dos, host);
  }
  std::shared_ptr<RememberedFolder> merged = FromBytes(then->key_, then->file_, then->hint_, page, std::move(bytes));
  merged->olderFile_ = then->olderFile_;
  merged->remembered_.rewrite = true;
  if (both) merged->remembered_.yielding = then->remembered_.yielding;
  merged->under_ = std::move(then);
  return merged;
}

AliasMemory::AliasMemory(std::string stateFolder, CodePage page) : state_(std::move(stateFolder)), page_(page) {}

AliasMemory::~AliasMemory() = default;

std::shared_ptr<const RememberedFolder> AliasMemory::Recall(const std::string& hostFolder) {
  return RecallAt(AT_FDCWD, hostFolder);
}

std::shared_ptr<const RememberedFolder> AliasMemory::RecallAt(int at, const std::string& hostFolder) {
  std::shared_ptr<const RememberedFolder> stored = RecallStored(at, hostFolder);
  const auto it = stored->writable() ? unsaved_.find(stored->file()) : unsaved_.end();
  if (it == unsaved_.end()) return stored;
  Unsaved& unsaved = it->second;
  if (unsaved.over != stored) {
    unsaved.merged = RememberedFolder::Merged(*unsaved.dealt, stored, page_);
    unsaved.over = std::move(stored);
  }
  return unsaved.merged;
}

std::shared_ptr<const RememberedFolder> AliasMemory::RecallStored(int at, const std::string& hostFolder) {
  static const auto kNothing = std::make_shared<const RememberedFolder>();
  std::optional<std::string> key = IdentityOf(at, hostFolder);
  if (!key || state_.untrusted()) return kNothing;
  std::string file = MemoryName(*key, page_);
  StateFolder::Opened opened;
  const StateFolder::Found found = state_.Open(file, kMemoryLimit, opened);
  if (state_.untrusted()) return kNothing;
  if (found == StateFolder::Found::Missing) {
    cache_.erase(file);
    return RecallEarlier(at, hostFolder, std::move(*key), std::move(file));
  }
  if (found == StateFolder::Found::Unfit) {
    cache_.erase(file);
    return std::make_shared<const RememberedFolder>(RememberedFolder::Kind::Missing, std::move(*key), std::move(file), hostFolder);
  }
  const int fd = opened.fd;
  const struct stat& st = opened.st;
  // Read now: the folder is in use, so its memory is kept.
  if (st.st_mtime < std::time(nullptr) - kSeenStep) ::futimens(fd, nullptr);
  // A memory is only ever replaced whole, by a new file with a new stamp: the same stamp
  // is the same memory.
  if (const auto it = cache_.find(file); it != cache_.end()) {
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
  if (!ReadAll(opened, bytes)) bytes.clear();
  std::shared_ptr<const RememberedFolder> folder =
      RememberedFolder::FromBytes(std::move(*key), file, hostFolder, page_, std::move(bytes));
  if (cache_.size() >= 8) cache_.clear();
  cache_[std::move(file)] = {st.st_dev, st.st_ino, st.st_size, folder};
  return folder;
}

// A folder without a memory of its own name may have one under the name by its whole identity,
// as memories were named before, taken up and written anew at the next listing.
std::shared_ptr<const RememberedFolder> AliasMemory::RecallEarlier(int at, const std::string& hostFolder,
                                                                   std::string key, std::string file) {
  std::string earlierFile = EarlierMemoryName(key, page_);
  StateFolder::Opened opened;
  if (earlierFile == file || state_.Open(earlierFile, kMemoryLimit, opened) != StateFolder::Found::Opened) {
    return RecallOlder(at, hostFolder, std::move(key), std::move(file));
  }
  std::string bytes;
  if (!ReadAll(opened, bytes)) bytes.clear();
  return RememberedFolder::FromBytes(std::move(key), std::move(file), hostFolder, page_, std::move(bytes),
                                     std::move(earlierFile));
}

// A folder without a memory of this format may have one of the format before, named by its
// resolved path: code page 437's, left alone under every other.
std::shared_ptr<const RememberedFolder> AliasMemory::RecallOlder(int at, const std::string& hostFolder,
                                                                 std::string key, std::string file) {
  const auto missing = [&] {
    return std::make_shared<const RememberedFolder>(RememberedFolder::Kind::Missing, std::move(key), std::move(file), hostFolder);
  };
  if (page_.number() != kOlderCodePage) return missing();
  const std::optional<std::string> resolved = Resolved(at, hostFolder);
  if (!resolved) return missing();
  std::string olderFile = Hex(Fnv(*resolved), 16);
  StateFolder::Opened opened;
  if (state_.Open(olderFile, kMemoryLimit, opened) != StateFolder::Found::Opened) return missing();
  std::string bytes;
  if (!ReadAll(opened, bytes)) return missing();
  return RememberedFolder::FromOlder(std::move(key), std::move(file), hostFolder, std::move(olderFile), *resolved,
                                     std::move(bytes));
}

std::vector<std::string> AliasMemory::Assign(int folderFd, const std::string& hostFolder,
                                             const std::vector<std::string>& hostNames) {
  std::shared_ptr<const RememberedFolder> folder = RecallAt(folderFd, hostFolder);
  dosnames::Remembered scratch;
  const dosnames::Remembered* remembered = &folder->For(hostNames, scratch);
  dosnames::ShortNames names = dosnames::AssignShortNames(hostNames, *remembered, page_);
  if (!names.changed || !folder->writable()) return std::move(names.dosNames);
  const StateFolder::Lock lock(state_);
  if (!lock.held()) {
    if (lock.heldElsewhere()) KeepUnsaved(*folder, hostNames, names);
    return std::move(names.dosNames);
  }
  // Another process may have chosen since the first reading: choose again over its choice.
  std::shared_ptr<const RememberedFolder> fresh = RecallAt(folderFd, hostFolder);
  if (fresh->kind() == RememberedFolder::Kind::Missing) {
    if (std::shared_ptr<const RememberedFolder> carried = FromAnotherCodePage(*fresh, hostNames)) fresh = std::move(carried);
  }
  if (fresh != folder && !fresh->SameAs(*folder)) {
    remembered = &fresh->For(hostNames, scratch);
    names = dosnames::AssignShortNames(hostNames, *remembered, page_);
    if (!fresh->writable()) return std::move(names.dosNames);
  }
  // The listing was read before the lock: a file another process added meanwhile, and
  // remembered, is missing from it. A remembered name is forgotten only when its file is gone.
  std::vector<std::string> survivors;
  for (const std::string_view host : names.forgotten) {
    struct stat st;
    if (::fstatat(folderFd, std::string(host).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
      survivors.emplace_back(host);
    }
  }
  if (!survivors.empty()) {
    std::vector<std::string> all = hostNames;
    all.insert(all.end(), survivors.begin(), survivors.end());
    dosnames::ShortNames withSurvivors = dosnames::AssignShortNames(all, *remembered, page_);
    if (withSurvivors.changed) Save(*fresh, all, withSurvivors);
    withSurvivors.dosNames.resize(hostNames.size());
    return std::move(withSurvivors.dosNames);
  }
  if (names.changed) Save(*fresh, hostNames, names);
  return std::move(names.dosNames);
}

// A code page's first memory of a folder starts from the one written last under another.
// Looked for under the lock alone, where a dozen failed opens cost one write, never at a
// look-up of a path.
std::shared_ptr<const RememberedFolder> AliasMemory::FromAnotherCodePage(const RememberedFolder& missing,
                                                                        const std::vector<std::string>& hostNames) {
  std::shared_ptr<const RememberedFolder> latest;
  CodePage latestPage = page_;
  for (const int number : CodePage::Known()) {
    const CodePage other = *CodePage::OfNumber(number);
    if (other == page_) continue;
    std::string file = MemoryName(missing.key(), other);
    StateFolder::Opened opened;
    if (state_.Open(file, kMemoryLimit, opened) != StateFolder::Found::Opened) continue;
    std::string bytes;
    if (!ReadAll(opened, bytes)) continue;
    std::shared_ptr<const RememberedFolder> memory =
        RememberedFolder::FromBytes(missing.key(), std::move(file), missing.hint(), other, std::move(bytes));
    if (memory->kind() != RememberedFolder::Kind::Read) continue;
    if (!latest || memory->writtenAt() > latest->writtenAt()) {
      latest = std::move(memory);
      latestPage = other;
    }
  }
  if (!latest) return nullptr;
  return latest->CarriedOver(latestPage, missing, page_, hostNames);
}

// A memory that cannot be written whole is not written: the one before it stays, and the
// listing keeps the names it chose.
void AliasMemory::Save(const RememberedFolder& folder, const std::vector<std::string>& hostNames,
                       const dosnames::ShortNames& names) {
  if (!prunedOldMemories_) {
    prunedOldMemories_ = true;
    ForgetOldMemories(folder.file());
  }
  cache_.erase(folder.file());
  if (names.remember.empty() && names.holders.empty()) {
    state_.Remove(folder.file());
  } else if (!state_.Write(folder.file(), RememberedFolder::Encode(folder.key(), folder.hint(), page_, hostNames, names))) {
    return;
  }
  if (!folder.olderFile().empty()) state_.Remove(folder.olderFile());
  unsaved_.erase(folder.file());
}

// Another process holds the lock: the names dealt are this process's until its next save.
// That process may deal one of them meanwhile, and one of the two then moves at that save.
void AliasMemory::KeepUnsaved(const RememberedFolder& folder, const std::vector<std::string>& hostNames,
                              const dosnames::ShortNames& names) {
  const std::string bytes = RememberedFolder::Encode(folder.key(), folder.hint(), page_, hostNames, names);
  unsaved_[folder.file()] = {RememberedFolder::FromBytes(folder.key(), folder.file(), folder.hint(), page_, bytes), nullptr, nullptr};
}

// Called under the lock, where no other process is writing: a new memory left half written
// is a writer's that was killed, and goes. Memories not read for a long time go, and beyond
// the most the state folder keeps, the least recently read; a folder merely missing now (an
// unmounted drive) keeps its memory.
void AliasMemory::ForgetOldMemories(const std::string& keep) {
  const int folder = state_.Folder(false);
  if (folder < 0) return;
  const int listed = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
  if (dir == nullptr) {
    if (listed >= 0) ::close(listed);
    return;
  }
  std::vector<std::pair<std::time_t, std::string>> memories;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(".new-")) ::unlinkat(folder, entry->d_name, 0);
    struct stat st;
    if (name.front() == '.' || name == keep || ::fstatat(folder, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode)) {
      continue;
    }
    memories.emplace_back(st.st_mtime, name);
  }
  ::closedir(dir);
  std::sort(memories.begin(), memories.end(), std::greater<>());
  const std::time_t oldest = std::time(nullptr) - kForgetAfter;
  for (std::size_t i = 0; i < memories.size(); ++i) {
    if (i + 1 >= kMostMemories || memories[i].first < oldest) ::unlinkat(folder, memories[i].second.c_str(), 0);
  }
}

}  // namespace platform
