// DOS names and the VFAT-style aliases of host names (see dos_names.h).
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "platform/base/byte_order.h"

namespace platform::dosnames {

namespace {

// Characters DOS allows in a name besides letters, digits and the bytes from 80h.
constexpr std::string_view kSpecials = "!#$%&'()-@^_`{}~";

bool Allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || static_cast<unsigned char>(c) >= 0x80 ||
         kSpecials.find(c) != std::string_view::npos;
}

bool AllAllowed(std::string_view text) { return std::all_of(text.begin(), text.end(), Allowed); }

// What the code page shows for a byte it leaves undefined.
constexpr char32_t kUndefined = U'\uFFFD';

// The 11-character blank-padded form of a name or pattern: `*` fills the rest of its part
// with `?`.
std::array<char, 11> Padded(std::string_view name) {
  std::array<char, 11> out;
  out.fill(' ');
  const std::size_t dot = name.find('.');
  const auto pad = [&out](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (part[i] == '*') {
        std::fill(out.begin() + static_cast<std::ptrdiff_t>(at + i), out.begin() + static_cast<std::ptrdiff_t>(at + width), '?');
        return;
      }
      out[at + i] = part[i];
    }
  };
  pad(name.substr(0, dot), 0, 8);
  if (dot != std::string_view::npos) pad(name.substr(dot + 1), 8, 3);
  return out;
}

// One character of a host name at `at`: its length in bytes (1 for a byte that is not
// UTF-8) and the DOS byte it is in a name, upper case, or 0 when the code page lacks it or
// DOS refuses it. Blanks and periods come back as themselves.
struct HostChar {
  std::size_t length;
  char dos;
};

HostChar NextHostChar(std::string_view name, std::size_t at, CodePage page) {
  const auto lead = static_cast<unsigned char>(name[at]);
  if (lead < 0x80) {
    const char c = lead >= 'a' && lead <= 'z' ? static_cast<char>(lead - 'a' + 'A') : name[at];
    return {1, c == ' ' || c == '.' || Allowed(c) ? c : '\0'};
  }
  std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > name.size()) return {1, '\0'};
  char32_t ch = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(name[at + i]);
    if ((next & 0xC0) != 0x80) return {1, '\0'};
    ch = (ch << 6) | (next & 0x3Fu);
  }
  // Only a character the table draws as itself: a look-alike would not come back as the
  // same host name.
  const std::optional<std::uint8_t> code = page.Byte(ch);
  if (!code || *code < 0x80 || page.Character(*code) != ch) return {length, '\0'};
  return {length, static_cast<char>(page.Upper(*code))};
}

std::string_view WithoutTrailingPeriods(std::string_view name) {
  const std::size_t last = name.find_last_not_of('.');
  return last == std::string_view::npos ? std::string_view() : name.substr(0, last + 1);
}

// What of a host name its alias keeps, as "BASE" or "BASE.EXT": up to 6 characters of the
// base (never none) and up to 3 of the extension, upper case, blanks and periods dropped, `_`
// for each character the code page lacks or DOS refuses. Names with the same stem share the ~N.
class AliasStem {
 public:
  AliasStem(std::string_view hostName, CodePage page) {
    std::string_view name = WithoutTrailingPeriods(hostName);
    const std::size_t first = name.find_first_not_of('.');
    name = first == std::string_view::npos ? std::string_view() : name.substr(first);
    const std::size_t dot = name.rfind('.');
    Keep(name.substr(0, dot), 6, page);
    if (size_ == 0) text_[size_++] = '_';
    baseSize_ = size_;
    if (dot != std::string_view::npos) {
      text_[size_++] = '.';
      Keep(name.substr(dot + 1), 3, page);
      if (size_ == baseSize_ + 1) --size_;  // nothing of the extension was kept
    }
  }
  std::string_view text() const { return {text_.data(), size_}; }
  std::string_view base() const { return text().substr(0, baseSize_); }
  std::string_view ext() const { return size_ > baseSize_ ? text().substr(baseSize_ + 1u) : std::string_view(); }

 private:
  void Keep(std::string_view part, std::size_t limit, CodePage page) {
    const std::size_t end = size_ + limit;
    for (std::size_t i = 0; i < part.size() && size_ < end;) {
      const HostChar c = NextHostChar(part, i, page);
      i += c.length;
      if (c.dos == ' ' || c.dos == '.') continue;
      text_[size_++] = c.dos == '\0' ? '_' : c.dos;
    }
  }

