// DOS names and the VFAT-style aliases of host names (see dos_names.h).
#include "platform/dos/dos_names.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace platform::dosnames {

namespace {

// Characters DOS allows in a name besides letters and digits. Bytes above 127 are refused:
// the host names are UTF-8, so a code page 437 byte could never name a host file.
constexpr std::string_view kSpecials = "!#$%&'()-@^_`{}~";

bool Allowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         kSpecials.find(c) != std::string_view::npos;
}

bool AllAllowed(std::string_view text) { return std::all_of(text.begin(), text.end(), Allowed); }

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

// The characters a host name part keeps in an alias: upper case, blanks and periods dropped,
// anything DOS refuses as `_` (one for each UTF-8 character).
std::string AliasPart(std::string_view part, std::size_t limit) {
  std::string out;
  for (std::size_t i = 0; i < part.size() && out.size() < limit; ++i) {
    const auto byte = static_cast<unsigned char>(part[i]);
    if (part[i] == ' ' || part[i] == '.') continue;
    if (byte >= 0x80 && byte < 0xC0) continue;  // a UTF-8 continuation byte
    const char c = Upper(part[i]);
    out.push_back(Allowed(c) ? c : '_');
  }
  return out;
}

struct AliasParts {
  std::string base;  // up to 6 characters, never empty
  std::string ext;   // up to 3 characters
};

AliasParts SplitForAlias(std::string_view hostName) {
  const std::size_t first = hostName.find_first_not_of('.');
  const std::string_view name = first == std::string_view::npos ? std::string_view() : hostName.substr(first);
  const std::size_t dot = name.rfind('.');
  AliasParts parts;
  parts.base = AliasPart(name.substr(0, dot), 6);
  if (dot != std::string_view::npos) parts.ext = AliasPart(name.substr(dot + 1), 3);
  if (parts.base.empty()) parts.base.assign(1, '_');
  return parts;
}

std::string AliasCandidate(const AliasParts& parts, unsigned n) {
  const std::string digits = std::to_string(n);
  const std::size_t keep = std::min(parts.base.size(), 8 - 1 - digits.size());
  std::string alias(parts.base, 0, keep);
  alias.push_back('~');
  alias.append(digits);
  if (!parts.ext.empty()) {
    alias.push_back('.');
    alias.append(parts.ext);
  }
  return alias;
}

}  // namespace

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = Upper(c);
  return out;
}

bool IsShortName(std::string_view upper) {
  const std::size_t dot = upper.find('.');
  const std::string_view base = upper.substr(0, dot);
  if (base.empty() || base.size() > 8 || !AllAllowed(base)) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view ext = upper.substr(dot + 1);
  return !ext.empty() && ext.size() <= 3 && AllAllowed(ext);
}

TypedName CanonicalName(std::string_view component) {
  const std::size_t end = component.find_last_not_of(' ');
  if (end == std::string_view::npos) return {Typed::Bad, {}};
  const std::string upper = Upper(component.substr(0, end + 1));
  const std::size_t dot = upper.find('.');
  if (dot == 0 || (dot != std::string::npos && upper.find('.', dot + 1) != std::string::npos)) {
    return {Typed::Bad, {}};
  }
  std::string base = upper.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
  const bool pattern = upper.find_first_of("*?") != std::string::npos;
  const auto fits = [pattern](std::string_view part) {
    return std::all_of(part.begin(), part.end(),
                       [pattern](char c) { return Allowed(c) || (pattern && (c == '*' || c == '?')); });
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

bool KeepsOwnName(std::string_view hostName) { return IsShortName(Upper(hostName)); }

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames) {
  const std::size_t count = hostNames.size();
  std::vector<std::string> dosNames(count);
  std::unordered_map<std::string, std::size_t> owner;  // a kept short name -> its host name
  owner.reserve(count);
  std::vector<std::size_t> aliased;
  for (std::size_t i = 0; i < count; ++i) {
    if (hostNames[i].size() > 12) {  // too long for 8.3: no need to look closer
      aliased.push_back(i);
      continue;
    }
    std::string upper = Upper(hostNames[i]);
    if (!IsShortName(upper)) {
      aliased.push_back(i);
      continue;
    }
    auto [it, inserted] = owner.try_emplace(std::move(upper), i);
    if (inserted) continue;
    // Names that differ only in case: the byte-smallest keeps the short name.
    std::size_t loser = i;
    if (hostNames[i] < hostNames[it->second]) std::swap(loser, it->second);
    aliased.push_back(loser);
  }
  std::unordered_set<std::string> taken;
  taken.reserve(owner.size() + aliased.size());
  for (auto& [name, index] : owner) {
    dosNames[index] = name;
    if (!aliased.empty()) taken.insert(name);
  }
  if (aliased.empty()) return dosNames;

  std::sort(aliased.begin(), aliased.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  // The next N to try for each base and extension, so that a folder of many similar long
  // names costs one probe per name instead of a search from ~1 each time.
  std::unordered_map<std::string, unsigned> nextNumber;
  nextNumber.reserve(aliased.size());
  for (std::size_t index : aliased) {
    const AliasParts parts = SplitForAlias(hostNames[index]);
    std::string key = parts.base;
    key.push_back('.');
    key.append(parts.ext);
    unsigned& n = nextNumber[key];
    if (n == 0) n = 1;
    std::string alias = AliasCandidate(parts, n);
    while (!taken.insert(alias).second) alias = AliasCandidate(parts, ++n);
    ++n;
    dosNames[index] = std::move(alias);
  }
  return dosNames;
}

}  // namespace platform::dosnames
