// DOS names: the characters DOS allows, the canonical 8.3 form of a typed name, the FCB-style
// pattern match of DOS's directory search, and the VFAT-style short aliases that give every
// host name of a folder a unique DOS name, the same one for the same folder content.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dosnames {

char Upper(char c);
std::string Upper(std::string_view text);

// Whether an upper-case text is a DOS 8.3 name: 1 to 8 allowed characters, optionally a
// period and 1 to 3 more.
bool IsShortName(std::string_view upper);

enum class Typed { Name, Pattern, Bad };
// The canonical form of one typed path component: upper case, trailing blanks dropped, the
// base cut to 8 characters and the extension to 3 as DOS 6 cuts them. `*` and `?` make it a
// Pattern (kept as typed); a character DOS refuses, a second period or an empty base makes it
// Bad. "." and ".." are not components here (the path parser takes them).
struct TypedName {
  Typed kind;
  std::string name;
};
TypedName CanonicalName(std::string_view component);

// DOS's directory-search match: name and pattern in their 11-character blank-padded form,
// `?` matching any character (a padding blank too) and `*` filling its part with `?`.
class Pattern {
 public:
  explicit Pattern(std::string_view pattern);
  bool Matches(std::string_view dosName) const;
  bool MatchesAll() const { return all_; }

 private:
  std::array<char, 11> mask_;
  bool all_;
};
bool MatchesPattern(std::string_view dosName, std::string_view pattern);

// The DOS names of a folder's host names, index for index: a host name that is an 8.3 name
// once upper-cased keeps that form (the byte-smallest of names differing only in case wins);
// every other gets BASE~N.EXT, N counted per base and extension in byte order of the host
// names, skipping names already taken. Linear apart from one sort of the aliased names.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames);

// The short name a host name keeps without a folder to compare with, when it has one.
bool KeepsOwnName(std::string_view hostName);

}  // namespace platform::dosnames