  std::array<char, 10> text_;
  std::uint8_t size_ = 0;
  std::uint8_t baseSize_ = 0;
};

// BASE~N.EXT with as much of the base as leaves room for ~N; "" when ~N alone fills more than
// the eight characters of a base (N past 9,999,999): such a file gets no name.
std::string AliasCandidate(const AliasStem& stem, unsigned n) {
  const std::string digits = std::to_string(n);
  if (digits.size() > 7) return {};
  std::string alias(stem.base().substr(0, 8 - 1 - digits.size()));
  alias.push_back('~');
  alias.append(digits);
  if (!stem.ext().empty()) {
    alias.push_back('.');
    alias.append(stem.ext());
  }
  return alias;
}

// The finaliser of splitmix64: every bit of the result depends on every bit of the word.
constexpr std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// A name of at most 12 bytes (every DOS name, and every alias stem) packed into three words,
// for the large tables of a folder's assignment: no string per entry and a cheap hash. No
// DOS name holds a NUL, so the padding keeps names apart.
class PackedName {
 public:
  PackedName() = default;  // no name: every DOS name holds a character
  explicit PackedName(std::string_view name) {
    char bytes[12] = {};
    std::memcpy(bytes, name.data(), std::min(name.size(), sizeof bytes));
    std::memcpy(words_.data(), bytes, sizeof bytes);
  }
  // Word by word: a compare of the whole array would be a call to memcmp.
  bool operator==(const PackedName& other) const {
    return words_[0] == other.words_[0] && words_[1] == other.words_[1] && words_[2] == other.words_[2];
  }
  bool empty() const { return (words_[0] | words_[1] | words_[2]) == 0; }
  // The words folded and mixed, so that names differing in one character land far apart.
  std::size_t Hash() const {
    return static_cast<std::size_t>(
        Mix((static_cast<std::uint64_t>(words_[0]) | static_cast<std::uint64_t>(words_[1]) << 32) ^
            (static_cast<std::uint64_t>(words_[2]) * 0x9E3779B97F4A7C15ull)));
  }

 private:
  // Three words rather than two of unequal size: a table's entry then packs without padding.
  std::array<std::uint32_t, 3> words_{};
};

struct PackedNameHash {
  std::size_t operator()(const PackedName& name) const { return name.Hash(); }
};

// A set of packed names, open-addressed in 12-byte slots: the aliases of a folder of 100,000
// files fit in a megabyte.
class NameSet {
 public:
  explicit NameSet(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected + expected / 4 + 1) capacity *= 2;
    mask_ = capacity - 1;
    slots_.resize(capacity);
  }
  // False when the name was there already.
  bool Insert(const PackedName& name) {
    // Grown before it is four fifths full, so that a probe stays short.
    if ((size_ + 1) * 5 > slots_.size() * 4) Grow();
    for (std::size_t i = name.Hash() & mask_;; i = (i + 1) & mask_) {
      if (slots_[i] == name) return false;
      if (slots_[i].empty()) {
        slots_[i] = name;
        ++size_;
        return true;
      }
    }
  }

 private:
  void Grow() {
    std::vector<PackedName> old = std::move(slots_);
    slots_.assign(old.size() * 2, PackedName());
    mask_ = slots_.size() - 1;
    size_ = 0;
    for (const PackedName& name : old) {
      if (!name.empty()) Insert(name);
    }
  }

  std::vector<PackedName> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

// Which host name of a listing holds each DOS name: an open-addressing table of 8-byte slots,
// a tag of the name's hash beside the holder's place in the listing, so that the names of a
// folder of 100,000 files fit in a megabyte; a name itself is compared only where the tags
// agree.
class HolderTable {
 public:
  class Slot {
   public:
    std::uint32_t holder() const { return place_ - 1; }
    void SetHolder(std::uint32_t place) { place_ = place + 1; }

   private:
    friend class HolderTable;
    std::uint32_t tag_ = 0;
    std::uint32_t place_ = 0;  // 0: an empty slot
  };

