// Fuzz target of the dealing of DOS names, in memory: for any listing and any memory the
// parser lets through (remembered pairs, holders of plain names, aliases that yield), every
// host name gets a valid 8.3 name that names no device, no two alike as DOS sees them, a
// remembered pair of a listed host keeps its name, a plain name nobody else wants is its
// host's; and what the dealing says to remember, dealt over at the next listing (some names
// gone, others new), moves no name that stays.
// The input is tokens separated by '/': a byte of flags, then a host name, and after a ':'
// the alias it is remembered with. The input's length picks the code page.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_names.h"

namespace {

using fuzz_support::Check;
using platform::CodePage;
namespace dosnames = platform::dosnames;

enum Flag : std::uint8_t {
  kListed = 1,       // in the first listing
  kRemembered = 2,   // remembered with its alias
  kHolder = 4,       // held its plain name at the listing before
  kYielding = 8,     // its alias was upper-cased anew by an upgrade
  kGone = 16,        // not in the second listing
  kNew = 32,         // in the second listing
};

struct Token {
  std::uint8_t flags;
  std::string host;
  std::string alias;
};

std::vector<Token> Tokens(std::string_view input) {
  std::vector<Token> tokens;
  while (!input.empty() && tokens.size() < 64) {
    const std::size_t end = input.find('/');
    std::string_view token = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (token.size() < 2) continue;
    const std::size_t colon = token.find(':', 1);
    Token t{static_cast<std::uint8_t>(token[0]), std::string(token.substr(1, colon - 1)), {}};
    if (colon != std::string_view::npos) t.alias = token.substr(colon + 1);
    if (t.host.empty() || t.host == "." || t.host == ".." || t.host.find('\0') != std::string::npos) continue;
    tokens.push_back(std::move(t));
  }
  return tokens;
}

// The promises of one dealing, by itself.
void CheckDealt(const std::vector<std::string>& hostNames, const dosnames::ShortNames& names, CodePage page) {
  Check(names.dosNames.size() == hostNames.size());
  std::set<std::string> seen;
  for (const std::string& name : names.dosNames) {
    Check(dosnames::IsShortName(name) && !dosnames::NamesDevice(name));
    const dosnames::TypedName typed = dosnames::CanonicalName(name, page);
    Check(typed.kind == dosnames::Typed::Name && typed.name == name);
    Check(seen.insert(dosnames::Upper(name, page)).second);
  }
  for (const std::size_t i : names.remember) Check(i < hostNames.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const int> known = CodePage::Known();
  const CodePage page = *CodePage::OfNumber(known[size % known.size()]);
  const std::vector<Token> tokens = Tokens(std::string_view(reinterpret_cast<const char*>(data), size));

  // The memory as the parser gives it: pairs of an 8.3 name as DOS types it, no device's, and
  // a host name.
  std::deque<std::string> kept;  // what the memory's views look at
  dosnames::Remembered remembered;
  std::map<std::string, int> pairsOfHost;
  std::map<std::string, int> pairsOfName;
  std::vector<std::pair<std::string, std::string>> yielding;
  for (const Token& t : tokens) {
    if ((t.flags & kHolder) != 0) remembered.holders.push_back(dosnames::NameFingerprint(t.host));
    if ((t.flags & kRemembered) == 0) continue;
    const std::string alias = dosnames::Upper(t.alias, page);
    const dosnames::TypedName typed = dosnames::CanonicalName(alias, page);
    if (typed.kind != dosnames::Typed::Name || typed.name != alias || dosnames::NamesDevice(alias)) continue;
    const std::string_view host = kept.emplace_back(t.host);
    const std::string_view dos = kept.emplace_back(alias);
    ++pairsOfHost[t.host];
    ++pairsOfName[alias];
    if ((t.flags & kYielding) != 0) {
      yielding.emplace_back(t.host, alias);
      remembered.yielding.insert(host);
    } else {
      remembered.aliases.emplace_back(host, dos);
    }
  }
  // The parser puts the pairs that yield last.
  for (const auto& [host, dos] : yielding) {
    remembered.aliases.emplace_back(kept.emplace_back(host), kept.emplace_back(dos));
  }
  std::sort(remembered.holders.begin(), remembered.holders.end());

  std::vector<std::string> hostNames;
  std::set<std::string> listed;
  for (const Token& t : tokens) {
    if ((t.flags & kListed) != 0 && listed.insert(t.host).second) hostNames.push_back(t.host);
  }
  const dosnames::ShortNames names = dosnames::AssignShortNames(hostNames, remembered, page);
  CheckDealt(hostNames, names, page);
  std::map<std::string, std::string> dealt;
  for (std::size_t i = 0; i < hostNames.size(); ++i) dealt[hostNames[i]] = names.dosNames[i];

  // A remembered pair of a listed host, the one of its host and of its name, keeps it.
  std::set<std::string> wanted;  // the names remembered for a listed host
  for (const auto& [host, dos] : remembered.aliases) {
    if (!listed.contains(std::string(host))) continue;
    wanted.insert(std::string(dos));
    if (pairsOfHost[std::string(host)] == 1 && pairsOfName[std::string(dos)] == 1 &&
        !remembered.yielding.contains(host)) {
      Check(dealt[std::string(host)] == dos);
    }
  }
  // A plain name no other listed host has and no memory gives is its host's.
  std::map<std::string, int> plainCount;
  for (const std::string& host : hostNames) {
    if (const auto plain = dosnames::PlainName(host, page)) ++plainCount[*plain];
  }
  for (const std::string& host : hostNames) {
    const auto plain = dosnames::PlainName(host, page);
    if (plain && plainCount[*plain] == 1 && !wanted.contains(*plain) && pairsOfHost[host] == 0) {
      Check(dealt[host] == *plain);
    }
  }

  // The next listing over what this one says to remember: some names gone, others new.
  if (!names.changed) return 0;
  dosnames::Remembered next;
  for (const std::size_t i : names.remember) next.aliases.emplace_back(hostNames[i], names.dosNames[i]);
  next.holders = names.holders;
  std::vector<std::string> nextHosts;
  std::set<std::string> nextListed;
  for (const Token& t : tokens) {
    const bool stays = (t.flags & kListed) != 0 && (t.flags & kGone) == 0;
    if ((stays || (t.flags & kNew) != 0) && nextListed.insert(t.host).second) nextHosts.push_back(t.host);
  }
  const dosnames::ShortNames again = dosnames::AssignShortNames(nextHosts, next, page);
  CheckDealt(nextHosts, again, page);
  for (std::size_t i = 0; i < nextHosts.size(); ++i) {
    const auto before = dealt.find(nextHosts[i]);
    if (before != dealt.end()) Check(again.dosNames[i] == before->second);
  }
  return 0;
}
