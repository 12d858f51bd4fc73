// DOS names: the characters DOS allows, the canonical 8.3 form of a typed name, the FCB-style
// pattern match of DOS's directory search, and the VFAT-style short aliases that give every
// host name of a folder a unique DOS name. DOS names are bytes of the DOS code page; host names
// are UTF-8, and a character the code page holds is the same character on both sides.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tsl/robin_map.h>
#include <tsl/robin_set.h>

#include "platform/base/code_page.h"

namespace platform::dosnames {

// Upper case as DOS takes names under a code page (CodePage::Upper): a-z, the letters whose
// capital the code page holds (437's e acute 82h -> 90h, ...), and those that have none there
// to their unaccented ASCII capital (437's a grave 85h -> A); every other byte stays.
char Upper(char c, CodePage page);
std::string Upper(std::string_view text, CodePage page);

// The host name (UTF-8) that a DOS name stands for when DOS makes a file of that name.
std::string HostNameOf(std::string_view dosName, CodePage page);

// Whether an upper-case text is a DOS 8.3 name: 1 to 8 allowed characters, optionally a
// period and 1 to 3 more.
bool IsShortName(std::string_view upper);

// Whether an upper-case 8.3 name is a DOS device's: CON, PRN, AUX, NUL, COM1 to COM4 or LPT1
// to LPT3, with any extension or none. DOS takes such a name for the device in every folder,
// so no file can bear it.
bool NamesDevice(std::string_view upper);

enum class Typed { Name, Pattern, Bad };
// The canonical form of one typed path component: upper case, trailing blanks dropped, the
// base cut to 8 characters and the extension to 3 as DOS 6 cuts them. `*` and `?` make it a
// Pattern (kept as typed); a character DOS refuses or the code page leaves undefined (it names
// no host character), a second period or an empty base makes it Bad. "." and ".." are not
// components here (the path parser takes them).
struct TypedName {
  Typed kind;
  std::string name;
};
TypedName CanonicalName(std::string_view component, CodePage page);

// DOS's directory-search match: name and pattern in their 11-character blank-padded form,
// `?` matching any character (a padding blank too) and `*` filling its part with `?`.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);
  bool Matches(std::string_view dosName) const;

 private:
  std::array<char, 11> mask_;
  bool all_;
};
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

// The 8.3 name a host name is: its characters upper-cased into the code page, trailing
// periods dropped; nothing when a character the code page lacks or DOS refuses, a leading
// period, a blank or a second period stands in the way, or when the name is a device's.
std::optional<std::string> PlainName(std::string_view hostName, CodePage page);

// A 64-bit fingerprint of a host name. The host names that hold their plain names are kept as
// their fingerprints, sorted (a look-up is a binary search), with an order-free digest of them
// that tells whether a listing, whose own come in listing order, holds the same set.
std::uint64_t NameFingerprint(std::string_view hostName);
std::uint64_t HoldersDigest(const std::vector<std::uint64_t>& fingerprints);

// A table of names by name, hashed by NameFingerprint, which keeps each name's hash beside it
// so that a probe compares names only where the hashes agree.
struct NameHash {
  std::size_t operator()(std::string_view name) const { return NameFingerprint(name); }
};
using NameTable = tsl::robin_map<std::string_view, std::string_view, NameHash, std::equal_to<std::string_view>,
                                 std::allocator<std::pair<std::string_view, std::string_view>>, true>;
// What a folder remembers of its last listing.
struct Remembered {
  // (host name, alias), in the order the folder listed them.
  std::vector<std::pair<std::string_view, std::string_view>> aliases;
  // Host names whose aliases the upgrade of an older memory upper-cased anew: such an alias
  // yields to a host name whose plain name it now is, since that one held the name before.
  tsl::robin_set<std::string_view> yielding;
  std::vector<std::uint64_t> holders;  // fingerprints of the plain names' holders, sorted
  bool rewrite = false;  // an older memory's: to be written again whatever the listing
};

struct ShortNames {
  std::vector<std::string> dosNames;  // index for index with the host names
  // What a folder must remember so that no name moves later, filled only when changed: the
  // aliases as indices of the host names (and their DOS names) in listing order, every BASE~N
  // and every alias a remembered one kept, and the holders of the plain names (sorted).
  std::vector<std::size_t> remember;
  std::vector<std::uint64_t> holders;
  bool changed = false;  // what to remember differs from what was remembered
  // Remembered host names the folder no longer holds (so they are left out of remember).
  std::vector<std::string_view> forgotten;
};

// The DOS names of a folder's host names. A remembered alias of a host name that is still
// there stays; a host name whose plain name (PlainName) no remembered alias holds takes it,
// and of several wanting one plain name the remembered holder keeps it (when none is, the
// byte-smallest: the upper-case one); every other gets BASE~N.EXT with the lowest N free for
// its base and extension, in byte order of the host names. With nothing remembered this is
// the whole folder's first assignment. Linear apart from one sort of the names that get a ~N.
// The remembered aliases are names of the same code page.
// A host name that would need a ~N past 9,999,999 (no base of eight characters holds it) gets
// no DOS name: "", left out of listings.
ShortNames AssignShortNames(const std::vector<std::string>& hostNames, const Remembered& remembered, CodePage page);
std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames, CodePage page);
// The alias with the number N that AssignShortNames gives a host name whose turn it is; "" for
// an N past 9,999,999.
std::string NumberedAlias(std::string_view hostName, unsigned n, CodePage page);

}  // namespace platform::dosnames