  explicit HolderTable(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity < expected + expected / 4 + 1) capacity *= 2;
    mask_ = capacity - 1;
    slots_.resize(capacity);
  }
  // The slot of a name that has a holder already, or nullptr once `place` was made its
  // holder. `same(place)` says whether the name at that place is this one.
  template <typename Same>
  Slot* Claim(std::size_t hash, std::uint32_t place, const Same& same) {
    const auto tag = static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.place_ == 0) {
        slot.tag_ = tag;
        slot.SetHolder(place);
        return nullptr;
      }
      if (slot.tag_ == tag && same(slot.holder())) return &slot;
    }
  }

 private:
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

char Upper(char c, CodePage page) { return static_cast<char>(page.Upper(static_cast<std::uint8_t>(c))); }

std::string Upper(std::string_view text, CodePage page) {
  std::string out(text);
  for (char& c : out) c = Upper(c, page);
  return out;
}

std::string HostNameOf(std::string_view dosName, CodePage page) { return page.Text(dosName); }

bool IsShortName(std::string_view upper) {
  const std::size_t dot = upper.find('.');
  const std::string_view base = upper.substr(0, dot);
  if (base.empty() || base.size() > 8 || !AllAllowed(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = upper.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && AllAllowed(ext);
}

bool NamesDevice(std::string_view upper) {
  const std::string_view base = upper.substr(0, upper.find('.'));
  if (base.size() == 3) return base == "CON" || base == "PRN" || base == "AUX" || base == "NUL";
  if (base.size() != 4) return false;
  const std::string_view kind = base.substr(0, 3);
  const char unit = base[3];
  return (kind == "COM" && unit >= '1' && unit <= '4') || (kind == "LPT" && unit >= '1' && unit <= '3');
}

TypedName CanonicalName(std::string_view component, CodePage page) {
  const std::size_t end = component.find_last_not_of(' ');
  if (end == std::string_view::npos) return {Typed::Bad, {}};
  const std::string upper = Upper(component.substr(0, end + 1), page);
  const std::size_t dot = upper.find('.');
  if (dot == 0 || (dot != std::string::npos && upper.find('.', dot + 1) != std::string::npos)) {
    return {Typed::Bad, {}};
  }
  std::string base = upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
  const bool pattern = upper.find_first_of("*?") != std::string::npos;
  const auto fits = [pattern, page](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [pattern, page](char c) {
      return (Allowed(c) && page.Character(static_cast<std::uint8_t>(c)) != kUndefined) ||
             (pattern && (c == '*' || c == '?'));
    });
  };
  if (!fits(base) || !fits(ext)) return {Typed::Bad, {}};
  // DOS cuts an over-long base or extension without a word.
  if (base.size() > 8) base.resize(8);
  if (ext.size() > 3) ext.resize(3);
  if (!ext.empty()) {
    base.push_back('.');
    base.append(ext);
  }
  return {pattern ? Typed::Pattern : Typed::Name, std::move(base)};
}

Pattern::Pattern(std::string_view pattern) : mask_(Padded(pattern)) {
  all_ = std::all_of(mask_.begin(), mask_.end(), [](char c) { return c == '?'; });
}

bool Pattern::Matches(std::string_view dosName) const {
  if (all_) return true;
  const std::array<char, 11> name = Padded(dosName);
  for (std::size_t i = 0; i < 11; ++i) {
    if (mask_[i] != '?' && mask_[i] != name[i]) return false;
  }
  return true;
}

bool MatchesPattern(std::string_view dosName, std::string_view pattern) { return Pattern(pattern).Matches(dosName); }

std::optional<std::string> PlainName(std::string_view hostName, CodePage page) {
  const std::string_view name = WithoutTrailingPeriods(hostName);
  // 12 characters of at most 3 bytes each.
  if (name.empty() || name.size() > 36 || name.front() == '.') return std::nullopt;
  std::string plain;
  plain.reserve(12);
  for (std::size_t i = 0; i < name.size();) {
    const HostChar c = NextHostChar(name, i, page);
    if (c.dos == '\0' || c.dos == ' ' || plain.size() == 12) return std::nullopt;
    plain.push_back(c.dos);
    i += c.length;
  }
  if (!IsShortName(plain) || NamesDevice(plain)) return std::nullopt;
  return plain;
}

// Stored in memories: never to change.
std::uint64_t NameFingerprint(std::string_view hostName) {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ hostName.size();
  std::size_t at = 0;
  for (; at + 8 <= hostName.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, hostName.data() + at, sizeof word);
    hash = Mix(hash ^ word);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, hostName.data() + at, hostName.size() - at);
  return Mix(hash ^ tail);
}

std::uint64_t HoldersDigest(const std::vector<std::uint64_t>& fingerprints) {
  std::uint64_t sum = 0;
  for (const std::uint64_t fingerprint : fingerprints) sum += Mix(fingerprint + 0x632BE59BD9B4E019ull);
  return sum;
}

namespace {

// A remembered alias of a host name still listed: (its pair's place in the memory, the host
// name's place in the listing).
using Match = std::pair<std::uint32_t, std::uint32_t>;
using Pairs = std::vector<std::pair<std::string_view, std::string_view>>;

// The pairs that the walk beside the listing did not meet in place, looked up by host name
// among the host names it left unmatched; the matches then go back into the memory's order.
// What is left of them names the remembered host names the folder no longer holds.
void MatchLeftover(const std::vector<std::string>& hostNames, const Pairs& pairs,
                   const std::vector<std::uint32_t>& leftover, const std::vector<std::uint32_t>& unmatched,
                   std::vector<Match>& matches, std::vector<std::string_view>& forgotten) {
  tsl::robin_map<std::string_view, std::uint32_t, NameHash, std::equal_to<std::string_view>,
                 std::allocator<std::pair<std::string_view, std::uint32_t>>, true>
      rest;
  rest.reserve(leftover.size());
  for (const std::uint32_t k : leftover) rest.try_emplace(pairs[k].first, k);  // of one host name, the first
  std::vector<char> met(pairs.size(), 0);
  for (const auto& [k, i] : matches) met[k] = 1;
  const std::size_t inPlace = matches.size();
  for (const std::uint32_t i : unmatched) {
    const auto it = rest.find(hostNames[i]);
    if (it == rest.end() || met[it->second]) continue;
    met[it->second] = 1;
    matches.emplace_back(it->second, i);
  }
  if (matches.size() != inPlace) std::sort(matches.begin(), matches.end());
  // A second pair of a host name that is there is no file gone.
  tsl::robin_set<std::string_view, NameHash> gone;
  for (const std::uint32_t k : leftover) {
    if (!met[k]) gone.insert(pairs[k].first);
  }
  if (!gone.empty()) {
    for (const auto& [k, i] : matches) gone.erase(hostNames[i]);
    forgotten.assign(gone.begin(), gone.end());
  }
}

// The remembered aliases of the host names still there, in the memory's order; the
// remembered host names the folder no longer holds go to `forgotten`. The memory holds the
// pairs in the order the folder listed them, which a folder mostly keeps: walked beside the
// listing, most match in place (a pair whose file went is stepped over), and only the rest
// are looked up.
std::vector<Match> MatchRemembered(const std::vector<std::string>& hostNames, const Pairs& pairs,
                                   std::vector<std::string_view>& forgotten) {
  std::vector<Match> matches;
  if (pairs.empty()) return matches;
  std::vector<std::uint32_t> unmatched;
  std::vector<std::uint32_t> leftover;  // pairs not met in place
  std::size_t p = 0;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (p + 1 < pairs.size() && hostNames[i] != pairs[p].first && hostNames[i] == pairs[p + 1].first) {
      leftover.push_back(static_cast<std::uint32_t>(p++));
    }
    if (p < pairs.size() && hostNames[i] == pairs[p].first) {
      matches.emplace_back(static_cast<std::uint32_t>(p++), static_cast<std::uint32_t>(i));
    } else {
      unmatched.push_back(static_cast<std::uint32_t>(i));
    }
  }
  for (; p < pairs.size(); ++p) leftover.push_back(static_cast<std::uint32_t>(p));
  if (!leftover.empty()) MatchLeftover(hostNames, pairs, leftover, unmatched, matches, forgotten);
  return matches;
}

// A folder's assignment in the making, index for index with the host names.
struct Deal {
  enum Kind : std::uint8_t {
    kOpen,      // not dealt yet
    kFixed,     // keeps its remembered alias
    kPlain,     // holds its plain name
    kAliased,   // gets a ~N
    kUnnamed,   // no ~N is left for it
  };

  Deal(const std::vector<std::string>& names, std::vector<std::string>& dealt)
      : hostNames(names), dosNames(dealt), kind(names.size(), kOpen) {
    dosNames.resize(names.size());
  }

  void Alias(std::size_t i) {
    kind[i] = kAliased;
    aliased.push_back(i);
  }
  // The slot of the host name that holds i's DOS name already, or nullptr once i holds it.
  HolderTable::Slot* Claim(HolderTable& owner, std::size_t i) const {
    return owner.Claim(PackedName(dosNames[i]).Hash(), static_cast<std::uint32_t>(i),
                       [&](std::uint32_t other) { return dosNames[other] == dosNames[i]; });
  }

  const std::vector<std::string>& hostNames;
  std::vector<std::string>& dosNames;
  std::vector<Kind> kind;
  std::vector<std::size_t> aliased;  // the host names that get a ~N
};

// The plain names of the host names that keep no remembered alias, where they have one; those
// without one get an alias. Returns how many took a plain name.
std::size_t TakePlainNames(Deal& deal, const std::vector<Match>& matches, CodePage page) {
  for (const auto& [k, i] : matches) deal.kind[i] = Deal::kFixed;
  std::size_t plainCount = 0;
  for (std::size_t i = 0; i < deal.hostNames.size(); ++i) {
    if (deal.kind[i] == Deal::kFixed) continue;
    if (std::optional<std::string> plain = PlainName(deal.hostNames[i], page)) {
      deal.dosNames[i] = std::move(*plain);
      deal.kind[i] = Deal::kPlain;
      ++plainCount;
    } else {
      deal.Alias(i);
    }
  }
  return plainCount;
}

// The remembered aliases take their names in the memory's order: of two pairs of one DOS
// name the first is in force, the other host name gets an alias. Returns, where the memory
// names any, which of them yield to the host name whose plain name they now are.
std::vector<char> ClaimRemembered(Deal& deal, HolderTable& owner, const std::vector<Match>& matches,
                                  const Remembered& remembered) {
  std::vector<char> yields;
  if (!remembered.yielding.empty()) yields.resize(deal.hostNames.size(), 0);
  for (const auto& [k, i] : matches) {
    deal.dosNames[i] = remembered.aliases[k].second;
    if (!yields.empty()) yields[i] = remembered.yielding.contains(deal.hostNames[i]);
    if (deal.Claim(owner, i) != nullptr) deal.Alias(i);
  }
  return yields;
}

// Whether plain name i takes its DOS name from the host name holding it. A remembered alias
// beats a newcomer whose plain name it is; one that the upgrade upper-cased yields to the host
// name that held that plain name before. Of names that differ only in case, the one that held
// the name keeps it, else the byte-smallest.
bool TakesFrom(const Deal& deal, std::size_t i, std::uint32_t holder, const std::vector<char>& yields,
               const std::vector<std::uint64_t>& heldBefore) {
  if (deal.kind[holder] == Deal::kFixed) return !yields.empty() && yields[holder];
  const auto held = [&](std::size_t at) {
    return std::binary_search(heldBefore.begin(), heldBefore.end(), NameFingerprint(deal.hostNames[at]));
  };
  const bool iHeld = held(i);
  const bool holderHeld = held(holder);
  return iHeld != holderHeld ? iHeld : deal.hostNames[i] < deal.hostNames[holder];
}

// The plain names take theirs after the remembered aliases, in listing order; of two that want
// one name the loser gets an alias.
void ClaimPlainNames(Deal& deal, HolderTable& owner, const std::vector<char>& yields,
                     const std::vector<std::uint64_t>& heldBefore) {
  for (std::size_t i = 0; i < deal.hostNames.size(); ++i) {
    if (deal.kind[i] != Deal::kPlain) continue;
    HolderTable::Slot* const slot = deal.Claim(owner, i);
    if (slot == nullptr) continue;
    const std::uint32_t holder = slot->holder();
    if (TakesFrom(deal, i, holder, yields, heldBefore)) {
      deal.Alias(holder);
      slot->SetHolder(static_cast<std::uint32_t>(i));
    } else {
      deal.Alias(i);
    }
  }
}

// BASE~N.EXT for every host name that gets an alias, in byte order of the host names, with
// the lowest N that no name of the folder holds.
void NumberAliases(Deal& deal, CodePage page) {
  const std::vector<std::size_t>& aliased = deal.aliased;
  // Every alias holds a '~', so only the names that hold one can stand in an alias's way.
  NameSet taken(2 * aliased.size());
  // Every plain name and remembered alias, in listing order (a loser's plain name is its
  // winner's, a newcomer's that a remembered alias beat is that alias).
  for (const std::string& name : deal.dosNames) {
    if (name.find('~') != std::string::npos) taken.Insert(PackedName(name));
  }
  // The stems are taken in listing order, where the names lie one after another in memory;
  // taken in byte order, every name would be a cache miss.
  std::vector<AliasStem> stems;
  stems.reserve(aliased.size());
  for (std::size_t index : aliased) stems.emplace_back(deal.hostNames[index], page);
  const std::vector<std::size_t> places = PlacesInByteOrder(aliased, deal.hostNames);
  // The next N to try for each stem, so that a folder of many similar long names costs one
  // probe per name instead of a search from ~1 each time.
  tsl::robin_map<PackedName, unsigned, PackedNameHash> nextNumber;
  for (std::size_t place : places) {
    const std::size_t index = aliased[place];
    const AliasStem& stem = stems[place];
    unsigned& n = nextNumber[PackedName(stem.text())];
    if (n == 0) n = 1;
    std::string candidate = AliasCandidate(stem, n);
    while (!candidate.empty() && !taken.Insert(PackedName(candidate))) candidate = AliasCandidate(stem, ++n);
    if (candidate.empty()) deal.kind[index] = Deal::kUnnamed;  // neither listed nor remembered
    ++n;
    deal.dosNames[index] = std::move(candidate);
  }
}

// The fingerprints of the host names that hold their plain names, in listing order.
std::vector<std::uint64_t> PlainHolders(const Deal& deal, std::size_t plainCount) {
  std::vector<std::uint64_t> holders;
  holders.reserve(plainCount);
  for (std::size_t i = 0; i < deal.hostNames.size(); ++i) {
    if (deal.kind[i] == Deal::kPlain) holders.push_back(NameFingerprint(deal.hostNames[i]));
  }
  return holders;
}

bool SameHolders(const std::vector<std::uint64_t>& holders, const std::vector<std::uint64_t>& remembered) {
  return holders.size() == remembered.size() && HoldersDigest(holders) == HoldersDigest(remembered);
}

// What the folder is to remember: the aliases in listing order, so that the memory file is
// written reading the names one after another, and the holders sorted.
void Remember(const Deal& deal, std::size_t fixedCount, std::vector<std::uint64_t>&& holders, ShortNames& result) {
  result.remember.reserve(fixedCount + deal.aliased.size());
  for (std::size_t i = 0; i < deal.hostNames.size(); ++i) {
    if (deal.kind[i] == Deal::kFixed || deal.kind[i] == Deal::kAliased) result.remember.push_back(i);
  }
  std::sort(holders.begin(), holders.end());
  result.holders = std::move(holders);
}

}  // namespace

ShortNames AssignShortNames(const std::vector<std::string>& hostNames, const Remembered& remembered, CodePage page) {
  ShortNames result;
  Deal deal(hostNames, result.dosNames);
  const std::vector<Match> matches = MatchRemembered(hostNames, remembered.aliases, result.forgotten);
  const std::size_t plainCount = TakePlainNames(deal, matches, page);
  // A DOS name -> the host name holding it: the remembered aliases first, then the plain names.
  HolderTable owner(matches.size() + plainCount);
  const std::vector<char> yields = ClaimRemembered(deal, owner, matches, remembered);
  ClaimPlainNames(deal, owner, yields, remembered.holders);
  if (!deal.aliased.empty()) NumberAliases(deal, page);

  std::vector<std::uint64_t> holders = PlainHolders(deal, plainCount);
  result.changed = !result.forgotten.empty() || !deal.aliased.empty() || !SameHolders(holders, remembered.holders) ||
                   remembered.rewrite;
  if (result.changed) Remember(deal, matches.size(), std::move(holders), result);
  return result;
}

std::string NumberedAlias(std::string_view hostName, unsigned n, CodePage page) {
  return AliasCandidate(AliasStem(hostName, page), n);
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames, CodePage page) {
  return AssignShortNames(hostNames, Remembered(), page).dosNames;
}

}  // namespace platform::dosnames
